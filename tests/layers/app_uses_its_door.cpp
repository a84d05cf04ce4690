// SPDX-License-Identifier: Apache-2.0
// What the application may see: the client headers and the back end's interface.
#include "platform/backend.h"
#include "runtime/client/runtime_session.h"
#include "runtime/client/send_command.h"

int main() {
    wrench::runtime::ReplyRecord record;
    return record.FileStatus;
}
