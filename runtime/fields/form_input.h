// SPDX-License-Identifier: Apache-2.0
// Form input: "INPU" (one field), "first" (where input starts) and "screen"
// (every enabled field, moved between by the screen geometry, ended by an
// accepting, abandoning or interrupting end key, with a final validation).
#pragma once

#include <cstdint>

#include "runtime/command/arguments.h"
#include "runtime/command/command_state.h"
#include "runtime/command/end_keys.h"
#include "runtime/fields/field_value.h"
#include "runtime/fields/input_state.h"
#include "runtime/fields/line_editor.h"
#include "runtime/screen/device.h"

namespace wrench::runtime {

// One field occurrence that takes part in "screen".
struct Candidate {
    int entry = -1;
    std::uint16_t index = 0;
    int offset = 0;     // screen offset: 2 x cell index
    int columnKey = 0;  // column x 256 + row, both from 1
    int order = 0;      // position among the candidates in table order
    bool valid() const { return entry >= 0; }
};

class FormInput {
  public:
    // What the commands work with; the lifetime of every part must exceed
    // that of this object.
    struct Parts {
        CommandState& state;
        Device& device;
        InputState& input;
        FieldValues& values;
        const VariableDirectory& variables;
        const EndKeyTable& exitKeys;
    };
    explicit FormInput(const Parts& parts)
        : parts_(parts), editor_(parts.state, parts.device, parts.input, parts.values) {}

    void commandInput(int position);  // "INPU"
    void commandFirst(int position);  // "FIRS"
    // "SCRE"; putEndKeysInForce receives the table the command runs with.
    const EndKeyTable* commandScreen(int position);

    // The field input cycle shared by "INPU" and "screen". False when the
    // field could not be decoded. The end key's name lands in result.
    bool inputField(int entry, std::uint16_t index, const EndKeyTable& table, EditResult& result);

    // Neighbours over the candidates (exposed for tests).
    enum class Neighbour { Next, Previous, Up, Down, ColumnNext, ColumnPrevious };
    Candidate neighbour(const Candidate& from, Neighbour which, bool wrapAround) const;
    Candidate startField(int offset, bool wrapAround) const;

  private:
    template <typename Visit>
    void forEachCandidate(Visit&& visit) const;
    Candidate first(bool columnOrder) const;
    Candidate last(bool columnOrder) const;
    bool vertical() const { return parts_.device.settings().verticalNavigation; }
    Candidate move(const Candidate& from, char action, bool wrapAround) const;
    bool hasAfter(const Candidate& current) const;
    bool hasBefore(const Candidate& current) const;
    // Returns the candidate where the user must correct a value, or an
    // invalid one when every field passed.
    Candidate finalValidation();
    void waitForEndKey(const EndKeyTable& table);

    Parts parts_;
    LineEditor editor_;
};

}  // namespace wrench::runtime
