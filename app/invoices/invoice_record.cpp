#include "app/invoices/invoice_record.h"

#include <cstring>

namespace wrench::app {

namespace {

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One text read of width characters from p (avail bytes): the value into
// out, its length into length; returns the bytes taken. A line end ends the
// read and stays in the value as "\n"; CR LF is one line end.
std::size_t TakeText(const char* p, std::size_t avail, int width, char* out, int& length) {
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t look = avail < w + 1 ? avail : w + 1;
    const void* found = std::memchr(p, '\n', look);
    if (found == nullptr) {
        const std::size_t n = avail < w ? avail : w;
        std::memcpy(out, p, n);
        length = static_cast<int>(n);
        return n;
    }
    const std::size_t j = static_cast<std::size_t>(static_cast<const char*>(found) - p);
    const bool crBefore = j > 0 && p[j - 1] == '\r';
    if (j == w && !crBefore) {  // the line end lies just past the field
        std::memcpy(out, p, w);
        length = width;
        return w;
    }
    const std::size_t kept = crBefore ? j - 1 : j;
    std::memcpy(out, p, kept);
    out[kept] = '\n';
    length = static_cast<int>(kept + 1);
    return j + 1;
}

// One number read of at most limit characters: false (nothing stored) when
// no digit comes; at moves past what the read took either way.
bool TakeNumber(const char* bytes, std::size_t size, std::size_t& at, int limit,
                std::int64_t& value) {
    while (at < size && IsSpace(bytes[at])) ++at;
    if (at >= size) return false;
    int taken = 0;
    bool negative = false;
    if (bytes[at] == '-' || bytes[at] == '+') {
        negative = bytes[at] == '-';
        ++at;
        ++taken;
    }
    std::int64_t result = 0;
    int digits = 0;
    while (taken < limit && at < size && IsDigit(bytes[at])) {
        result = result * 10 + (bytes[at] - '0');
        ++at;
        ++taken;
        ++digits;
    }
    if (digits == 0) return false;
    value = negative ? -result : result;
    return true;
}

}  // namespace

void InvoiceRecord::clear() {
    for (int i = 0; i < textCount(); ++i) text_[i].clear(layout_->text[i].width);
    for (int i = 0; i < valueCount(); ++i) values_[i] = 0;
}

void InvoiceRecord::setText(int field, std::string_view value) {
    text_[field].assign(value, layout_->text[field].width);
}

void InvoiceRecord::setPadded(int field, std::string_view value) {
    const int width = layout_->text[field].width;
    text_[field].clear(width);
    const std::size_t used = value.size() < static_cast<std::size_t>(width)
                                 ? value.size()
                                 : static_cast<std::size_t>(width);
    if (used > 0) std::memcpy(text_[field].text, value.data(), used);
}

void InvoiceRecord::setValue(int field, std::int64_t value) {
    if (layout_->numbers[field].memory == Memory::Bits16) {
        values_[field] = static_cast<std::int16_t>(value);
    } else {
        values_[field] = static_cast<std::int32_t>(value);
    }
}

std::size_t ParseInvoiceRecord(const char* bytes, std::size_t size, InvoiceRecord& record) {
    const InvoiceLayout& layout = record.layout();
    std::size_t at = 0;
    for (int i = 0; i < record.textCount(); ++i) {
        const int width = layout.text[i].width;
        if (at >= size) {
            record.setPadded(i, {});
            continue;
        }
        char value[kLongestTextField + 1];
        int length = 0;
        at += TakeText(bytes + at, size - at, width, value, length);
        record.setText(i, {value, static_cast<std::size_t>(length)});
    }
    for (int i = 0; i < record.valueCount(); ++i) {
        std::int64_t value = 0;
        const bool read = TakeNumber(bytes, size, at, DigitLimit(layout.numbers[i].format), value);
        record.setValue(i, read ? value : 0);
    }
    return at;
}

bool FormatRecordBytes(const InvoiceRecord& record, char* out, int* refused) {
    std::string_view text[kMostInvoiceTextFields];
    std::int32_t numbers[kMostInvoiceNumberFields];
    for (int i = 0; i < record.textCount(); ++i) text[i] = record.text(i).view();
    for (int i = 0; i < record.valueCount(); ++i) numbers[i] = record.value(i);
    numbers[record.valueCount()] = record.number;
    return FormatInvoiceRecord(
        record.layout(), {text, static_cast<std::size_t>(record.textCount())},
        {numbers, static_cast<std::size_t>(record.valueCount() + 1)}, out, refused);
}

}  // namespace wrench::app
