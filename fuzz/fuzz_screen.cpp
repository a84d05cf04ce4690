// SPDX-License-Identifier: Apache-2.0
// Random keys typed into "screen" on a form of every field type: required,
// auto-exit, upper-case, hidden and listed fields, an array, a field taken
// out of input by its help text, numbers with formats and limits. "screen"
// runs with the built-in keys, the "EXIT" table, boundary exits and the timed
// wait, in row and column order, again and again until the keys run out.
// Nothing may crash and nothing may hang: once the keys are used up the
// keyboard answers Esc (bound to "A" in every table), which must end the
// input at once. Whenever an input ends through the final validation ("FK0",
// or "DER" at the boundary), every field must pass its checks again:
// "recover" accepts it, a required field is not empty, a number converts
// within its format and limits, a date is a real date, and every cell holds
// only what the field's type lets the user type.
//
// Input: byte 0 chooses how keys arrive (typed ahead with pauses, or each
// after a pause); then rounds, each an option byte and the keys that round
// takes. A key byte below 1Fh is a named key, 1Fh a pause, the rest
// characters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/screen_fixture.h"

namespace {

using namespace wrench;
using namespace wrench::fuzzing;

struct Fixture {
    std::vector<FieldPlan> fields = ScreenFields();
    fixture::FixtureDirectory directory{"WRENCH-FUZZ-SCREEN"};
    Fixture() { directory.write("SCREEN.AID", fixture::BuildForm(fields)); }
};

Fixture* g_fixture = nullptr;

// One round: the option byte sets up the round and picks the way "screen"
// runs; the keys it reads are the round's.
void Round(Session& session, std::uint8_t option) {
    session.send((option & 0x04) != 0 ? "VERT" : "VERT,N");
    const FieldPlan& named = g_fixture->fields[(option >> 5) % g_fixture->fields.size()];
    std::string reference = named.name;
    if (named.isArray()) reference += ",1";
    switch ((option >> 3) & 0x03) {
        case 1:
            Require(session.send("FIRST") == "00");
            break;
        case 2:
            Require(session.send("FIRST," + reference) == "00");
            break;
        case 3:
            session.send("RECOVER," + reference);
            break;
        default:
            break;
    }
    static constexpr std::string_view kScreens[] = {"SCREEN,*", "SCREEN", "SCREEN,+", "SCREEN,RC+"};
    std::size_t variant = option & 0x03;
    // A timed wait over keys that never wait for it would run out at once, forever.
    if (variant == 3 && !session.keyboard.typedAhead()) variant = 1;
    const std::string reply = session.send(kScreens[variant]);
    Require(reply.size() == 6 && reply[0] == '1' && reply[1] == '0' && reply[5] == '\r');
    const std::string_view end = std::string_view(reply).substr(2, 3);
    Require(ScreenEnd(end));
    if (end == "FK0" || end == "DER") CheckEveryField(session, g_fixture->fields);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Fixture fixture;
    g_fixture = &fixture;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    Session session(data + 1, size - 1, (data[0] & 1) != 0);
    Require(fixture::UseForm(session.runtime, g_fixture->directory, "SCREEN.AID"));
    Require(session.send(std::string(kExitTable)) == "00");
    // Every round takes its option byte and at least one key or pause, but
    // the timed wait may end a round before its first key once.
    const std::size_t mostRounds = 2 * size + 2;
    for (std::size_t round = 0; !session.keyboard.exhausted(); ++round) {
        Require(round < mostRounds);
        Round(session, session.keyboard.takeOption());
    }
    return 0;
}
