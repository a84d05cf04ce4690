// SPDX-License-Identifier: Apache-2.0
#include "runtime/channel/small_commands.h"

#include <cstddef>
#include <string_view>

#include "runtime/channel/form_runtime.h"
#include "runtime/command/arguments.h"

namespace wrench::runtime {

void CommandShowError(FormRuntime& runtime, int position) {
    // The text runs to the end mark, so commas and equals signs in it belong to the message.
    runtime.device().showMessage(runtime.state().lineFrom(position));
}

void CommandShowMessage(FormRuntime& runtime, int position) {
    runtime.device().showHelpText(runtime.state().lineFrom(position));
}

void CommandVersion(FormRuntime& runtime, int) {
    runtime.state().reply.append("4.06E\r");
    runtime.state().flags.typedValue = true;
}

void CommandSaveScreen(FormRuntime& runtime, int) {
    runtime.device().copyScreenOut(runtime.screenSnapshot());
}

void CommandRestoreScreen(FormRuntime& runtime, int) {
    runtime.device().copyScreenIn(runtime.screenSnapshot());
    runtime.input().timedKeyQuota = 0;
}

void CommandBeep(FormRuntime& runtime, int) {
    runtime.device().soundChirp();
}

namespace {

// The first argument folded, up to ",", "=", "+" or the end.
std::string_view FirstWord(CommandState& state, int position) {
    FoldToUpper(state, position);
    const int end = TokenEnd(state, position);
    return state.lineFrom(position).substr(0, static_cast<std::size_t>(end - position));
}

}  // namespace

// "REPLACE" makes the first character typed in a field replace its value,
// "EDIT" puts back typing in place; any other argument is accepted and does
// nothing, as it always did.
void CommandKeyboard(FormRuntime& runtime, int position) {
    const std::string_view word = FirstWord(runtime.state(), position);
    if (word == "REPLACE") runtime.device().settings().typingReplaces = true;
    if (word == "EDIT") runtime.device().settings().typingReplaces = false;
}

void CommandAccepted(FormRuntime&, int) {}

}  // namespace wrench::runtime
