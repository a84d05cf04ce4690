// SPDX-License-Identifier: Apache-2.0
// The form and library commands: "USE", "MERG", "OPEN", "CLOS", "LIBR" and
// "MEMO".
#pragma once

namespace wrench::runtime {

class FormRuntime;

void CommandUse(FormRuntime& runtime, int position);      // "USE " and "USE,"
void CommandMerge(FormRuntime& runtime, int position);    // "MERG"
void CommandOpen(FormRuntime& runtime, int position);     // "OPEN"
void CommandClose(FormRuntime& runtime, int position);    // "CLOS"
void CommandLibrary(FormRuntime& runtime, int position);  // "LIBR"
void CommandMemory(FormRuntime& runtime, int position);   // "MEMO"

}  // namespace wrench::runtime
