// SPDX-License-Identifier: Apache-2.0
// The commands of the channel itself: messages on the bottom row, the
// version, the chirp, the keyboard's typing mode and the one accepted for
// compatibility.
#pragma once

namespace wrench::runtime {

class FormRuntime;

void CommandShowError(FormRuntime& runtime, int position);      // "ERRO"
void CommandShowMessage(FormRuntime& runtime, int position);    // "MESS"
void CommandVersion(FormRuntime& runtime, int position);        // "VERS"
void CommandSaveScreen(FormRuntime& runtime, int position);     // "SAVE"
void CommandRestoreScreen(FormRuntime& runtime, int position);  // "REST"
void CommandBeep(FormRuntime& runtime, int position);           // "BEEP"
void CommandKeyboard(FormRuntime& runtime, int position);       // "KEYB"
void CommandAccepted(FormRuntime& runtime, int position);       // "MINP"

}  // namespace wrench::runtime
