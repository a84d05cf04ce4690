// SPDX-License-Identifier: Apache-2.0
#include "app/common/question.h"

#include "app/common/session.h"

namespace wrench::app {

bool AskYesNo(Session& session, const char* question) {
    session.runCommandLine("cls");
    session.writeNewLines(10);
    session.writeOut(question);
    const int answer = session.readIn();
    if (answer == StandardInput::kEndOfInput) return false;
    session.readIn();  // normally the end of the line
    return answer == 'Y' || answer == 'y';
}

}  // namespace wrench::app
