// SPDX-License-Identifier: Apache-2.0
// The field line editor: shows the field's text, reads keys, lets the user
// type and correct within the field's cells, refuses characters its type does
// not allow, and ends on an end key or at the field's edge. It validates the
// value before it lets the field go with "accept".
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/command/command_state.h"
#include "runtime/command/end_keys.h"
#include "runtime/fields/field_value.h"
#include "runtime/fields/input_state.h"
#include "runtime/screen/device.h"

namespace wrench::runtime {

struct EditResult {
    char outcome = 'V';                                               // EndOutcome: "V", "A" or "I"
    char action = 'N';                                                // the move for form input
    char name[4] = {kEnterName[0], kEnterName[1], kEnterName[2], 0};  // the end key's name
};

class LineEditor {
  public:
    // The lifetime of every part must exceed that of the editor.
    LineEditor(CommandState& state, Device& device, InputState& input, FieldValues& values)
        : state_(state), device_(device), input_(input), values_(values) {}

    // Edits the field decoded in values (fresh, or resumed when its context
    // says so) with the end keys of table. helpWaiting is shown after the
    // first key when not empty.
    EditResult editField(const EndKeyTable& table, std::string_view helpWaiting);

  private:
    enum class Filter { Accepted, Ignored, Refused };

    void startFresh(bool writeText);
    void resume();
    void writeEditText(int from);
    void placeScreenCursor();
    Filter filterCharacter(std::uint8_t& character) const;
    bool allowedByList(std::uint8_t character) const;
    bool handleEditingKey(KeyCode code, EditResult& result);
    bool moveRight(EditResult& result);
    bool moveLeft(EditResult& result);
    void deleteAtCursor();
    void undo();
    void moveToEnd();
    void clearForReplace();
    void setDateSeparators();
    bool startsDatePart(int position) const;
    void padOneDigitPart();
    void typeDateSeparator();
    bool typeCharacter(std::uint8_t character, EditResult& result);
    bool finish(EditResult& result);
    void suspend();

    bool isDate() const { return values_.context().type == 'D'; }
    int length() const { return values_.context().length; }
    char* edit() { return values_.editBuffer(); }
    std::uint8_t editAttribute();

    CommandState& state_;
    Device& device_;
    InputState& input_;
    FieldValues& values_;

    int cursor_ = 1;  // from 1
    bool insertMode_ = false;
    bool lastPositionMark_ = false;
    // "KEYB,REPLACE" and nothing typed or edited since the field was entered.
    bool replacePending_ = false;
    // Where the last key typed a character (0: the last key did not), for the
    // date separator.
    int typedAt_ = 0;
};

}  // namespace wrench::runtime
