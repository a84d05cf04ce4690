#include "runtime/fields/field_value.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/ascii_case.h"
#include "runtime/fields/date.h"
#include "runtime/screen/form_format.h"

namespace wrench::runtime {

namespace {

constexpr int kEntryLength = kVariableEntryLength;
constexpr std::uint8_t kArrayRow = kArrayMark;
constexpr int kPairsPerEntry = kPairsPerPositionsEntry;
constexpr int kMaxRow = 25;
constexpr int kHelpLimit = kMaxHelpLength;

namespace flag = field_flag;

namespace kind {
constexpr auto Kind(EntryKind k) {
    return static_cast<std::uint8_t>(k);
}
constexpr std::uint8_t kNumberFormat = Kind(EntryKind::NumberFormat);
constexpr std::uint8_t kAllowed = Kind(EntryKind::AllowedChars);
constexpr std::uint8_t kPositions = Kind(EntryKind::Positions);
constexpr std::uint8_t kHelp = Kind(EntryKind::HelpText);
constexpr std::uint8_t kRealMaximum = Kind(EntryKind::RealMaximum);
constexpr std::uint8_t kRealMinimum = Kind(EntryKind::RealMinimum);
}  // namespace kind

std::span<const std::uint8_t, kEntryLength> EntrySpan(const std::uint8_t* entry) {
    return std::span<const std::uint8_t, kEntryLength>(entry, kEntryLength);
}

bool IsNumberType(char type) {
    return type == 'I' || type == 'R';
}

}  // namespace

Occurrence LocateOccurrence(const VariableTableView& table, int entry, std::uint16_t index,
                            int columns) {
    const std::uint8_t* e = table.entry(entry);
    Occurrence at;
    int row = e[16];
    int column = e[17];
    at.nextEntry = entry + 1;
    if (row == kArrayRow) {
        const int occurrences = column;
        if (index == 0) {
            at.error = Message::MissingSubscript;
            return at;
        }
        const int pairEntry = entry + 1 + (index - 1) / kPairsPerEntry;
        if (index > occurrences || pairEntry >= table.count ||
            table.entry(pairEntry)[0] != kind::kPositions) {
            at.error = Message::SubscriptOutOfRange;
            return at;
        }
        const std::uint8_t* pair = table.entry(pairEntry) + 1 + 2 * ((index - 1) % kPairsPerEntry);
        row = pair[0];
        column = pair[1];
        at.nextEntry = entry + 1 + (occurrences + kPairsPerEntry - 1) / kPairsPerEntry;
    } else if (index != 0) {
        at.error = Message::IllegalSubscript;
        return at;
    }
    row = std::clamp(row, 1, kMaxRow);
    column = std::clamp(column, 1, columns);
    at.cell = (row - 1) * columns + (column - 1);
    at.found = true;
    return at;
}

bool FieldValues::decodeField(int entry, std::uint16_t index) {
    const std::uint8_t* e = table_.entry(entry);
    FieldContext c;
    c.entry = entry;
    c.index = index;
    const std::uint8_t flags = e[11];
    c.type = static_cast<char>(e[12]);
    c.justification = static_cast<char>(e[13]);
    c.length = std::clamp<int>(e[14], 1, kFieldBufferSize);
    c.autoExit = flags & flag::kAutoExit;
    c.required = flags & flag::kRequired;
    c.upperCase = flags & flag::kUpperCase;
    c.hidden = flags & flag::kHidden;
    c.leaveLeft = input_.formInputFlag;
    state_.flags.fieldTypeLetter = c.type;

    const int columns = device_.columns();
    const Occurrence at = LocateOccurrence(table_, entry, index, columns);
    if (!at.found) {
        device_.showError(at.error);
        return false;
    }
    int next = at.nextEntry;
    c.cell = at.cell;
    // A field never runs past the screen's last cell.
    c.length = std::min(c.length, columns * platform::kScreenRows - c.cell);
    c.cursorRow = c.cell / columns;
    c.cursorColumn = c.cell % columns;

    if (!input_.commandValueFlag && input_.suspendedEditFilled &&
        input_.suspendedEdit.entry == entry && input_.suspendedEdit.index == index) {
        c.resumed = true;
        c.attribute = input_.suspendedEdit.attribute;
    }

    while (next < table_.count && table_.entry(next)[0] == kind::kPositions) ++next;
    if (next < table_.count && table_.entry(next)[0] == kind::kNumberFormat) {
        c.hasNumberFormat = true;
        c.numberFormat = decodeNumberFormat(EntrySpan(table_.entry(next)));
        ++next;
        if (next < table_.count && table_.entry(next)[0] == kind::kRealMaximum) {
            c.numberFormat.realMaximum = decodeLimitText(EntrySpan(table_.entry(next)));
            ++next;
            if (next < table_.count && table_.entry(next)[0] == kind::kRealMinimum) {
                c.numberFormat.realMinimum = decodeLimitText(EntrySpan(table_.entry(next)));
                ++next;
            }
        }
    } else if (next < table_.count && table_.entry(next)[0] == kind::kAllowed) {
        const std::uint8_t* list = table_.entry(next) + 1;
        while (c.allowedCount < 17 && list[c.allowedCount] != 0) {
            c.allowed[c.allowedCount] = list[c.allowedCount];
            ++c.allowedCount;
        }
        ++next;
    }
    c.helpPosition = next;
    context_ = c;
    return true;
}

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
        undoImage_[i] = editBuffer_[i];
    }
    std::fill(editBuffer_ + length, editBuffer_ + kFieldBufferSize, ' ');

    if (IsNumberType(context_.type)) {
        gatherNumberText(editBuffer_, length,
                         context_.hasNumberFormat ? context_.numberFormat.thousandsSeparator : 0);
    } else if (context_.justification != 'F') {
        int first = 0;
        while (first < length && editBuffer_[first] == ' ') ++first;
        std::memmove(editBuffer_, editBuffer_ + first, length - first);
        std::fill(editBuffer_ + length - first, editBuffer_ + length, ' ');
    }
}

bool FieldValues::isEmpty() const {
    if (context_.type == 'D') {
        for (int position : {0, 1, 3, 4, 6, 7}) {
            if (editBuffer_[position] != ' ') return false;
        }
        return true;
    }
    return std::all_of(editBuffer_, editBuffer_ + context_.length, [](char c) { return c == ' '; });
}

bool FieldValues::checkFieldValue(char outcome, char action) {
    if (outcome == 'A') return true;
    if (!isEmpty()) return convertFieldValue();
    std::fill(valueText_, valueText_ + context_.length, ' ');
    std::fill(displayImage_, displayImage_ + context_.length, ' ');
    if (!context_.required) return true;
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
        text = first == std::string_view::npos ? std::string_view() : text.substr(first);
        const std::size_t last = text.find_last_not_of(' ');
        text = text.substr(0, last == std::string_view::npos ? 0 : last + 1);
    }
    justifyText(text, valueText_);
    justifyText(text, displayImage_);
    return true;
}

bool FieldValues::convertFieldValue() {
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
        if (checkDate(std::span<char>(editBuffer_, kFieldBufferSize))) {
            device_.showMessage(MessageText(Message::IllegalDate));
            return false;
        }
    }
    return convertAsText();
}

void FieldValues::justifyText(std::string_view text, char* out) const {
    const int length = context_.length;
    const int n = std::min<int>(static_cast<int>(text.size()), length);
    int start = 0;
    if (context_.justification == 'C') {
        start = (length - n) / 2;
    } else if (context_.justification != 'L' && context_.justification != 'F') {
        start = length - n;
    }
    std::fill(out, out + length, ' ');
    std::memcpy(out + start, text.data(), static_cast<std::size_t>(n));
}

void FieldValues::showFieldValue() {
    if (context_.hidden) return;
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
    const bool bare = IsNumberType(context_.type);
    for (int i = 0; i < context_.length; ++i) {
        if (bare && valueText_[i] == ' ') continue;
        state_.reply.append(valueText_[i]);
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
    if (!value.empty()) {
        const int n = std::min<int>(static_cast<int>(value.size()), kFieldBufferSize);
        for (int i = 0; i < n; ++i)
            editBuffer_[i] = context_.upperCase ? platform::AsciiUpper(value[i]) : value[i];
        if (context_.type == 'R' && context_.hasNumberFormat) {
            if (auto error = normaliseRealText(editBuffer_, n, context_.length,
                                               context_.numberFormat.integerDigits)) {
                reportValueError(*error);
                return;
            }
        }
        if (!convertFieldValue()) return;
    }
    showFieldValue();
}

void FieldValues::recoverValue() {
    readFieldFromScreen();
    input_.currentFieldPosition = static_cast<std::uint16_t>(context_.screenOffset());
    if (checkFieldValue('V', 'V')) appendFieldValue();
}

std::string_view FieldValues::helpText(char (&buffer)[80]) const {
    int length = 0;
    for (int n = context_.helpPosition; n >= 0 && n < table_.count; ++n) {
        const std::uint8_t* e = table_.entry(n);
        if (e[0] != kind::kHelp) break;
        for (int i = 1; i < kEntryLength; ++i) {
            if (e[i] == 0 || length >= kHelpLimit)
                return {buffer, static_cast<std::size_t>(length)};
            buffer[length++] = static_cast<char>(e[i]);
        }
    }
    return {buffer, static_cast<std::size_t>(length)};
}

std::string_view FieldValues::shownHelpText(char (&buffer)[80]) const {
    // The help text "*" only marks its field for the loader; it is never shown.
    std::string_view text = helpText(buffer);
    return text == "*" ? std::string_view() : text;
}

}  // namespace wrench::runtime
