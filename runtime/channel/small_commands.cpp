/*
 * Thin handlers that pass a command on to the runtime's device or reply; save and restore share
 * one screen snapshot, so a second save replaces the first.
 */
#include "runtime/channel/small_commands.h"

#include "runtime/channel/form_runtime.h"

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

void CommandAccepted(FormRuntime&, int) {}

}  // namespace wrench::runtime
