// SPDX-License-Identifier: Apache-2.0
// Field values: what the runtime knows of the one field it works on, and the
// steps "display", "recover" and form input share: decoding a field, reading
// its cells back, checking and converting its value, showing it, answering it.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/command/command_state.h"
#include "runtime/fields/input_state.h"
#include "runtime/fields/numeric.h"
#include "runtime/screen/device.h"
#include "runtime/screen/form_format.h"

namespace wrench::runtime {

// The current form's variable entries, count of them before the end byte.
// The lifetime of the bytes must exceed the command's.
struct VariableTableView {
    const std::uint8_t* entries = nullptr;
    int count = 0;
    EntryView entry(int n) const { return EntryAt(entries, n); }
};

// Where occurrence index of the field at entry stands (0 for a plain field):
// its first cell, or the subscript error.
struct Occurrence {
    Message error = Message::Command;  // meaningful only when !found
    bool found = false;
    int cell = 0;
    int nextEntry = 0;  // the entry after the field's kind-4 entries
};
Occurrence LocateOccurrence(const VariableTableView& table, int entry, std::uint16_t index,
                            int columns);

// decodeField sets every member; numberFormat and allowed only when
// hasNumberFormat or allowedCount says they hold something.
struct FieldContext {
    int entry = -1;
    std::uint16_t index = 0;
    char type = 'A';
    char justification = 'L';
    int length = 1;
    int cell = 0;  // cell index of the first cell
    int cursorRow = 0, cursorColumn = 0;
    bool autoExit = false, required = false, upperCase = false, hidden = false;
    bool leaveLeft = false;
    bool resumed = false;
    bool hasNumberFormat = false;
    NumberFormat numberFormat;
    std::uint8_t allowed[kEntryTextLength] = {};
    int allowedCount = 0;
    int attribute = -1;     // FieldAttribute; -1 while not yet known
    int helpPosition = -1;  // entry number where the help text would start

    int screenOffset() const { return cell * 2; }
};

class FieldValues {
  public:
    // The lifetime of state, device and input must exceed that of this.
    FieldValues(CommandState& state, Device& device, InputState& input)
        : state_(state), device_(device), input_(input) {}

    void useTable(const VariableTableView& table) { table_ = table; }
    const VariableTableView& table() const { return table_; }

    // Fills the context; an index error is shown and gives false.
    bool decodeField(int entry, std::uint16_t index);
    void readFieldFromScreen();
    bool checkFieldValue(char outcome, char action);
    bool convertFieldValue();
    void showFieldValue();
    void appendFieldValue();
    // Places text in the field's length cells by its justification.
    void justifyText(std::string_view text, char* out) const;

    // "display" from its decoded field on: value is the text after "=".
    void displayValue(std::string_view value);
    // "recover" from its decoded field on.
    void recoverValue();

    // The help text that follows the field (empty if none).
    using HelpBuffer = char[kMaxHelpLength + 1];
    std::string_view helpText(HelpBuffer& buffer) const;
    // The help text as form input shows it (none for the marker text "*").
    std::string_view shownHelpText(HelpBuffer& buffer) const;

    FieldContext& context() { return context_; }
    char* editBuffer() { return editBuffer_; }
    char* undoImage() { return undoImage_; }

    // The field's first-cell attribute, now known for good.
    std::uint8_t fieldAttribute();

  private:
    // A real limit entry with its number read: from the last one of its
    // kind when the text is the same, so that the same field's limits are
    // read once for all its commands.
    LimitText knownLimit(EntryView entry, LimitText& last);
    void reportValueError(Message message);
    bool convertAsText();
    bool isEmpty() const;

    CommandState& state_;
    Device& device_;
    InputState& input_;
    VariableTableView table_;
    FieldContext context_;
    char editBuffer_[kFieldBufferSize] = {};
    char undoImage_[kFieldBufferSize] = {};
    char valueText_[kFieldBufferSize] = {};
    char displayImage_[kFieldBufferSize] = {};
    LimitText lastMaximum_;
    LimitText lastMinimum_;
};

}  // namespace wrench::runtime
