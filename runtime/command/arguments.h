// SPDX-License-Identifier: Apache-2.0
// The argument steps every command handler uses. Positions index the
// CommandLine; every scan stops at the end mark, which the line always holds.
#pragma once

#include <cstdint>

#include "runtime/command/command_state.h"
#include "runtime/command/messages.h"

namespace wrench::runtime {

// Moves to the start of the next argument (past ",", "+" or stopping at "="
// and at the end mark), and recognises the return-code argument "RC"/"CR"
// (all capitals or all small letters), alone or followed by "+", as the last
// argument. Returns the new position.
int NextArgument(CommandState& state, int position);

// An unsigned decimal up to ",", "=" or the end mark; blanks skipped, 16-bit
// wrap; any other character makes it 0. Does not move.
std::uint16_t ParseNumber(const CommandState& state, int position);

// Folds a to z to capitals from position up to ",", "=", "+", CR or the end mark.
void FoldToUpper(CommandState& state, int position);

// The first position at or after position that holds one of ",", "=", "+",
// CR or the end mark.
int TokenEnd(const CommandState& state, int position);

inline constexpr int kFieldNameLength = 10;

// The loaded form's names, as the interpreter looks them up.
class VariableDirectory {
  public:
    // The entry number of the variable with this blank-padded name, or -1.
    virtual int findVariable(const char (&name)[kFieldNameLength]) const = 0;

  protected:
    ~VariableDirectory() = default;
};

class ErrorReporter {
  public:
    // Shows the error the way a command handler's errors are shown.
    virtual void showError(Message message) = 0;

  protected:
    ~ErrorReporter() = default;
};

struct FieldRef {
    int entry = -1;           // variable entry number
    std::uint16_t index = 0;  // occurrence from 1; 0 for the field itself
};

// Reads a field name (folded, cut to 10, blank-padded) and an optional index.
// An unknown name is reported as "UNDEFINED VARIABLE" and gives false.
bool ParseFieldRef(CommandState& state, int& position, const VariableDirectory& variables,
                   ErrorReporter& errors, FieldRef& out);

}  // namespace wrench::runtime
