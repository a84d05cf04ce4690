// SPDX-License-Identifier: Apache-2.0
// What the form-input fuzz targets share: a form of every field type
// (required, auto-exit, upper-case, hidden and listed fields, an array, a
// field taken out of input by its help text, numbers with formats and
// limits), an "EXIT" table, a keyboard that reads its keys from the input,
// and the checks a field must pass once its input was accepted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fixture_forms.h"
#include "fuzz/named_keys.h"
#include "platform/files.h"
#include "platform/headless/headless_console.h"
#include "platform/headless/recording_sound.h"
#include "runtime/channel/form_runtime.h"
#include "runtime/fields/numeric.h"

namespace wrench::fuzzing {

using fixture::FieldPlan;
namespace flag = runtime::field_flag;

inline FieldPlan WithHelp(FieldPlan f, const char* help) {
    f.help = help;
    return f;
}

inline std::vector<FieldPlan> ScreenFields() {
    using fixture::Field;
    using fixture::Number;
    FieldPlan code = Field("CODE", 'C', 'L', 4, 3, 40, flag::kUpperCase);
    code.allowed = "\x8E\xA5-";
    FieldPlan count = Number(Field("COUNT", 'I', 'R', 5, 5, 10), 0, 0, 4, 0);
    count.hasMinimum = count.hasMaximum = true;
    count.integerMinimum = 0;
    count.integerMaximum = 9999;
    // Limits with no more decimals than the field shows: a value that passed
    // them still passes once it is rounded for showing.
    FieldPlan price = Number(Field("PRICE", 'R', 'R', 13, 5, 40), 3, ',', 7, 2);
    price.hasMinimum = price.hasMaximum = true;
    price.realMinimum = "-500";
    price.realMaximum = "9999999.99";
    FieldPlan items = Field("ITEMS", 'A', 'L', 10, 0, 0, flag::kUpperCase);
    items.occurrences = {{13, 10}, {14, 10}, {15, 10}};
    return {
        WithHelp(Field("NAME", 'A', 'L', 20, 3, 10, flag::kRequired | flag::kUpperCase),
                 "The customer's name, as it goes on the invoice"),
        code,
        count,
        price,
        Field("WHEN", 'D', 'L', 8, 7, 12),
        Field("NOTE", 'E', 'F', 30, 9, 10, flag::kAutoExit),
        Field("SECRET", 'A', 'L', 6, 9, 50, flag::kHidden),
        WithHelp(Field("KIND", 'X', 'R', 8, 11, 10, flag::kUpperCase), "Kind of job"),
        WithHelp(Field("SKIPPED", 'A', 'L', 8, 11, 40), "*"),
        items,
        Number(Field("SMALL", 'R', 'C', 6, 17, 10), 1, 0, 2, 3),
        Number(Field("TINY", 'I', 'L', 2, 17, 40, flag::kAutoExit | flag::kRequired), 0, 0, 2, 0),
        Number(Field("RATE", 'R', 'L', 7, 19, 10), 0, 0, 3, 0),
    };
}

// Every end key of "EXIT" below: Esc abandons, as the keyboard relies on.
inline constexpr std::string_view kExitTable =
    "EXIT,ESC=A,FK0=V,RET=N,TAB=N,BAT=P,UPA=U,DNA=D,PGD=I,PGU=U,FK1=I,FK2=N,FK3=P";

// The end-key names a "screen" may answer with that table: the keys that
// accept, abandon or interrupt, the boundary exits and the time-out.
inline bool ScreenEnd(std::string_view name) {
    for (std::string_view known : {"ESC", "FK0", "PGD", "FK1", "DER", "PRE", "NUL"}) {
        if (name == known) return true;
    }
    return false;
}

// Byte values below the pause are the named keys.
inline constexpr std::uint8_t kPause = 0x1F;
static_assert(kNamedKeyCount == kPause);

// Thrown by the keyboard when an input that may rightly never end (a field
// whose value does not pass, and only Enter to end it) still reads keys
// after the input's own ran out.
struct InputCutOff {};

// Keys from the input: a byte below 1Fh is a named key, 1Fh a pause, the rest
// characters. Once they run out the keyboard answers Esc (bound to "A" in
// every table the targets use), or, where Enter ends more, Esc, Esc, Enter;
// an input that reads too many of those hangs, unless it was allowed to be
// cut off.
class FuzzKeyboard final : public platform::Keyboard {
  public:
    static constexpr int kMostEndingKeys = 64;

    FuzzKeyboard(const std::uint8_t* keys, std::size_t count, bool typedAhead)
        : keys_(keys), count_(count), typedAhead_(typedAhead) {}

    platform::RawKey readKey() override {
        while (next_ < count_ && keys_[next_] == kPause) ++next_;
        if (next_ >= count_) return endingKey();
        return {platform::RawKey::Kind::Key, eventFor(keys_[next_++])};
    }
    // Typed ahead: every key up to the next pause is waiting. Otherwise each
    // key comes after the program has shown what came before.
    bool keyAvailable() override { return typedAhead_ && next_ < count_ && keys_[next_] != kPause; }
    void waitExpired() override {
        if (next_ < count_ && keys_[next_] == kPause) ++next_;
    }

    bool exhausted() const { return next_ >= count_; }
    bool typedAhead() const { return typedAhead_; }
    // The byte that starts the next round (taken as it is, not as a key).
    std::uint8_t takeOption() { return next_ < count_ ? keys_[next_++] : 0; }

    // Ending keys Esc, Esc, Enter instead of Esc alone.
    void endWithEnter(bool on) { endWithEnter_ = on; }
    // The command now running may be cut off instead of hanging.
    void allowCutOff(bool on) { cutOffAllowed_ = on; }

  private:
    platform::RawKey endingKey() {
        if (++endingKeys_ > kMostEndingKeys) {
            if (cutOffAllowed_) throw InputCutOff{};
            std::fprintf(stderr, "an input still reads keys after %d ending keys\n",
                         kMostEndingKeys);
            std::abort();
        }
        const bool enter = endWithEnter_ && endingKeys_ % 3 == 0;
        return {platform::RawKey::Kind::Key, named_[enter ? 0 : 1]};
    }
    platform::KeyEvent eventFor(std::uint8_t byte) const {
        if (byte < kPause) return named_[byte];
        return {byte, platform::ScanCodeForCharacter(byte)};
    }

    const std::uint8_t* keys_;
    std::size_t count_;
    std::size_t next_ = 0;
    bool typedAhead_;
    bool endWithEnter_ = false;
    bool cutOffAllowed_ = false;
    int endingKeys_ = 0;
    NamedKeyEvents named_;
};

// A failed check names its line, so that a reproducer says what broke.
inline void Require(bool condition, int line = __builtin_LINE(),
                    const char* file = __builtin_FILE()) {
    if (condition) return;
    std::fprintf(stderr, "%s:%d: check failed\n", file, line);
    std::abort();
}

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool IsSmallLetter(char c) {
    return c >= 'a' && c <= 'z';
}

// What the line editor lets the user type into a field of this type, and
// what a converted value shows there.
inline bool CellAllowed(const FieldPlan& f, char c) {
    const auto u = static_cast<std::uint8_t>(c);
    if ((f.flags & flag::kUpperCase) != 0 && IsSmallLetter(c)) return false;
    if ((f.flags & flag::kHidden) != 0) return c == 'X' || c == ' ';
    switch (f.type) {
        case 'A':
            return IsLetter(c) || c == ' ';
        case 'C':
            return IsLetter(c) || IsDigit(c) || c == ' ' || c == '-';
        case 'D':
            return IsDigit(c) || c == ' ' || c == '/';
        case 'I':
        case 'R':
            return IsDigit(c) || c == ' ' || c == '-' || c == '+' || c == '.' ||
                   (f.separator != 0 && c == f.separator);
        default:
            return u == 0x15 || u >= 0x20;
    }
}

// A date as the final validation leaves it: MM/DD/YY of a day that exists.
inline bool IsValidDate(std::string_view cells) {
    if (cells.size() != 8 || cells[2] != '/' || cells[5] != '/') return false;
    for (int i : {0, 1, 3, 4, 6, 7}) {
        if (!IsDigit(cells[static_cast<std::size_t>(i)])) return false;
    }
    auto two = [&](int at) { return (cells[at] - '0') * 10 + (cells[at + 1] - '0'); };
    const int month = two(0), day = two(3);
    int year = 1900 + two(6);
    if (year < 1980) year += 100;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    const int days = kDays[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
    return day <= days;
}

// The number in a numeric field's cells as the field is read back.
inline std::string Gathered(const FieldPlan& f, std::string text) {
    std::string gathered;
    const std::size_t last = text.find_last_not_of(' ');
    if (last != std::string::npos && (text[last] == '+' || text[last] == '-')) {
        gathered.push_back(text[last]);
        text.erase(last, 1);
    }
    for (char c : text) {
        if (c != ' ' && (f.separator == 0 || c != f.separator)) gathered.push_back(c);
    }
    return gathered;
}

inline std::string Reference(const FieldPlan& f, int index) {
    std::string reference = f.name;
    if (index != 0) reference += "," + std::to_string(index);
    return reference;
}

struct Session {
    platform::HeadlessConsole console;
    FuzzKeyboard keyboard;
    platform::RecordingSound sound;
    platform::Interrupts interrupts;
    platform::Files files{interrupts};
    runtime::FormRuntime runtime{{console, keyboard, sound, files, interrupts}};

    Session(const std::uint8_t* keys, std::size_t count, bool typedAhead)
        : keyboard(keys, count, typedAhead) {}

    std::string send(std::string_view request) {
        std::string reply = fixture::Execute(runtime, request);
        Require(runtime.variables().wellFormed());
        Require(interrupts.criticalErrorHandler() == nullptr &&
                interrupts.breakHandler() == nullptr);
        return reply;
    }

    int entryOf(const FieldPlan& f) {
        char name[runtime::kFieldNameLength];
        std::fill(std::begin(name), std::end(name), ' ');
        std::copy(f.name, f.name + std::strlen(f.name), name);
        const int entry = runtime.variables().findVariable(name);
        Require(entry >= 0);
        return entry;
    }

    std::uint8_t flags(const FieldPlan& f) {
        return runtime.variables().table()[entryOf(f)].data()[11];
    }
    bool enabled(const FieldPlan& f) { return (flags(f) & flag::kEnabled) != 0; }

    std::string cells(const FieldPlan& f, int index) const {
        std::string text;
        const int first = f.firstCell(index);
        for (int i = 0; i < f.length; ++i)
            text.push_back(static_cast<char>(console.cells()[first + i].character));
        return text;
    }
};

// One field after a passed validation.
inline void CheckField(Session& session, const FieldPlan& f, int index) {
    const std::string shown = session.cells(f, index);
    for (char c : shown) Require(CellAllowed(f, c));
    const bool blank = shown.find_first_not_of(' ') == std::string::npos;
    Require(!blank || (f.flags & flag::kRequired) == 0);
    if (!blank && f.type == 'D') Require(IsValidDate(shown));

    const std::string reply = session.send("RECOVER," + Reference(f, index));
    Require(reply.size() >= 3 && reply[0] == '0' && reply.back() == '\r');
    Require(reply[1] == (f.type == 'I' ? 'E' : f.type == 'R' ? 'R' : 'A'));
    const std::string value = reply.substr(2, reply.size() - 3);

    if (f.type != 'I' && f.type != 'R') {
        Require(static_cast<int>(value.size()) == f.length);
        return;
    }
    if (blank) {
        Require(value.empty());
        return;
    }
    const std::string gathered = Gathered(f, shown);
    const runtime::ConvertedNumber number = runtime::convertNumber(
        gathered, f.type == 'I' ? runtime::NumberKind::Integer : runtime::NumberKind::Real,
        fixture::FormatOf(f), f.length);
    Require(number.ok());
    Require(value == number.value.view());
}

inline void CheckEveryField(Session& session, const std::vector<FieldPlan>& fields) {
    for (const FieldPlan& f : fields) {
        if (!session.enabled(f)) continue;
        if (!f.isArray()) {
            CheckField(session, f, 0);
            continue;
        }
        for (int index = 1; index <= f.occurrenceCount(); ++index) CheckField(session, f, index);
    }
}

}  // namespace wrench::fuzzing
