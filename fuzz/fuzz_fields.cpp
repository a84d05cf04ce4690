// SPDX-License-Identifier: Apache-2.0
// The single-field commands in any order on a loaded form of every field
// type, with keys from the input: "INPU" of one field (with and without the
// return-code argument, with the timed wait), "CURR", "COOR", "VARI",
// "SELE", "XVAR", "FIRST", "screen", "VERT" and "VERT,N". Nothing may crash
// or hang, and:
// - after every command every field's cells hold only what its type lets
//   the user type;
// - an input that ends accepting leaves its field passing its checks
//   ("recover" accepts it, a required field is not empty, a number converts
//   within its format and limits, a date is a real date);
// - "COOR" answers the field's row and column (an array's: the indexed
//   occurrence's), "VARI" the field whose first cell, or one of whose
//   occurrences, stands at the cursor;
// - "SELE" selects and deselects exactly the fields it names up to the first
//   unknown one, and selects no protected field again, "screen" stops only in
//   a selected field, and "CURR" names nothing before the first "screen".
//
// Input: byte 0 chooses how keys arrive (typed ahead with pauses, or each
// after a pause); then steps, each an operation byte, its operand bytes and
// the keys its command reads. A key byte below 1Fh is a named key, 1Fh a
// pause, the rest characters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/screen_fixture.h"

namespace {

using namespace wrench;
using namespace wrench::fuzzing;

// The form of the screen target, with a protected field at the top-left cell
// (where the cursor stands at first) and an array of more occurrences than
// one position entry holds.
std::vector<FieldPlan> Fields() {
    std::vector<FieldPlan> fields = ScreenFields();
    fields.push_back(fixture::Field("LOCKED", 'A', 'L', 5, 1, 1, flag::kProtected));
    FieldPlan rows = fixture::Field("ROWS", 'E', 'L', 6, 0, 0);
    rows.occurrences = {{21, 1},  {21, 10}, {21, 19}, {21, 28}, {21, 37},
                        {21, 46}, {21, 55}, {21, 64}, {21, 73}, {22, 1}};
    fields.push_back(rows);
    return fields;
}

// What a command may name: a field and an occurrence, an index the runtime
// must refuse (an array's 0 or one past its end), an index a plain field does
// not have, or an unknown name.
struct Target {
    int field;  // -1: an unknown name
    int index;
    bool valid;
};

struct Fixture {
    std::vector<FieldPlan> fields = Fields();
    std::vector<Target> targets;
    fixture::FixtureDirectory directory{"WRENCH-FUZZ-FIELDS"};

    Fixture() {
        for (int f = 0; f < static_cast<int>(fields.size()); ++f) {
            const FieldPlan& plan = fields[static_cast<std::size_t>(f)];
            if (!plan.isArray()) {
                targets.push_back({f, 0, true});
                continue;
            }
            for (int index = 0; index <= plan.occurrenceCount() + 1; ++index)
                targets.push_back({f, index, index >= 1 && index <= plan.occurrenceCount()});
        }
        targets.push_back({0, 2, false});
        targets.push_back({-1, 0, false});
        directory.write("FIELDS.AID", fixture::BuildForm(fields));
    }
};

Fixture* g_fixture = nullptr;

const FieldPlan& PlanOf(int field) {
    return g_fixture->fields[static_cast<std::size_t>(field)];
}

std::string ReferenceOf(const Target& target) {
    if (target.field < 0) return "NOSUCH";
    return Reference(PlanOf(target.field), target.index);
}

std::string Padded(const char* name) {
    std::string padded(name);
    padded.resize(runtime::kFieldNameLength, ' ');
    return padded;
}

std::string TwoDigits(int n) {
    return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// The end keys of the "EXIT" table that accept the value (every one but the
// abandoning and the interrupting ones), and Enter, which always does.
bool Accepting(std::string_view name) {
    for (std::string_view key : {"FK0", "RET", "TAB", "BAT", "UPA", "DNA", "FK2", "FK3", "PGU"}) {
        if (name == key) return true;
    }
    return false;
}

bool Interrupting(std::string_view name) {
    return name == "ESC" || name == "PGD" || name == "FK1" || name == "NUL";
}

class Steps {
  public:
    Steps(Session& session) : session_(session) {
        // A "*" help text protects its field as the form is loaded.
        for (const FieldPlan& f : g_fixture->fields) {
            selected_.push_back(session.enabled(f));
            protected_.push_back((session.flags(f) & flag::kProtected) != 0);
        }
    }

    void run(std::uint8_t operation) {
        switch (operation % 10) {
            case 0:
            case 1:
                input();
                break;
            case 2:
                current();
                break;
            case 3:
                coordinates();
                break;
            case 4:
                variableAtCursor();
                break;
            case 5:
                select();
                break;
            case 6:
                screen();
                break;
            case 7:
                session_.send((take() & 1) != 0 ? "VERT" : "VERT,N");
                break;
            case 8: {
                const Target& target = pick();
                const std::string reply = session_.send("FIRST," + ReferenceOf(target));
                if (target.valid) Require(reply == "00");
                break;
            }
            default:
                Require(session_.send("XVAR") == "001\r");
                break;
        }
        checkCells();
    }

  private:
    std::uint8_t take() { return session_.keyboard.takeOption(); }
    const Target& pick() { return g_fixture->targets[take() % g_fixture->targets.size()]; }

    void input() {
        const Target& target = pick();
        const std::uint8_t option = take();
        const bool returnCode = (option & 1) != 0;
        const bool timed = returnCode && (option & 2) != 0;
        std::string request = "INPU," + ReferenceOf(target);
        if (returnCode) request += timed ? ",RC+" : ",RC";
        // Without the return-code argument only Enter ends an input, and only
        // with a value that passes: such an input may rightly never end.
        session_.keyboard.allowCutOff(!returnCode);
        const std::string reply = session_.send(request);
        session_.keyboard.allowCutOff(false);
        if (!target.valid) return;
        const FieldPlan& f = PlanOf(target.field);
        if (!returnCode) {
            Require(reply.size() >= 3 && reply[0] == '0' && reply.back() == '\r');
            CheckField(session_, f, target.index);
            return;
        }
        Require(reply.size() >= 6 && reply[0] == '1' && reply[5] == '\r');
        const std::string_view end = std::string_view(reply).substr(2, 3);
        Require(Accepting(end) || Interrupting(end));
        if (Accepting(end)) CheckField(session_, f, target.index);
    }

    void current() {
        const std::string reply = session_.send("CURR");
        Require(reply.size() == 2 + runtime::kFieldNameLength + 1 + 2 + 1);
        Require(reply.compare(0, 2, "0C") == 0);
        const std::string name = reply.substr(2, runtime::kFieldNameLength);
        const std::string index = reply.substr(3 + runtime::kFieldNameLength, 2);
        if (!screenRan_) {
            Require(name == std::string(runtime::kFieldNameLength, ' ') && index == "00");
            return;
        }
        Require(fieldStoodIn(name, index));
    }

    // The name and index "CURR" gave are those of a field that "screen" could
    // stop in when it ran: a selected one.
    bool fieldStoodIn(const std::string& name, const std::string& index) const {
        for (std::size_t f = 0; f < g_fixture->fields.size(); ++f) {
            const FieldPlan& plan = g_fixture->fields[f];
            if (Padded(plan.name) != name) continue;
            const int n = (index[0] - '0') * 10 + (index[1] - '0');
            const bool indexFits = plan.isArray() ? n >= 1 && n <= plan.occurrenceCount() : n == 0;
            return indexFits && selectedAtScreen_[f];
        }
        return false;
    }

    void coordinates() {
        const Target& target = pick();
        const std::string reply = session_.send("COOR," + ReferenceOf(target));
        if (target.field < 0) {
            Require(reply == "00");
            return;
        }
        const FieldPlan& f = PlanOf(target.field);
        if (f.isArray() && !target.valid) {
            Require(reply == "00");
            return;
        }
        // A plain field's index does not change the answer.
        const int cell = f.firstCell(f.isArray() ? target.index : 0);
        const int row = cell / fixture::kFormWidth + 1;
        const int column = cell % fixture::kFormWidth + 1;
        Require(reply == "00" + TwoDigits(row) + "," + TwoDigits(column) + "\r");
    }

    void variableAtCursor() {
        // The cursor where the program left it: on a field's first cell, one
        // cell into it, or on an occurrence.
        const std::uint8_t option = take();
        const Target& target = pick();
        int cell = 0;
        if (target.field >= 0) {
            const FieldPlan& f = PlanOf(target.field);
            const int index = f.isArray() ? std::clamp(target.index, 1, f.occurrenceCount()) : 0;
            cell = f.firstCell(index) + ((option & 1) != 0 ? 1 : 0);
        }
        session_.console.setCursorPosition(
            {cell / fixture::kFormWidth, cell % fixture::kFormWidth});
        // After a timed-out input the next command keeps the cursor it had
        // when that input began.
        const bool cursorRead = !session_.runtime.input().lastInputTimedOut;
        const std::string reply = session_.send("VARI");
        if (cursorRead) Require(reply == "00" + expectedAt(cell));
    }

    std::string expectedAt(int cell) const {
        for (const FieldPlan& f : g_fixture->fields) {
            for (int index = f.isArray() ? 1 : 0; index <= (f.isArray() ? f.occurrenceCount() : 0);
                 ++index) {
                if (f.firstCell(index) == cell)
                    return Padded(f.name) + " [" + std::string(1, f.type) + "]\r";
            }
        }
        return "\r";
    }

    void select() {
        const std::uint8_t option = take();
        static constexpr char kSigns[] = {'+', '-', 'x'};
        const char sign = kSigns[option % 3];
        std::string request = std::string("SELE,") + sign + ",";
        std::vector<int> named;
        if ((option & 0x04) != 0) {
            request += "*";
            for (int f = 0; f < static_cast<int>(g_fixture->fields.size()); ++f) named.push_back(f);
        } else {
            const int count = 1 + (option >> 3) % 3;
            for (int i = 0; i < count; ++i) {
                const Target& target = pick();
                if (i > 0) request += ",";
                request += target.field < 0 ? "NOSUCH" : PlanOf(target.field).name;
                named.push_back(target.field);
            }
        }
        session_.send(request);
        if (sign != 'x') {
            for (int f : named) {
                if (f < 0) break;  // the command stops at an unknown name
                // "+" leaves a protected field as it is (the loader enables
                // every field, protected or not).
                const auto at = static_cast<std::size_t>(f);
                if (sign == '-') selected_[at] = false;
                if (sign == '+' && !protected_[at]) selected_[at] = true;
            }
        }
        for (std::size_t f = 0; f < g_fixture->fields.size(); ++f) {
            if (session_.enabled(g_fixture->fields[f]) == selected_[f]) continue;
            std::fprintf(stderr, "after %s: %s is %sselected\n", request.c_str(),
                         g_fixture->fields[f].name, selected_[f] ? "not " : "");
            Require(false);
        }
    }

    void screen() {
        static constexpr std::string_view kScreens[] = {"SCREEN,*", "SCREEN,RC", "SCREEN,+",
                                                        "SCREEN,RC+"};
        const std::string reply = session_.send(kScreens[take() % std::size(kScreens)]);
        bool any = false;
        for (bool s : selected_) any = any || s;
        if (!any) {
            Require(reply == "10");
            return;
        }
        Require(reply.size() == 6 && reply.compare(0, 2, "10") == 0 && reply[5] == '\r');
        const std::string_view end = std::string_view(reply).substr(2, 3);
        Require(ScreenEnd(end));
        screenRan_ = true;
        selectedAtScreen_ = selected_;
        if (end == "FK0" || end == "DER") CheckEveryField(session_, g_fixture->fields);
    }

    void checkCells() const {
        for (const FieldPlan& f : g_fixture->fields) {
            for (int index = f.isArray() ? 1 : 0; index <= (f.isArray() ? f.occurrenceCount() : 0);
                 ++index) {
                for (char c : session_.cells(f, index)) Require(CellAllowed(f, c));
            }
        }
    }

    Session& session_;
    std::vector<bool> selected_;
    std::vector<bool> protected_;
    std::vector<bool> selectedAtScreen_;
    bool screenRan_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Fixture fixture;
    g_fixture = &fixture;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    Session session(data + 1, size - 1, (data[0] & 1) != 0);
    session.keyboard.endWithEnter(true);
    Require(fixture::UseForm(session.runtime, g_fixture->directory, "FIELDS.AID"));
    Require(session.send(std::string(kExitTable)) == "00");
    Steps steps(session);
    try {
        while (!session.keyboard.exhausted()) steps.run(session.keyboard.takeOption());
    } catch (const InputCutOff&) {
        // An input that could not end; the session is dropped as it stands.
    }
    return 0;
}
