// SPDX-License-Identifier: Apache-2.0
#include "runtime/fields/line_editor.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii_case.h"
#include "runtime/fields/character_class.h"

namespace wrench::runtime {

namespace {

enum class EditKey {
    Right,
    Left,
    Backspace,
    Delete,
    Insert,
    WordRight,
    WordLeft,
    Undo,
    Home,
    End,
    ClearToEnd
};

struct EditingKey {
    KeyCode code;
    EditKey key;
    bool characterInDateField;  // Del, Ins, Ctrl-End and Ctrl-Enter type character 0 there
};

constexpr EditingKey kEditingKeyTable[] = {
    {key_code::kRight, EditKey::Right, false},
    {key_code::kLeft, EditKey::Left, false},
    {key_code::kBackspace, EditKey::Backspace, false},
    {key_code::kDelete, EditKey::Delete, true},
    {key_code::kInsert, EditKey::Insert, true},
    {key_code::kCtrlRight, EditKey::WordRight, false},
    {key_code::kCtrlLeft, EditKey::WordLeft, false},
    {key_code::kCtrlEnter, EditKey::Undo, true},
    {key_code::kHome, EditKey::Home, false},
    {key_code::kEnd, EditKey::End, false},
    {key_code::kCtrlEnd, EditKey::ClearToEnd, true},
};

const EditingKey* FindEditingKey(KeyCode code) {
    for (const EditingKey& key : kEditingKeyTable) {
        if (key.code == code) return &key;
    }
    return nullptr;
}

// A word move is a fixed number of single steps; blanks in the text play no part.
constexpr int kWordStep = 5;
constexpr std::uint8_t kSectionSign = 0x15;

bool InText(std::uint8_t c) {
    return c == kSectionSign || c >= 0x20;
}

// Copies exactly three characters, so name must hold at least three; the fourth byte of
// result.name keeps its terminating 0.
void SetName(EditResult& result, std::string_view name) {
    std::memcpy(result.name, name.data(), 3);
}

}  // namespace

// An input attribute of 0 in the settings means none is set, and the field's own attribute is
// used.
std::uint8_t LineEditor::editAttribute() {
    const std::uint8_t input = device_.settings().inputAttribute;
    return input != 0 ? input : values_.fieldAttribute();
}

// Cells are numbered row by row from 0 while cursor_ counts from 1, hence the - 1. With 80
// columns, a field at cell 170 and cursor 3 give cell 172: row 2, column 12.
void LineEditor::placeScreenCursor() {
    const int cell = values_.context().cell + cursor_ - 1;
    device_.setCursorPosition(cell / device_.columns(), cell % device_.columns());
}

// Redraws from position from (counted from 1) to the field's end: length 8 and from 3 write 6
// cells. A hidden field shows X for each nonblank character, while the edit buffer keeps the real
// text.
void LineEditor::writeEditText(int from) {
    const FieldContext& c = values_.context();
    const std::uint8_t attribute = editAttribute();
    ScreenCell cells[kFieldBufferSize];
    const int count = c.length - from + 1;
    for (int i = 0; i < count; ++i) {
        std::uint8_t character = static_cast<std::uint8_t>(edit()[from - 1 + i]);
        if (c.hidden && character != ' ') character = 'X';
        cells[i] = {character, attribute};
    }
    device_.writeCells(c.cell + from - 1, count, cells);
}

void LineEditor::startFresh(bool writeText) {
    cursor_ = 1;
    placeScreenCursor();
    device_.setCursorHidden();
    insertMode_ = false;
    setDateSeparators();
    lastPositionMark_ = false;
    replacePending_ = device_.settings().typingReplaces;
    typedAt_ = 0;
    if (writeText) writeEditText(1);
}

void LineEditor::setDateSeparators() {
    if (isDate() && length() >= 6) {
        edit()[2] = '/';
        edit()[5] = '/';
    }
}

void LineEditor::resume() {
    const SuspendedEdit& saved = input_.suspendedEdit;
    cursor_ = std::clamp(saved.cursor, 1, length());
    insertMode_ = saved.insertMode;
    std::memcpy(edit(), saved.edit, kFieldBufferSize);
    std::memcpy(values_.undoImage(), saved.undo, kFieldBufferSize);
    device_.setCursorPosition(values_.context().cursorRow, values_.context().cursorColumn);
    device_.setCursorPosition(saved.screenCursor.row, saved.screenCursor.column);
    input_.suspendedEditFilled = false;
    lastPositionMark_ = false;
    replacePending_ = saved.replacePending;
    typedAt_ = 0;
}

void LineEditor::suspend() {
    SuspendedEdit& saved = input_.suspendedEdit;
    saved.entry = values_.context().entry;
    saved.index = values_.context().index;
    saved.cursor = cursor_;
    saved.insertMode = insertMode_;
    saved.replacePending = replacePending_;
    saved.screenCursor = device_.platform().console.cursorPosition();
    std::memcpy(saved.edit, edit(), kFieldBufferSize);
    std::memcpy(saved.undo, values_.undoImage(), kFieldBufferSize);
    saved.attribute = values_.fieldAttribute();
    input_.suspendedEditFilled = true;
}

bool LineEditor::allowedByList(std::uint8_t character) const {
    const FieldContext& c = values_.context();
    for (int i = 0; i < c.allowedCount; ++i) {
        if (ListByteAllows(c.allowed[i], character)) return true;
    }
    return false;
}

// May replace character with the form to be stored. Refused makes editField sound a tone and drop
// waiting keys, whereas Ignored passes silently.
LineEditor::Filter LineEditor::filterCharacter(std::uint8_t& character) const {
    const FieldContext& c = values_.context();
    const auto upper = [&](std::uint8_t ch) { return c.upperCase ? platform::AsciiUpper(ch) : ch; };
    switch (c.type) {
        case 'E':
            character = upper(character);
            return InText(character) ? Filter::Accepted : Filter::Ignored;
        case 'C': {
            // The list is tried with the character as typed (upper-cased if the field asks for it)
            // before its shifted counterpart, so a listed character is never remapped. On refusal
            // character stays unchanged.
            const std::uint8_t folded = upper(character);
            if (allowedByList(folded)) {
                character = folded;
                return Filter::Accepted;
            }
            const std::uint8_t mapped = MapShiftedCharacter(folded);
            if (mapped != folded && allowedByList(mapped)) {
                character = mapped;
                return Filter::Accepted;
            }
            return Filter::Refused;
        }
        case 'A':
            character = MapShiftedCharacter(character);
            if (!kAlphaClass.has(character)) return Filter::Refused;
            character = upper(character);
            return Filter::Accepted;
        case 'D':
            character = MapShiftedCharacter(character);
            return kDateClass.has(character) ? Filter::Accepted : Filter::Refused;
        case 'I':
            character = MapShiftedCharacter(character);
            return kIntegerClass.has(character) ? Filter::Accepted : Filter::Refused;
        case 'R':
            character = MapShiftedCharacter(character);
            // A comma is turned into a point before the class test, so both are judged and stored
            // as a point.
            if (character == ',') character = '.';
            return kRealClass.has(character) ? Filter::Accepted : Filter::Refused;
        default:
            character = upper(MapShiftedCharacter(character));
            return InText(character) ? Filter::Accepted : Filter::Ignored;
    }
}

// At the last position the cursor stays, unless the field has automatic exit; then the edit ends
// as accepted, with a move down or to the next field. In a date of length 8, a step from position
// 2 lands on the separator at 3 and goes on to 4.
bool LineEditor::moveRight(EditResult& result) {
    if (cursor_ >= length()) {
        if (!values_.context().autoExit) return false;
        result.outcome = 'V';
        result.action = device_.settings().verticalNavigation ? 'D' : 'N';
        return true;
    }
    ++cursor_;
    if (isDate() && cursor_ < length() && edit()[cursor_ - 1] == '/') ++cursor_;
    placeScreenCursor();
    return false;
}

// Mirrors moveRight at the left edge, where leaveLeft permits the exit. In a date, a step from
// position 4 skips the separator at 3 and lands on 2.
bool LineEditor::moveLeft(EditResult& result) {
    if (cursor_ <= 1) {
        if (!values_.context().leaveLeft) return false;
        result.outcome = 'V';
        result.action = device_.settings().verticalNavigation ? 'U' : 'P';
        return true;
    }
    --cursor_;
    if (isDate() && cursor_ > 1 && edit()[cursor_ - 1] == '/') --cursor_;
    placeScreenCursor();
    return false;
}

// Closes the gap from the right and blanks the last position: "ABCD" with the cursor at 2 becomes
// "ACD ". At the last position nothing moves and that character is just blanked.
void LineEditor::deleteAtCursor() {
    std::memmove(edit() + cursor_ - 1, edit() + cursor_,
                 static_cast<std::size_t>(length() - cursor_));
    edit()[length() - 1] = ' ';
    writeEditText(cursor_);
}

// Restores the characters on the screen and keeps each cell's attribute, which is why the cells
// are read first. The edit buffer is not touched; a caller that goes on editing must reload it.
void LineEditor::undo() {
    const FieldContext& c = values_.context();
    ScreenCell cells[kFieldBufferSize];
    device_.readCells(c.cell, c.length, cells);
    for (int i = 0; i < c.length; ++i)
        cells[i].character = static_cast<std::uint8_t>(values_.undoImage()[i]);
    device_.writeCells(c.cell, c.length, cells);
}

// Stops on the first blank behind the text, ready for typing on: "AB" in a field of 5 gives
// position 3. A full field gives its last position, an empty one position 1.
void LineEditor::moveToEnd() {
    cursor_ = length();
    while (cursor_ > 1 && edit()[cursor_ - 1] == ' ' && edit()[cursor_ - 2] == ' ') --cursor_;
    placeScreenCursor();
}

// True when the key ended the edit (result then says how).
bool LineEditor::handleEditingKey(KeyCode code, EditResult& result) {
    const EditingKey* key = FindEditingKey(code);
    lastPositionMark_ = false;
    // After an editing key typing edits in place.
    replacePending_ = false;
    typedAt_ = 0;
    switch (key->key) {
        case EditKey::Right:
            return moveRight(result);
        case EditKey::Left:
            return moveLeft(result);
        case EditKey::Backspace:
            if (isDate()) return moveLeft(result);
            if (cursor_ > 1) {
                moveLeft(result);
                deleteAtCursor();
            }
            return false;
        case EditKey::Delete:
            deleteAtCursor();
            return false;
        case EditKey::Insert:
            insertMode_ = !insertMode_;
            return false;
        case EditKey::WordRight:
        case EditKey::WordLeft:
            for (int step = 1; step <= kWordStep; ++step) {
                const bool atEdge =
                    key->key == EditKey::WordRight ? cursor_ >= length() : cursor_ <= 1;
                if (atEdge && step < kWordStep) continue;
                if (key->key == EditKey::WordRight ? moveRight(result) : moveLeft(result))
                    return true;
            }
            return false;
        case EditKey::Undo:
            undo();
            values_.readFieldFromScreen();
            startFresh(false);
            // The value put back is edited in place, like after any editing key.
            replacePending_ = false;
            return false;
        case EditKey::Home:
            cursor_ = 1;
            placeScreenCursor();
            return false;
        case EditKey::End:
            moveToEnd();
            return false;
        case EditKey::ClearToEnd:
            std::fill(edit() + cursor_ - 1, edit() + length(), ' ');
            writeEditText(cursor_);
            return false;
    }
    return false;
}

// The first character typed starts the value afresh: the field is blanked
// (a date keeps its separators) and typing begins at its first position.
void LineEditor::clearForReplace() {
    replacePending_ = false;
    std::fill(edit(), edit() + length(), ' ');
    setDateSeparators();
    cursor_ = 1;
    writeEditText(1);
    placeScreenCursor();
}

bool LineEditor::startsDatePart(int position) const {
    return position == 1 || (position > 1 && values_.editBuffer()[position - 2] == '/');
}

// "1/" means 01: the digit just typed moves to the part's second cell.
void LineEditor::padOneDigitPart() {
    edit()[cursor_ - 1] = edit()[cursor_ - 2];
    edit()[cursor_ - 2] = '0';
    writeEditText(cursor_ - 1);
}

void LineEditor::typeDateSeparator() {
    const int typed = typedAt_;
    typedAt_ = 0;
    // Two digits have already stepped over the separator: this "/" is that one.
    if (typed != 0 && cursor_ == typed + 2 && edit()[cursor_ - 2] == '/') return;
    if (typed != 0 && cursor_ == typed + 1 && cursor_ < length() && edit()[cursor_] == '/' &&
        startsDatePart(typed))
        padOneDigitPart();
    if (cursor_ <= length() - 3) {
        cursor_ += 2;
        if (cursor_ <= length() && edit()[cursor_ - 1] == '/') ++cursor_;
        cursor_ = std::min(cursor_, length());
        placeScreenCursor();
    }
}

bool LineEditor::typeCharacter(std::uint8_t character, EditResult& result) {
    if (replacePending_) clearForReplace();
    if (isDate() && character == '/') {
        typeDateSeparator();
        return false;
    }
    typedAt_ = cursor_;
    if (cursor_ == length()) {
        if (lastPositionMark_) {
            device_.soundHighTone();
            device_.flushKeyboard();
        } else {
            lastPositionMark_ = true;
        }
    } else {
        lastPositionMark_ = false;
    }
    if (insertMode_) {
        std::memmove(edit() + cursor_, edit() + cursor_ - 1,
                     static_cast<std::size_t>(length() - cursor_));
        writeEditText(cursor_);
    }
    edit()[cursor_ - 1] = static_cast<char>(character);
    ScreenCell cell;
    const int at = values_.context().cell + cursor_ - 1;
    device_.readCells(at, 1, &cell);
    cell.character = (values_.context().hidden && character != ' ') ? std::uint8_t{'X'} : character;
    device_.writeCells(at, 1, &cell);
    return moveRight(result);
}

// An accepting end: the value must pass its checks, or editing restarts.
bool LineEditor::finish(EditResult& result) {
    // A refused value returns false and editing goes on from position 1. Abandoning restores the
    // screen without any check, and an interruption saves the edit unchecked.
    switch (result.outcome) {
        case 'V':
            if (values_.checkFieldValue('V', result.action)) return true;
            startFresh(false);
            return false;
        case 'A':
            undo();
            return true;
        default:
            suspend();
            return true;
    }
}

EditResult LineEditor::editField(const EndKeyTable& table, std::string_view helpWaiting) {
    if (values_.context().resumed) {
        resume();
    } else {
        startFresh(true);
    }
    EditResult result;
    for (;;) {
        insertMode_ ? device_.setCursorBlock() : device_.setCursorNormal();
        const std::optional<KeyEvent> read =
            device_.readInputKey(state_.flags.timedWait, input_.timedKeyQuota);
        // The timed wait ran out: the edit is suspended and returned at once, bypassing finish.
        if (!read) {
            result.outcome = 'I';
            result.action = 'I';
            SetName(result, kTimedOutName);
            suspend();
            return result;
        }
        const KeyEvent key = *read;
        device_.setCursorHidden();
        if (!helpWaiting.empty()) {
            device_.showHelpText(helpWaiting);
            helpWaiting = {};
        }

        const KeyCode code = MakeKeyCode(key);
        // End keys are looked up first, so a table that lists an editing key, such as an arrow,
        // takes it away from the editor.
        const EndKeyMatch match = LookUpEndKey(code, state_.flags.returnCode, table);
        bool ended = false;
        if (match.isEndKey) {
            result.action = match.action;
            result.outcome = (match.action == 'A' || match.action == 'I') ? match.action : 'V';
            if (match.action == 'V') result.outcome = 'V';
            SetName(result, match.name);
            ended = true;
        } else {
            // Preset for an edit that ends at the field's edge: it reports the name of Enter,
            // whichever key caused it.
            SetName(result, kEnterName);
            const EditingKey* editing = FindEditingKey(code);
            // In a date field the flagged keys fall through to the character filter, so they
            // cannot shift the separators or switch insert mode on.
            if (editing != nullptr && !(isDate() && editing->characterInDateField)) {
                ended = handleEditingKey(code, result);
            } else {
                std::uint8_t character = key.character;
                switch (filterCharacter(character)) {
                    case Filter::Accepted:
                        ended = typeCharacter(character, result);
                        break;
                    case Filter::Refused:
                        device_.soundLowTone();
                        // Keys typed ahead are dropped with the refused one, so they do not land
                        // in the wrong positions.
                        device_.flushKeyboard();
                        break;
                    case Filter::Ignored:
                        break;
                }
            }
        }
        if (ended && finish(result)) return result;
    }
}

}  // namespace wrench::runtime
