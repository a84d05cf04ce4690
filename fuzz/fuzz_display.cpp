// SPDX-License-Identifier: Apache-2.0
// Any text given to "display" for fields of every type and justification and
// of several number formats, each display followed by "recover" of the same
// field. Nothing may crash. A display either shows exactly what the number
// conversion (or, for text, justification) built from the loaded text, or
// leaves the field as it was; "recover" answers what the field shows, read
// back and converted again, and an accepted number always reads back: an
// integer as the very value text that was built, a real whose digits all fit
// its decimals as the same number.
//
// Input: displays separated by 0xFF; in each, byte 0 picks the field and
// occurrence (some picks are wrong references), the rest is the value, cut
// at the first end-of-command mark.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fixture_forms.h"
#include "platform/files.h"
#include "platform/headless/headless_console.h"
#include "platform/headless/recording_sound.h"
#include "runtime/channel/form_runtime.h"
#include "runtime/fields/numeric.h"

namespace {

using namespace wrench;
using fixture::FieldPlan;
using runtime::NumberKind;

constexpr std::uint8_t kRequired = runtime::field_flag::kRequired;
constexpr std::uint8_t kUpper = runtime::field_flag::kUpperCase;
constexpr std::uint8_t kHidden = runtime::field_flag::kHidden;

FieldPlan Text(const char* name, char type, char justification, int length, int row, int column,
               std::uint8_t flags = 0) {
    return fixture::Field(name, type, justification, length, row, column, flags);
}

FieldPlan Number(const char* name, char type, char justification, int length, int row, int column,
                 int signStyle, char separator, int integerDigits, int decimals) {
    return fixture::Number(fixture::Field(name, type, justification, length, row, column),
                           signStyle, separator, integerDigits, decimals);
}

FieldPlan IntegerLimits(FieldPlan f, int minimum, int maximum) {
    f.hasMinimum = f.hasMaximum = true;
    f.integerMinimum = static_cast<std::int16_t>(minimum);
    f.integerMaximum = static_cast<std::int16_t>(maximum);
    return f;
}

// Real limits with no more decimals than the field shows: rounding the shown
// value can then never carry it past a limit.
FieldPlan RealLimits(FieldPlan f, const char* minimum, const char* maximum) {
    f.hasMinimum = *minimum != 0;
    f.hasMaximum = *maximum != 0;
    f.realMinimum = minimum;
    f.realMaximum = maximum;
    return f;
}

FieldPlan Listed(FieldPlan f, const char* allowed) {
    f.allowed = allowed;
    return f;
}

FieldPlan Array(FieldPlan f, std::vector<runtime::PositionPair> occurrences) {
    f.occurrences = std::move(occurrences);
    return f;
}

std::vector<FieldPlan> Fields() {
    return {
        Text("ALPHAL", 'A', 'L', 30, 2, 1),
        Text("ALPHAC", 'A', 'C', 12, 2, 40, kUpper),
        Text("ALPHAR", 'A', 'R', 10, 2, 60),
        Text("FREEF", 'E', 'F', 15, 3, 1),
        Text("GENERAL", 'X', 'R', 8, 3, 40, kUpper),
        Text("DATE", 'D', 'L', 8, 3, 60),
        Listed(Text("LISTED", 'C', 'L', 6, 4, 1), "\x8E\xA5-"),
        Text("NEEDED", 'A', 'L', 10, 4, 40, kRequired),
        Text("HIDDEN", 'A', 'L', 5, 4, 60, kHidden),
        Text("WIDE", 'E', 'L', 80, 5, 1),
        Number("INT5", 'I', 'R', 6, 6, 1, 0, 0, 5, 0),
        Number("INT3", 'I', 'L', 4, 6, 20, 1, 0, 3, 0),
        Number("INTSEP", 'I', 'R', 8, 6, 40, 3, ',', 5, 0),
        IntegerLimits(Number("INTLIM", 'I', 'C', 7, 6, 60, 2, ' ', 5, 0), -100, 5000),
        Number("INTF", 'I', 'F', 5, 7, 1, 0, 0, 4, 0),
        Number("REAL2", 'R', 'R', 10, 8, 1, 0, 0, 5, 2),
        Number("REAL0", 'R', 'R', 6, 8, 20, 0, 0, 4, 0),
        Number("REALSEP", 'R', 'R', 12, 8, 40, 3, ',', 5, 2),
        RealLimits(Number("REALLIM", 'R', 'R', 12, 8, 60, 0, ',', 5, 2), "-10", "1.5E3"),
        Number("REALTINY", 'R', 'F', 6, 9, 1, 1, 0, 2, 3),
        Number("REALQUOTE", 'R', 'C', 14, 9, 20, 1, '\'', 7, 1),
        RealLimits(Number("REALMIN", 'R', 'L', 10, 9, 40, 0, 0, 3, 2), " -0,05", ""),
        Number("REALWIDE", 'R', 'L', 40, 10, 1, 0, ',', 15, 5),
        Number("REALBEHIND", 'R', 'L', 9, 11, 1, 3, 0, 4, 1),
        Number("INTBEHIND", 'I', 'C', 7, 11, 20, 4, ',', 5, 0),
        Array(Text("ITEMS", 'A', 'L', 10, 0, 0, kUpper), {{12, 1}, {13, 1}, {14, 1}}),
    };
}

// What one display names: a field and an occurrence, or a reference the
// runtime must refuse (an array without its index or past its end, an
// index for a plain field).
struct Target {
    int field;
    int index;
    bool valid;
};

struct Fixture {
    std::vector<FieldPlan> fields = Fields();
    std::vector<Target> targets;
    fixture::FixtureDirectory directory{"WRENCH-FUZZ-DISPLAY"};

    Fixture() {
        for (int f = 0; f < static_cast<int>(fields.size()); ++f) {
            if (fields[static_cast<std::size_t>(f)].isArray()) {
                const int count = fields[static_cast<std::size_t>(f)].occurrenceCount();
                for (int index = 0; index <= count + 1; ++index)
                    targets.push_back({f, index, index >= 1 && index <= count});
            } else {
                targets.push_back({f, 0, true});
            }
        }
        targets.push_back({0, 2, false});
        directory.write("DISPLAY.AID", fixture::BuildForm(fields));
    }
};

Fixture* g_fixture = nullptr;

// A failed check names its line, so that a reproducer says what broke.
void Require(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "%s:%d: check failed\n", __FILE__, line);
    std::abort();
}

bool IsNumber(const FieldPlan& f) {
    return f.type == 'I' || f.type == 'R';
}
NumberKind KindOf(const FieldPlan& f) {
    return f.type == 'I' ? NumberKind::Integer : NumberKind::Real;
}
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A text placed in the field's cells by its justification letter.
std::string Justified(const FieldPlan& f, std::string_view text) {
    const int n = std::min<int>(static_cast<int>(text.size()), f.length);
    int start = 0;
    if (f.justification == 'C') {
        start = (f.length - n) / 2;
    } else if (f.justification != 'L' && f.justification != 'F') {
        start = f.length - n;
    }
    std::string cells(static_cast<std::size_t>(f.length), ' ');
    cells.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(n), text.substr(0, n));
    return cells;
}

// The number text in a numeric field's cells as the field is read back: a
// sign behind the number moves in front of it, wherever the justification
// put it; then blanks and the field's own separator go.
void Gather(const FieldPlan& f, char (&edit)[runtime::kFieldBufferSize]) {
    std::string text(edit, static_cast<std::size_t>(f.length));
    const std::size_t last = text.find_last_not_of(' ');
    if (last == std::string::npos) return;
    std::string gathered;
    if (text[last] == '+' || text[last] == '-') {
        gathered.push_back(text[last]);
        text.erase(last, 1);
    }
    for (char c : text) {
        if (c != ' ' && (f.separator == 0 || c != f.separator)) gathered.push_back(c);
    }
    std::fill(std::begin(edit), std::end(edit), ' ');
    std::copy(gathered.begin(), gathered.end(), edit);
}

// What "display" of value must do to the field.
struct ExpectedDisplay {
    bool accepted = false;
    std::string cells;
    // Numbers: the number the conversion read, and whether the field shows
    // every one of its digits.
    runtime::ConvertedNumber converted;
    runtime::DecimalNumber number;
    bool shownExactly = false;
};

ExpectedDisplay ExpectDisplay(const FieldPlan& f, std::string_view value) {
    ExpectedDisplay expected;
    if (f.justification != 'F') {
        const std::size_t first = value.find_first_not_of(' ');
        value = first == std::string_view::npos ? std::string_view() : value.substr(first);
    }
    if (value.empty()) {
        expected.accepted = true;
        expected.cells.assign(static_cast<std::size_t>(f.length), ' ');
        return expected;
    }
    char edit[runtime::kFieldBufferSize];
    std::fill(std::begin(edit), std::end(edit), ' ');
    const int n = std::min<int>(static_cast<int>(value.size()), runtime::kFieldBufferSize);
    for (int i = 0; i < n; ++i) edit[i] = (f.flags & kUpper) != 0 ? Upper(value[i]) : value[i];

    if (!IsNumber(f)) {
        std::string_view text(edit, static_cast<std::size_t>(f.length));
        if (f.justification != 'F') text = Trimmed(text);
        expected.accepted = true;
        expected.cells = Justified(f, text);
        return expected;
    }
    const runtime::NumberFormat format = fixture::FormatOf(f);
    if (f.type == 'R' && runtime::normaliseRealText(edit, n, f.length, format.integerDigits))
        return expected;
    const std::string_view text(edit, runtime::kFieldBufferSize);
    expected.converted = runtime::convertNumber(text, KindOf(f), format, f.length);
    if (!expected.converted.ok()) return expected;
    expected.accepted = true;
    expected.cells = Justified(f, expected.converted.display.view());
    Require(!runtime::parseDecimalNumber(text, KindOf(f), expected.number));
    const int decimals = f.type == 'R' ? f.decimals : 0;
    expected.shownExactly = std::all_of(
        expected.number.fractionDigits + std::min<int>(decimals, expected.number.fractionStored),
        expected.number.fractionDigits + expected.number.fractionStored,
        [](char c) { return c == '0'; });
    return expected;
}

// The reply "recover" must give for a field showing cells: status "0", the
// type letter and the value, or "00" when it is refused.
std::string ExpectRecover(const FieldPlan& f, const std::string& cells, std::string* numberValue) {
    char edit[runtime::kFieldBufferSize];
    std::fill(std::begin(edit), std::end(edit), ' ');
    std::copy(cells.begin(), cells.end(), edit);
    const std::string_view whole(edit, static_cast<std::size_t>(f.length));
    const bool blank = whole.find_first_not_of(' ') == std::string_view::npos;

    if (IsNumber(f)) {
        if (blank) return (f.flags & kRequired) != 0 ? "00" : f.type == 'I' ? "0E\r" : "0R\r";
        Gather(f, edit);
        const runtime::ConvertedNumber again = runtime::convertNumber(
            {edit, runtime::kFieldBufferSize}, KindOf(f), fixture::FormatOf(f), f.length);
        // A number the field was given and shows must read back.
        Require(again.ok());
        *numberValue = std::string(again.value.view());
        return std::string(f.type == 'I' ? "0E" : "0R") + *numberValue + "\r";
    }
    std::string text(whole);
    if (f.justification != 'F') {
        const std::size_t first = text.find_first_not_of(' ');
        text = first == std::string::npos ? std::string(text.size(), ' ')
                                          : text.substr(first) + std::string(first, ' ');
    }
    bool empty = text.find_first_not_of(' ') == std::string::npos;
    if (f.type == 'D') {
        empty = true;
        for (int position : {0, 1, 3, 4, 6, 7}) {
            if (position < f.length && text[static_cast<std::size_t>(position)] != ' ')
                empty = false;
        }
    }
    if (empty)
        return (f.flags & kRequired) != 0 ? "00" : "0A" + std::string(cells.size(), ' ') + "\r";
    const std::string_view value = f.justification == 'F' ? std::string_view(text) : Trimmed(text);
    return "0A" + Justified(f, value) + "\r";
}

std::string Reference(const FieldPlan& f, int index) {
    std::string reference = f.name;
    if (index != 0) reference += "," + std::to_string(index);
    return reference;
}

std::string CellsOf(const platform::HeadlessConsole& console, const FieldPlan& f, int index,
                    bool& attributesKept) {
    std::string text;
    attributesKept = true;
    const int first = f.firstCell(index);
    for (int i = 0; i < f.length; ++i) {
        const platform::ScreenCell cell = console.cells()[first + i];
        text.push_back(static_cast<char>(cell.character));
        attributesKept = attributesKept && cell.attribute == fixture::kFieldAttribute;
    }
    return text;
}

// Every error display is acknowledged by the next key.
class EndlessKeyboard final : public platform::Keyboard {
  public:
    platform::RawKey readKey() override { return {platform::RawKey::Kind::Key, {'x', 0x2D}}; }
    bool keyAvailable() override { return false; }
};

struct Session {
    platform::HeadlessConsole console;
    EndlessKeyboard keyboard;
    platform::RecordingSound sound;
    platform::Interrupts interrupts;
    platform::Files files{interrupts};
    runtime::FormRuntime runtime{{console, keyboard, sound, files, interrupts}};

    std::string send(std::string_view request) {
        std::string reply = fixture::Execute(runtime, request);
        Require(runtime.variables().wellFormed());
        Require(interrupts.criticalErrorHandler() == nullptr &&
                interrupts.breakHandler() == nullptr);
        return reply;
    }
};

void CheckRecover(Session& session, const FieldPlan& f, int index, const std::string& shown,
                  const ExpectedDisplay* accepted) {
    std::string number;
    const std::string expected = ExpectRecover(f, shown, &number);
    const std::string reply = session.send("RECOVER," + Reference(f, index));
    Require(reply == expected);
    if (accepted == nullptr || !IsNumber(f) || number.empty()) return;
    if (f.type == 'I') {
        Require(number == accepted->converted.value.view());
    } else if (accepted->shownExactly) {
        runtime::DecimalNumber read;
        Require(!runtime::parseDecimalNumber(number, NumberKind::Real, read));
        Require(runtime::compareDecimal(read, accepted->number) == 0);
    }
}

void DisplayAndRecover(Session& session, const Target& target, std::string_view value) {
    const FieldPlan& f = g_fixture->fields[static_cast<std::size_t>(target.field)];
    const std::string request = "DISPLAY," + Reference(f, target.index) + ",=";
    // The whole request must fit the command line with its end mark.
    value = value.substr(0, runtime::kMaxRequestLength - request.size());

    bool kept = false;
    const std::string before =
        target.valid ? CellsOf(session.console, f, target.index, kept) : std::string();
    Require(session.send(request + std::string(value)) == "00");
    if (!target.valid) {
        Require(session.send("RECOVER," + Reference(f, target.index)) == "00");
        return;
    }
    const std::string after = CellsOf(session.console, f, target.index, kept);
    Require(kept);
    const ExpectedDisplay expected = ExpectDisplay(f, value);
    const bool shown = expected.accepted && (f.flags & kHidden) == 0;
    Require(after == (shown ? expected.cells : before));
    CheckRecover(session, f, target.index, after, shown ? &expected : nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Fixture fixture;
    g_fixture = &fixture;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Session session;
    Require(fixture::UseForm(session.runtime, g_fixture->directory, "DISPLAY.AID"));
    std::size_t start = 0;
    while (start < size) {
        std::size_t end = start;
        while (end < size && data[end] != 0xFF) ++end;
        if (end == start) {
            ++start;
            continue;
        }
        const Target& target = g_fixture->targets[data[start] % g_fixture->targets.size()];
        std::string_view value(reinterpret_cast<const char*>(data + start + 1), end - start - 1);
        value = value.substr(0, value.find(static_cast<char>(runtime::kEndMark)));
        DisplayAndRecover(session, target, value);
        start = end + 1;
    }
    return 0;
}
