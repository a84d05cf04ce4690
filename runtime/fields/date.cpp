// SPDX-License-Identifier: Apache-2.0
#include "runtime/fields/date.h"

#include <algorithm>
#include <cstddef>

namespace wrench::runtime {

namespace {

// Reads three numbers from a date text, writes them back in fixed two-digit form and then tests
// them against the calendar. The reader walks the text once, a part per call, and each part
// carries both its full value for the test and its last two digits for the rewriting. Text from
// which three parts cannot be read is refused before anything is written.
constexpr char kBlank = ' ';
constexpr char kSeparator = '/';
constexpr int kPartCount = 3;
constexpr int kNormalisedLength = 8;
constexpr int kLastYear = 2099;

// One number of the date: its value (held at a bound far above any valid
// part) and its last two digits, which are what is written back.
struct DatePart {
    int value = 0;
    int lastTwoDigits = 0;
};

class DateReader {
  public:
    explicit DateReader(std::span<const char> text) : text_(text) {}

    // Blanks, a run of digits, blanks, then the end of the text or a "/".
    bool readPart(DatePart& part) {
        skipBlanks();
        // A part needs at least one digit, so "1//95" fails at the second part and "1/5" at the
        // third.
        if (!atDigit()) return false;
        constexpr int kBound = 10000;
        for (; atDigit(); ++at_) {
            const int digit = text_[at_] - '0';
            // The bound keeps a long run of digits from overflowing int. With 12345 the value
            // stops at 10000 while lastTwoDigits still ends as 45.
            part.value = std::min(part.value * 10 + digit, kBound);
            part.lastTwoDigits = (part.lastTwoDigits * 10 + digit) % 100;
        }
        skipBlanks();
        if (at_ >= text_.size()) return true;
        if (text_[at_] != kSeparator) return false;
        ++at_;
        return true;
    }

  private:
    bool atDigit() const { return at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; }
    void skipBlanks() {
        while (at_ < text_.size() && text_[at_] == kBlank) ++at_;
    }

    std::span<const char> text_;
    std::size_t at_ = 0;
};

// 79 gives 1979 and so 2079, 80 gives 1980, and 100 gives 2000. A year typed in full, such as
// 1995, becomes 3895 and fails the kLastYear test.
int FullYear(int number) {
    const int year = 1900 + number;
    return year < 1980 ? year + 100 : year;
}

// The month must already be known to be 1 to 12, as it indexes the array. Division by 4 is enough
// for leap years because FullYear gives nothing below 1980, later years are refused first, and
// 2000 is a leap year.
int DaysInMonth(int month, int year) {
    constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && year % 4 != 0) return 28;
    return kDays[month - 1];
}

bool IsValidDate(int month, int day, int year) {
    if (month < 1 || month > 12 || year > kLastYear) return false;
    return day >= 1 && day <= DaysInMonth(month, year);
}

void WriteBack(const DatePart (&parts)[kPartCount], std::span<char> text) {
    char normalised[kNormalisedLength] = {};
    for (int i = 0; i < kPartCount; ++i) {
        // Part i starts at position i * 3, so the digits fall on 0, 1, 3, 4, 6 and 7 and the
        // separators on 2 and 5.
        normalised[i * 3] = static_cast<char>('0' + parts[i].lastTwoDigits / 10);
        normalised[i * 3 + 1] = static_cast<char>('0' + parts[i].lastTwoDigits % 10);
        if (i + 1 < kPartCount) normalised[i * 3 + 2] = kSeparator;
    }
    const std::size_t count = std::min<std::size_t>(text.size(), kNormalisedLength);
    std::copy(normalised, normalised + count, text.begin());
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(count), text.end(), kBlank);
}

}  // namespace

std::optional<Message> checkDate(std::span<char> text) {
    DateReader reader(text);
    DatePart parts[kPartCount];
    for (DatePart& part : parts) {
        if (!reader.readPart(part)) return Message::IllegalDate;
    }
    WriteBack(parts, text);
    // Tests the full values, not the two digits written back: month 101 is rewritten as 01 but
    // still refused.
    if (!IsValidDate(parts[0].value, parts[1].value, FullYear(parts[2].value)))
        return Message::IllegalDate;
    return std::nullopt;
}

}  // namespace wrench::runtime
