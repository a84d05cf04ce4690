// SPDX-License-Identifier: Apache-2.0
#include "runtime/fields/field_value.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/ascii_case.h"
#include "runtime/fields/date.h"
#include "runtime/screen/form_format.h"

namespace wrench::runtime {

namespace {

namespace flag = field_flag;

// Carries a field's value between the screen, the edit buffer and the reply, for one field at a
// time. decodeField must come first, because the other steps take position, length, type and
// justification from the context it fills. Text then goes from editBuffer_ through conversion into
// two images: valueText_, which is answered, and displayImage_, which is shown. A failed
// conversion reports its message and returns false, and callers here then neither show nor answer
// the value.
bool IsNumberType(char type) {
    return type == 'I' || type == 'R';
}

}  // namespace

Occurrence LocateOccurrence(const VariableTableView& table, int entry, std::uint16_t index,
                            int columns) {
    const EntryView field = table.entry(entry);
    Occurrence at;
    int row = field.row();
    int column = field.column();
    at.nextEntry = entry + 1;
    if (field.isArray()) {
        const int occurrences = field.occurrences();
        if (index == 0) {
            at.error = Message::MissingSubscript;
            return at;
        }
        // Subscripts count from 1, and each positions entry holds kPairsPerPositionsEntry pairs.
        // Subscript 1 is therefore pair 0 of the entry right after the field, and subscript
        // kPairsPerPositionsEntry + 1 is pair 0 of the next one.
        const int pairEntry = entry + 1 + (index - 1) / kPairsPerPositionsEntry;
        // The count test must stand before the kind test, which would otherwise read an entry past
        // the table's end.
        if (index > occurrences || pairEntry >= table.count ||
            !table.entry(pairEntry).is(EntryKind::Positions)) {
            at.error = Message::SubscriptOutOfRange;
            return at;
        }
        const PositionPair pair =
            table.entry(pairEntry).position((index - 1) % kPairsPerPositionsEntry);
        row = pair.row;
        column = pair.column;
        // Skips the positions entries of all occurrences, not just those up to this one, so that
        // the format and help entries are found alike for every subscript.
        at.nextEntry = entry + 1 + PositionsEntriesFor(occurrences);
    } else if (index != 0) {
        at.error = Message::IllegalSubscript;
        return at;
    }
    // Clamping keeps the cell on the screen even for a bad stored position. With 80 columns, row 2
    // and column 5 give cell 84.
    row = std::clamp(row, 1, platform::kScreenRows);
    column = std::clamp(column, 1, columns);
    at.cell = (row - 1) * columns + (column - 1);
    at.found = true;
    return at;
}

bool FieldValues::decodeField(int entry, std::uint16_t index) {
    const EntryView field = table_.entry(entry);
    // Set before the occurrence is looked up, so the letter changes even when the subscript is
    // then refused.
    state_.flags.fieldTypeLetter = static_cast<char>(field.type());
    const int columns = device_.columns();
    const Occurrence at = LocateOccurrence(table_, entry, index, columns);
    if (!at.found) {
        device_.showError(at.error);
        return false;
    }
    // Built in place and member by member, the context being large: the
    // number format and the allowed characters are set only for a field
    // that has them, and nothing reads them otherwise. A field not found
    // above leaves the last context as it was.
    FieldContext& c = context_;
    c.resumed = false;
    c.attribute = -1;
    c.hasNumberFormat = false;
    c.allowedCount = 0;
    c.entry = entry;
    c.index = index;
    c.type = static_cast<char>(field.type());
    c.justification = static_cast<char>(field.justification());
    c.length = std::clamp<int>(field.length(), 1, kFieldBufferSize);
    c.autoExit = field.hasFlag(flag::kAutoExit);
    c.required = field.hasFlag(flag::kRequired);
    c.upperCase = field.hasFlag(flag::kUpperCase);
    c.hidden = field.hasFlag(flag::kHidden);
    c.leaveLeft = input_.formInputFlag;
    int next = at.nextEntry;
    c.cell = at.cell;
    // A field never runs past the screen's last cell.
    c.length = std::min(c.length, columns * platform::kScreenRows - c.cell);
    c.cursorRow = c.cell / columns;
    c.cursorColumn = c.cell % columns;

    // A field whose suspended edit is being taken up again keeps the attribute saved with it.
    // fieldAttribute then does not read the cell, whose colour may have changed meanwhile.
    if (!input_.commandValueFlag && input_.suspendedEditFilled &&
        input_.suspendedEdit.entry == entry && input_.suspendedEdit.index == index) {
        c.resumed = true;
        c.attribute = input_.suspendedEdit.attribute;
    }

    const auto nextIs = [&](EntryKind kind) {
        return next < table_.count && table_.entry(next).is(kind);
    };
    while (nextIs(EntryKind::Positions)) ++next;
    // The optional entries are recognised only in this order: number format, maximum, minimum. A
    // minimum is looked for only behind a maximum, and allowed characters only where there is no
    // number format.
    if (nextIs(EntryKind::NumberFormat)) {
        c.hasNumberFormat = true;
        c.numberFormat = decodeNumberFormat(table_.entry(next));
        ++next;
        if (nextIs(EntryKind::RealMaximum)) {
            c.numberFormat.realMaximum = knownLimit(table_.entry(next), lastMaximum_);
            ++next;
            if (nextIs(EntryKind::RealMinimum)) {
                c.numberFormat.realMinimum = knownLimit(table_.entry(next), lastMinimum_);
                ++next;
            }
        }
    } else if (nextIs(EntryKind::AllowedChars)) {
        const std::string_view list = DecodeTextEntry(table_.entry(next).data(), 0);
        std::copy(list.begin(), list.end(), c.allowed);
        c.allowedCount = static_cast<int>(list.size());
        ++next;
    }
    // May equal the table's count when the field is the last thing in it; helpText tests for that.
    c.helpPosition = next;
    return true;
}

LimitText FieldValues::knownLimit(EntryView entry, LimitText& last) {
    LimitText limit = decodeLimitText(entry);
    // The kept limit is used only once its number has been read and only for identical text.
    // Otherwise the number is read afresh and replaces the kept one, so one limit of each kind is
    // remembered.
    if (last.read && last.sameText(limit)) return last;
    readLimitNumber(limit);
    last = limit;
    return limit;
}

// Reads the cell on first need and keeps the result in the context until the next decodeField
// resets it to -1. The member is an int so that -1 cannot be confused with an attribute byte.
std::uint8_t FieldValues::fieldAttribute() {
    if (context_.attribute < 0) {
        ScreenCell first;
        device_.readCells(context_.cell, 1, &first);
        context_.attribute = first.attribute;
    }
    return static_cast<std::uint8_t>(context_.attribute);
}

void FieldValues::readFieldFromScreen() {
    const int length = context_.length;
    ScreenCell cells[kFieldBufferSize];
    device_.readCells(context_.cell, length, cells);
    for (int i = 0; i < length; ++i) {
        editBuffer_[i] = static_cast<char>(cells[i].character);
        // Taken before the text is gathered or shifted below, so the undo image holds the
        // characters exactly as they stood on the screen.
        undoImage_[i] = editBuffer_[i];
    }
    // The number and date conversions are handed the whole buffer, so what a longer field left
    // behind the length must be blanked.
    std::fill(editBuffer_ + length, editBuffer_ + kFieldBufferSize, ' ');

    if (IsNumberType(context_.type)) {
        gatherNumberText(editBuffer_, length,
                         context_.hasNumberFormat ? context_.numberFormat.thousandsSeparator : 0);
    } else if (context_.justification != 'F') {
        int first = 0;
        while (first < length && editBuffer_[first] == ' ') ++first;
        // Moves the text to the left edge: "  AB" in a field of four becomes "AB  ". Type "F"
        // justification keeps its leading blanks.
        if (first > 0) {
            std::memmove(editBuffer_, editBuffer_ + first, length - first);
            std::fill(editBuffer_ + length - first, editBuffer_ + length, ' ');
        }
    }
}

bool FieldValues::isEmpty() const {
    if (context_.type == 'D') {
        // Positions 2 and 5 are passed over because the separators stand there, so a date field
        // showing only "  /  /  " counts as empty.
        for (int position : {0, 1, 3, 4, 6, 7}) {
            if (editBuffer_[position] != ' ') return false;
        }
        return true;
    }
    return std::all_of(editBuffer_, editBuffer_ + context_.length, [](char c) { return c == ' '; });
}

bool FieldValues::checkFieldValue(char outcome, char action) {
    // Nothing is converted for this outcome, so valueText_ and displayImage_ keep what they held
    // and must not be taken for the field's value.
    if (outcome == 'A') return true;
    if (!isEmpty()) return convertFieldValue();
    // An empty field skips conversion, so both images are blanked here; otherwise the previous
    // value would be shown or answered.
    std::fill(valueText_, valueText_ + context_.length, ' ');
    std::fill(displayImage_, displayImage_ + context_.length, ' ');
    if (!context_.required) return true;
    // In form input these actions may leave a required field empty. Any other action, or a call
    // outside form input, asks for input and fails.
    if (input_.formInputFlag && std::string_view("AIPU").find(action) != std::string_view::npos)
        return true;
    device_.showMessage(MessageText(Message::InputRequested));
    return false;
}

void FieldValues::reportValueError(Message message) {
    if (input_.commandValueFlag) {
        device_.showError(message);
    } else {
        device_.showMessage(MessageText(message));
    }
}

bool FieldValues::convertAsText() {
    std::string_view text(editBuffer_, static_cast<std::size_t>(context_.length));
    if (context_.justification != 'F') {
        const std::size_t first = text.find_first_not_of(' ');
        // A text of blanks only has no first character to find and becomes empty, which
        // justifyText turns into a blank field.
        text = first == std::string_view::npos ? std::string_view() : text.substr(first);
        const std::size_t last = text.find_last_not_of(' ');
        text = text.substr(0, last == std::string_view::npos ? 0 : last + 1);
    }
    justifyText(text, valueText_);
    justifyText(text, displayImage_);
    return true;
}

bool FieldValues::convertFieldValue() {
    // A number field without a number format is not checked as a number; it falls through to the
    // text conversion.
    if (IsNumberType(context_.type) && context_.hasNumberFormat) {
        const ConvertedNumber number =
            convertNumber(std::string_view(editBuffer_, kFieldBufferSize),
                          context_.type == 'I' ? NumberKind::Integer : NumberKind::Real,
                          context_.numberFormat, context_.length);
        if (!number.ok()) {
            reportValueError(*number.error);
            return false;
        }
        justifyText(number.value.view(), valueText_);
        justifyText(number.display.view(), displayImage_);
        return true;
    }
    if (context_.type == 'D' && !input_.commandValueFlag && !isEmpty()) {
        // checkDate rewrites editBuffer_ itself, so the text conversion below picks up the new
        // form: "1/5/95" goes on as "01/05/95". A refused date may have been rewritten too.
        if (checkDate(std::span<char>(editBuffer_, kFieldBufferSize))) {
            device_.showMessage(MessageText(Message::IllegalDate));
            return false;
        }
    }
    return convertAsText();
}

void FieldValues::justifyText(std::string_view text, char* out) const {
    const int length = context_.length;
    // Text longer than the field loses its right end, whatever the justification.
    const int n = std::min<int>(static_cast<int>(text.size()), length);
    int start = 0;
    if (context_.justification == 'C') {
        // An odd blank goes to the right: three characters in a field of ten start at 3, leaving
        // three blanks before and four after. Letters other than "C", "L" and "F" justify to the
        // right.
        start = (length - n) / 2;
    } else if (context_.justification != 'L' && context_.justification != 'F') {
        start = length - n;
    }
    // The output is blanked before the text is copied, so text must not be a view into out.
    std::fill(out, out + length, ' ');
    std::memcpy(out + start, text.data(), static_cast<std::size_t>(n));
}

void FieldValues::showFieldValue() {
    if (context_.hidden) return;
    // Fetched before the cells are written, even when the display attribute is used instead, so
    // that the context remembers the field's own colour and not the one put over it.
    const std::uint8_t fieldColour = fieldAttribute();
    const std::uint8_t display = device_.settings().displayAttribute;
    const std::uint8_t attribute =
        (input_.commandValueFlag && display != 0) ? display : fieldColour;
    ScreenCell cells[kFieldBufferSize];
    for (int i = 0; i < context_.length; ++i)
        cells[i] = {static_cast<std::uint8_t>(displayImage_[i]), attribute};
    device_.writeCells(context_.cell, context_.length, cells);
}

void FieldValues::appendFieldValue() {
    state_.flags.typedValue = true;
    if (IsNumberType(context_.type)) {
        // A number's value goes without its blanks.
        for (int i = 0; i < context_.length; ++i) {
            // A right-justified "   42" is answered as "42", while a text value keeps its full
            // field length, blanks included. An empty number field answers just the carriage
            // return.
            if (valueText_[i] != ' ') state_.reply.append(valueText_[i]);
        }
    } else {
        state_.reply.append({valueText_, static_cast<std::size_t>(context_.length)});
    }
    state_.reply.append('\r');
}

void FieldValues::displayValue(std::string_view value) {
    std::fill(std::begin(editBuffer_), std::end(editBuffer_), ' ');
    std::fill(std::begin(displayImage_), std::end(displayImage_), ' ');
    if (context_.justification != 'F') {
        const std::size_t first = value.find_first_not_of(' ');
        value = first == std::string_view::npos ? std::string_view() : value.substr(first);
    }
    // An empty value needs no conversion: displayImage_ is already blank, so the field is simply
    // cleared on the screen.
    if (!value.empty()) {
        const int n = std::min<int>(static_cast<int>(value.size()), kFieldBufferSize);
        if (context_.upperCase) {
            for (int i = 0; i < n; ++i) editBuffer_[i] = platform::AsciiUpper(value[i]);
        } else {
            std::memcpy(editBuffer_, value.data(), static_cast<std::size_t>(n));
        }
        if (context_.type == 'R' && context_.hasNumberFormat) {
            if (auto error = normaliseRealText(editBuffer_, n, context_.length,
                                               context_.numberFormat.integerDigits)) {
                reportValueError(*error);
                // Leaves before showFieldValue, so the screen keeps its old contents when the
                // value is refused.
                return;
            }
        }
        if (!convertFieldValue()) return;
    }
    showFieldValue();
}

void FieldValues::recoverValue() {
    readFieldFromScreen();
    // Set before the check, so the position is recorded even when no value is answered. The offset
    // is two per cell: cell 84 gives 168.
    input_.currentFieldPosition = static_cast<std::uint16_t>(context_.screenOffset());
    // With "V" as the action, a required field that is empty asks for input and appends nothing to
    // the reply.
    if (checkFieldValue('V', 'V')) appendFieldValue();
}

std::string_view FieldValues::helpText(HelpBuffer& buffer) const {
    const int first = context_.helpPosition;
    if (first < 0 || first >= table_.count) return {};
    const HelpText help = DecodeHelpText(table_.entry(first).data(), table_.count - first);
    // The copy is cut to kMaxHelpLength and gets no terminating zero; the returned view carries
    // the length and is valid only as long as the caller's buffer.
    const int length = std::min(help.length, kMaxHelpLength);
    std::copy_n(help.text, length, buffer);
    return {buffer, static_cast<std::size_t>(length)};
}

std::string_view FieldValues::shownHelpText(HelpBuffer& buffer) const {
    // The help text "*" only marks its field for the loader; it is never shown.
    std::string_view text = helpText(buffer);
    return text == "*" ? std::string_view() : text;
}

}  // namespace wrench::runtime
