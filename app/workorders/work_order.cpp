// SPDX-License-Identifier: Apache-2.0
#include "app/workorders/work_order.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace wrench::app {

// Turns a work order into the bytes of its record and back, and checks stored bytes against that
// layout. Writing pads each field to its width and puts the number behind them; reading cuts the
// bytes into views first and then assigns those to the order's fields. The field places computed
// from the width table serve both the cutting and the check, so a changed width moves them
// together. The number at the end is parsed apart from the fields, and reading the fields leaves
// the order's number alone.
void WorkOrder::clearFields() {
    for (int i = 0; i < kWorkOrderFieldCount; ++i) fields[i].clear(kWorkOrderFields[i].width);
}

// The number is not looked at: an order that has one but only blank fields still counts as never
// written.
bool IsNeverWritten(const WorkOrder& order) {
    return std::all_of(std::begin(order.fields), std::end(order.fields),
                       [](const TextField& f) { return HoldsNothingWritten(f.view()); });
}

bool FormatWorkOrderRecord(const WorkOrder& order, char* out) {
    // The check comes before the first byte is stored, which is what leaves out untouched on a
    // refusal. Numbers within the range have exactly five digits.
    if (order.number < kFirstWorkOrder || order.number > kLastWorkOrder) return false;
    int at = 0;
    for (int i = 0; i < kWorkOrderFieldCount; ++i) {
        order.fields[i].writePadded(out + at, kWorkOrderFields[i].width);
        at += kWorkOrderFields[i].width;
    }
    char number[12];  // checked above to take five characters
    std::snprintf(number, sizeof number, "%5ld", static_cast<long>(order.number));
    // Copies the five digits without the NUL that snprintf adds: out gets 830 bytes and no
    // terminator.
    std::memcpy(out + at, number, kWorkOrderNumberWidth);
    return true;
}

namespace {

// Where each field starts when no line end cuts one short.
constexpr std::array<int, kWorkOrderFieldCount + 1> kFieldStarts = [] {
    // One entry more than there are fields: NAME starts at 0, CLASS at 30, DATE at 31, and the
    // extra last entry, 825, is where the number begins.
    std::array<int, kWorkOrderFieldCount + 1> starts{};
    for (int i = 0; i < kWorkOrderFieldCount; ++i)
        starts[i + 1] = starts[i] + kWorkOrderFields[i].width;
    return starts;
}();
static_assert(kFieldStarts[kWorkOrderFieldCount] + kWorkOrderNumberWidth == kWorkOrderContent);
static_assert(kFieldStarts[kScannedFieldCount] == kScannedBytes);

}  // namespace

bool SliceWorkOrderFields(std::string_view bytes, std::string_view* fields, int count) {
    const std::size_t span = static_cast<std::size_t>(kFieldStarts[count]);
    // The usual record: every field whole, no line end among them.
    if (bytes.size() >= span && std::memchr(bytes.data(), '\n', span) == nullptr) {
        for (int i = 0; i < count; ++i)
            fields[i] = {bytes.data() + kFieldStarts[i],
                         static_cast<std::size_t>(kWorkOrderFields[i].width)};
        return true;
    }
    // A line end ends its field early, and the fields after it move up. With a line feed as the
    // fifth byte of NAME, NAME is 5 bytes long and CLASS is taken from byte 5 instead of byte 30.
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t width = static_cast<std::size_t>(kWorkOrderFields[i].width);
        // at never passes the size, because each length is capped by what is left; the subtraction
        // therefore cannot wrap. With nothing left the length is 0 and the view empty.
        std::size_t length = bytes.size() - at < width ? bytes.size() - at : width;
        const void* lineEnd = std::memchr(bytes.data() + at, '\n', length);
        if (lineEnd != nullptr)
            length =
                static_cast<std::size_t>(static_cast<const char*>(lineEnd) - bytes.data()) - at + 1;
        fields[i] = bytes.substr(at, length);
        at += length;
    }
    return false;
}

void ReadWorkOrderFields(std::string_view bytes, WorkOrder& order, int count) {
    std::string_view fields[kWorkOrderFieldCount];
    // The result is not needed here: shortened and empty views are dealt with one by one below.
    SliceWorkOrderFields(bytes, fields, count);
    for (int i = 0; i < count; ++i)
        if (!fields[i].empty()) order.fields[i].assign(fields[i], kWorkOrderFields[i].width);
}

}  // namespace wrench::app

namespace wrench::app {

bool ParseWorkOrderNumber(std::string_view five, std::int32_t& number) {
    std::size_t at = 0;
    while (at < five.size() && five[at] == ' ') ++at;
    // Nothing but blanks, or no characters at all, is not a number.
    if (at == five.size()) return false;
    std::int32_t value = 0;
    for (; at < five.size(); ++at) {
        // After the first character that is not a blank only digits may follow: "  123" gives 123,
        // while "12 34" is refused. The range is left to the caller, and number is set only on
        // success.
        if (five[at] < '0' || five[at] > '9') return false;
        value = value * 10 + (five[at] - '0');
    }
    number = value;
    return true;
}

// The record must hold all 830 bytes: the searches run over the first 825 without looking at its
// size.
void FindWorkOrderFlaws(std::string_view record, std::int32_t number, RecordFlawStep step,
                        void* context) {
    const char* bytes = record.data();
    const std::size_t text = static_cast<std::size_t>(kFieldStarts[kWorkOrderFieldCount]);
    // Records as written hold no line end at all: one look each over the text.
    if (std::memchr(bytes, '\n', text) != nullptr || std::memchr(bytes, '\r', text) != nullptr) {
        for (int i = 0; i < kWorkOrderFieldCount; ++i) {
            // Searches each field at its fixed place, not where a text read would find it after an
            // earlier line end, so one stray line end is not blamed on the fields behind it.
            for (int at = kFieldStarts[i]; at < kFieldStarts[i + 1]; ++at) {
                if (bytes[at] != '\n' && bytes[at] != '\r') continue;
                step(context, {RecordFlaw::LineEnd, kWorkOrderFields[i].variable, at, 0});
                break;
            }
        }
    }
    std::int32_t stored = 0;
    const std::string_view five = record.substr(text, kWorkOrderNumberWidth);
    if (!ParseWorkOrderNumber(five, stored)) {
        step(context, {RecordFlaw::NotANumber, "NUMBER", static_cast<int>(text), 0});
    } else if (stored != number) {
        step(context, {RecordFlaw::NotItsNumber, "NUMBER", static_cast<int>(text), stored});
    }
}

}  // namespace wrench::app
