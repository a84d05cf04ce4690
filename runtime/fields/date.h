// SPDX-License-Identifier: Apache-2.0
// The check of a date typed into a "D" field: three numbers, month, day and
// year, separated by "/", rewritten as MM/DD/YY and tested against the
// calendar. Pure: it works on the field's text only.
#pragma once

#include <optional>
#include <span>

#include "runtime/command/messages.h"

namespace wrench::runtime {

// text is the field's EditBuffer (at least 8 characters). When three numbers
// can be read, they are written back from its first position as MM/DD/YY and
// the rest of the text is blanked, valid or not. A two-digit year yy means
// 19yy from 80 on and 20yy below; a date up to 2099 is valid. Gives
// Message::IllegalDate for an invalid date.
std::optional<Message> checkDate(std::span<char> text);

}  // namespace wrench::runtime
