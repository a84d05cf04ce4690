// SPDX-License-Identifier: Apache-2.0
#include "app/common/calendar.h"

#include <ctime>

namespace wrench::app {

namespace chr = std::chrono;

namespace {

// Takes exactly count decimal digits starting at position at; a sign, a blank or the end of the
// text fails, and value may then hold a partial number.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::optional<Day> CalendarDay(int year, int month, int day) {
    const chr::year_month_day date{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                                   chr::day{static_cast<unsigned>(day)}};
    // Month 0, month 13 or 02/30 end here, since ok() checks the day against the length of that
    // month, leap years included.
    if (!date.ok()) return std::nullopt;
    return Day{date};
}

std::optional<Day> ParseDate(std::string_view text, std::size_t yearDigits) {
    int month = 0, day = 0, year = 0;
    // The length is tested first, so the fixed positions 2 and 5 are in range when they are read.
    if (text.size() != 6 + yearDigits || text[2] != '/' || text[5] != '/' ||
        !Digits(text, 0, 2, month) || !Digits(text, 3, 2, day) ||
        !Digits(text, 6, yearDigits, year))
        return std::nullopt;
    // 69 becomes 2069 and 70 becomes 1970; a four-digit year is taken as typed, so 0069 stays year
    // 69.
    if (yearDigits == 2) year += year < 70 ? 2000 : 1900;
    return CalendarDay(year, month, day);
}

std::optional<Day> Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return std::nullopt;
    // tm_year counts from 1900 and tm_mon from 0.
    return CalendarDay(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

void FormatShortDate(Day day, char (&out)[9]) {
    const chr::year_month_day date{day};
    const auto twoDigits = [](unsigned value, char* at) {
        at[0] = static_cast<char>('0' + value / 10 % 10);
        at[1] = static_cast<char>('0' + value % 10);
    };
    twoDigits(static_cast<unsigned>(date.month()), out);
    out[2] = '/';
    twoDigits(static_cast<unsigned>(date.day()), out + 3);
    out[5] = '/';
    // Adding 100 keeps the remainder of a negative year from being negative: -1 gives 99, while
    // 2005 gives 05.
    twoDigits(static_cast<unsigned>((static_cast<int>(date.year()) % 100 + 100) % 100), out + 6);
    out[8] = '\0';
}

}  // namespace wrench::app
