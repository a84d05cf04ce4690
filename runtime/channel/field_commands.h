// SPDX-License-Identifier: Apache-2.0
// The commands that work on the loaded form's fields: values ("display",
// "recover"), form input ("INPU", "first", "screen") and the small queries
// and switches ("CURR", "COOR", "VARI", "XVAR", "SELE").
#pragma once

namespace wrench::runtime {

class FormRuntime;

void CommandDisplay(FormRuntime& runtime, int position);           // "DISP"
void CommandRecover(FormRuntime& runtime, int position);           // "RECO"
void CommandInput(FormRuntime& runtime, int position);             // "INPU"
void CommandFirst(FormRuntime& runtime, int position);             // "FIRS"
void CommandScreen(FormRuntime& runtime, int position);            // "SCRE"
void CommandCurrentField(FormRuntime& runtime, int position);      // "CURR"
void CommandCoordinates(FormRuntime& runtime, int position);       // "COOR"
void CommandVariableAtCursor(FormRuntime& runtime, int position);  // "VARI"
void CommandHasVariables(FormRuntime& runtime, int position);      // "XVAR"
void CommandSelect(FormRuntime& runtime, int position);            // "SELE"

}  // namespace wrench::runtime
