// SPDX-License-Identifier: Apache-2.0
// Days as the shop writes them: the record files keep MM/DD/YY (years 00-69
// are 2000-2069, 70-99 are 1970-1999) and the tools take MM/DD/YYYY.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

namespace wrench::app {

using Day = std::chrono::sys_days;

// A day of the calendar; nothing when there is no such day.
std::optional<Day> CalendarDay(int year, int month, int day);

// "MM/DD/" then yearDigits digits (2 or 4) and nothing more; nothing when
// the text is not that or names no day.
std::optional<Day> ParseDate(std::string_view text, std::size_t yearDigits);

// Today on the local clock; nothing when the clock cannot say.
std::optional<Day> Today();

// The day as the record files keep it: "MM/DD/YY" and a NUL.
void FormatShortDate(Day day, char (&out)[9]);

}  // namespace wrench::app
