// SPDX-License-Identifier: Apache-2.0
// The command lines the application hands to the system, carried out on the
// headless console in a directory of their own.
#include "platform/shell/command_shell.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/installation.h"
#include "tests/support/runtime_harness.h"
#include "tests/unit/form_test_support.h"

namespace wrench {
namespace {

namespace fs = std::filesystem;
using testing::WriteFile;

// Keeps each job in memory and counts the flushes, which the shell never makes.
class RecordingPrinter final : public platform::Printer {
  public:
    using Printer::write;
    // Appends by size, so zero bytes in a job are kept.
    void write(const char* bytes, std::size_t size) override { job.append(bytes, size); }
    bool flush(std::string&) override {
        ++flushes;
        return true;
    }

    std::string job;
    int flushes = 0;
};

// Keys from a keys file; each wait notes what the top and bottom rows showed meanwhile.
class WatchedKeys final : public platform::Keyboard {
  public:
    // A script that runs out throws, so a wait too many ends the test instead of blocking it. The
    // lambda captures nothing, which lets it pass as a plain function.
    explicit WatchedKeys(const platform::Console& console) : console_(console) {
        keys_.onExhausted([](void*) { throw testing::KeysRanOut(); }, nullptr);
    }
    void load(const char* text) {
        std::string error;
        // Leaves only this helper when the script is bad; the calling test is marked failed but
        // goes on.
        ASSERT_TRUE(keys_.load(text, error)) << error;
    }
    // The rows are noted before the key is handed over, so they show what the user would see while
    // the wait lasts. One entry is added for each call, which makes the size of the lists a count
    // of the reads.
    platform::RawKey readKey() override {
        tops.push_back(Trimmed(testing::RowText(console_, 0)));
        waits.push_back(Trimmed(testing::RowText(console_, platform::kScreenRows - 1)));
        return keys_.readKey();
    }
    bool keyAvailable() override { return keys_.keyAvailable(); }
    std::size_t remaining() const { return keys_.remaining(); }

    std::vector<std::string> tops;
    std::vector<std::string> waits;  // the bottom row

  private:
    static std::string Trimmed(std::string text) {
        // On an all-blank text the search gives npos, and npos + 1 wraps to 0, so the whole text
        // is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    const platform::Console& console_;
    platform::ScriptedKeyboard keys_;
};

class CountingBreaks final : public platform::BreakHandler {
  public:
    void onBreak() override { ++breaks; }
    int breaks = 0;
};

// A shell on the headless console, working in a fresh current directory.
struct ShellBench {
    // Starts each bench from a blank screen with the cursor at the top left, so the first thing
    // printed lands on row 0. The call is possible here because all members are built before the
    // constructor body runs.
    ShellBench() { shell.clearScreen(); }

    // The characters of row r, trailing blanks dropped.
    std::string row(int r) const {
        std::string text = testing::RowText(console, r);
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    void fill(std::uint8_t character) {
        platform::ScreenCell cells[platform::kMaxCells];
        // The attribute differs from that of a cleared screen, so both halves of a cell show
        // whether it was cleared.
        for (platform::ScreenCell& cell : cells) cell = {character, 0x1F};
        console.copyScreenIn(cells);
    }

    // The order of these members matters. The directory comes first, so it is current before
    // anything else is built and is put back only after the rest is gone. The console comes before
    // the keys and the teletype that refer to it, and the shell comes last because it uses nearly
    // all of them.
    testing::TemporaryDirectory folder;
    platform::HeadlessConsole console;
    WatchedKeys keys{console};
    platform::Interrupts interrupts;
    platform::Teletype teletype{console, keys, interrupts};
    RecordingPrinter printer;
    platform::CommandShell shell{console, keys, teletype, printer};
};

std::string Lines(int count, const char* end = "\r\n") {
    std::string text;
    for (int n = 1; n <= count; ++n) text += "line " + std::to_string(n) + end;
    return text;
}

TEST(CommandShell, ClearScreenBlanksEveryCellWithAttribute07AndHomesTheCursor) {
    ShellBench bench;
    // Screen and cursor are both moved away from the cleared state first; otherwise a clearScreen
    // that does nothing would pass.
    bench.fill('#');
    bench.console.setCursorPosition({12, 40});
    bench.shell.clearScreen();
    for (int cell = 0; cell < platform::kMaxCells; ++cell) {
        // Stops at the first wrong cell instead of reporting every cell of the screen.
        ASSERT_EQ(bench.console.cells()[cell], (platform::ScreenCell{0x20, 0x07})) << cell;
    }
    EXPECT_EQ(bench.console.cursorPosition().row, 0);
    EXPECT_EQ(bench.console.cursorPosition().column, 0);
}

TEST(CommandShell, ThePagerWaitsAfterEachFullScreenPageOnlyWhileMoreFollows) {
    struct Case {
        const char* what;
        std::string content;
        int keys;     // "-- More --" waits
        int lastRow;  // where the file's last line stands at the end
        const char* lastLine;
    };
    const std::string wide(100, 'w');  // two screen rows
    // A page is 24 rows, with the bottom row left for the prompt. 48 lines are two pages with one
    // wait between them, and 49 need a second wait; 500 lines fill 20 pages with 20 lines left
    // over, hence 20 waits. Rows count, not lines: 22 lines and one of 100 characters already make
    // 24. A last line with its end stands on row 23 with the cursor below it, while "tail" has no
    // end and stays on row 24.
    for (const Case& c : {
             Case{"exactly one page", Lines(24), 0, 23, "line 24"},
             Case{"one line over a page", Lines(25), 1, 23, "line 25"},
             Case{"two full pages", Lines(48), 1, 23, "line 48"},
             Case{"two pages and a line", Lines(49), 2, 23, "line 49"},
             Case{"lone line feeds end lines too", Lines(25, "\n"), 1, 23, "line 25"},
             Case{"a wrapped line fills two rows", Lines(22) + wide + "\r\nend\r\n", 1, 23, "end"},
             Case{"a file longer than one read", Lines(500), 20, 23, "line 500"},
             Case{"the last line without its end", Lines(24) + "tail", 1, 24, "tail"},
             Case{"an empty file", "", 0, 0, ""},
         }) {
        ShellBench bench;
        WriteFile("report.rep", c.content);
        const std::string keys(c.keys + 1, 'k');  // one to spare: a wait too many shows as a miss
        bench.keys.load(keys.c_str());
        bench.shell.page("report.rep");
        // Compares the number of waits and the prompt shown at each of them in one step.
        EXPECT_EQ(bench.keys.waits, std::vector<std::string>(c.keys, "-- More --")) << c.what;
        EXPECT_EQ(bench.row(c.lastRow), c.lastLine) << c.what;
        // The unended "tail" stands on the bottom row itself, so only the other cases can expect
        // it blank.
        if (c.lastRow < 24) {
            EXPECT_EQ(bench.row(24), "") << c.what;  // the prompt is gone
        }
    }
}

TEST(CommandShell, ThePagerShowsAWholePageBeforeItsPromptAndNamesAMissingFile) {
    ShellBench bench;
    WriteFile("open.rep", Lines(30));
    bench.keys.load("{ESP}");
    bench.shell.page("open.rep");
    EXPECT_EQ(bench.keys.tops, std::vector<std::string>{"line 1"});
    EXPECT_EQ(bench.keys.waits, std::vector<std::string>{"-- More --"});
    // Lines 7..30 stand on rows 0..23 at the end: the six before them were scrolled off.
    EXPECT_EQ(bench.row(0), "line 7");
    EXPECT_EQ(bench.row(17), "line 24");

    ShellBench missing;
    // Both messages go to the same screen, one row after the other, which shows that each ends its
    // own line.
    missing.shell.page("nosuch.rep");
    EXPECT_EQ(missing.row(0), "File not found - nosuch.rep");
    fs::create_directory("folder.rep");  // only regular files are shown
    missing.shell.page("folder.rep");
    EXPECT_EQ(missing.row(1), "File not found - folder.rep");
    EXPECT_TRUE(missing.keys.waits.empty());
}

// A report's tabs line its columns up at every eighth column, as a console
// shows them, and a tab near the end of a row goes on to the next row.
TEST(CommandShell, ThePagerShowsTabsAsBlanksToTheNextEighthColumn) {
    ShellBench bench;
    // "10001" ends at column 5 and its tab goes to 8; the O moves on to 16. The date fills 16 to
    // 23, so its tab starts on a stop already and goes a full eight columns, to 32. After 78
    // letters the next stop is 80, which is column 0 of the next row.
    WriteFile("open.rep", "10001\tO\t01/05/27\tAnn\r\n" + std::string(78, 'x') + "\tZ\r\n");
    bench.shell.page("open.rep");
    EXPECT_EQ(bench.row(0), "10001   O       01/05/27        Ann");
    EXPECT_EQ(bench.row(1), std::string(78, 'x'));
    EXPECT_EQ(bench.row(2), "Z");
}

// "-- More --" only goes on: PgUp, the key that could suggest going back,
// shows the next page as any other key does.
TEST(CommandShell, ThePagerGoesOnAPageWhateverKeyAnswersItsPrompt) {
    for (const char* key : {"{PGU}", "{PGD}", "{ESC}", "x"}) {
        // A new bench for each key, so the waits of one case are not added to those of the next.
        ShellBench bench;
        // 30 lines are one page and six lines more, so exactly one key is asked for.
        WriteFile("open.rep", Lines(30));
        bench.keys.load(key);
        bench.shell.page("open.rep");
        EXPECT_EQ(bench.keys.waits, std::vector<std::string>{"-- More --"}) << key;
        EXPECT_EQ(bench.row(23), "line 30") << key;
        EXPECT_EQ(bench.keys.remaining(), 0u) << key;
    }
}

// The read-me that start-up pages fits one page, so the pager asks no key of
// it, and names no key that no screen takes: no screen goes back a page.
TEST(CommandShell, TheReadmeFitsOnePageAndPromisesNoPageBackKey) {
    // The bench has to exist before the installation is made, because "." must mean its temporary
    // directory by then.
    ShellBench bench;
    std::string error;
    ASSERT_TRUE(app::MakeInstallation(".", false, error)) << error;
    bench.keys.load("k");  // one to spare: a wait shows as a miss
    bench.shell.page("readme.txt");
    EXPECT_TRUE(bench.keys.waits.empty());
    // rfind from position 0 can match only at the start, so this tests for a prefix; the version
    // of the text after it does not matter.
    EXPECT_EQ(bench.row(0).rfind("wrench - ", 0), 0u) << bench.row(0);
    for (int r = 0; r < platform::kScreenRows; ++r) {
        EXPECT_EQ(bench.row(r).find("PgUp"), std::string::npos)
            << "row " << r << ": " << bench.row(r);
    }
}

TEST(CommandShell, PauseShowsItsPromptTakesOneKeyAndEndsTheLine) {
    ShellBench bench;
    // Two keys are loaded so that one must be left over: pause may not read ahead.
    bench.keys.load("ab");
    bench.shell.pause();
    EXPECT_EQ(bench.keys.waits.size(), 1u);
    EXPECT_EQ(bench.keys.remaining(), 1u);
    EXPECT_EQ(bench.row(0), "Press any key to continue . . .");
    EXPECT_EQ(bench.console.cursorPosition().row, 1);
    EXPECT_EQ(bench.console.cursorPosition().column, 0);
}

TEST(CommandShell, BreakDuringAKeyWaitGoesToTheInterruptServicesAndTheWaitGoesOn) {
    ShellBench bench;
    CountingBreaks handler;
    // Set before the first wait, because the breaks are counted only while this handler is in
    // place.
    bench.interrupts.setBreakHandler(&handler);
    WriteFile("open.rep", Lines(25));
    // Five keys in all. The pause takes a break and the x, leaving three; the 25 lines then need
    // one wait, which takes two breaks and the y. That makes 1 + 2 = 3 breaks, and none of them
    // answers a prompt.
    bench.keys.load("{BRK}x{BRK}{BRK}y");
    bench.shell.pause();
    EXPECT_EQ(handler.breaks, 1);
    EXPECT_EQ(bench.keys.remaining(), 3u);
    bench.shell.page("open.rep");
    EXPECT_EQ(handler.breaks, 3);
    EXPECT_EQ(bench.keys.remaining(), 0u);
    EXPECT_EQ(bench.row(23), "line 25");
}

TEST(CommandShell, CopyToPrinterWritesTheFileUnchangedAndLeavesTheFlushToTheCaller) {
    ShellBench bench;
    // The length is given because the text holds a zero byte, where a plain literal would end. A
    // lone line feed, 0x1A and 0xFF are there to catch a copy that converts line ends or stops
    // early. Doubling the text then takes it to three chunks or more, so the copy has to go on
    // after its first read.
    std::string bytes("A\r\nB\0C\n\x1A\xFF\f", 10);
    while (bytes.size() < 3 * platform::CommandShell::kChunkSize) bytes += bytes;
    WriteFile("open.rep", bytes);
    bench.shell.copyToPrinter("open.rep");
    EXPECT_EQ(bench.printer.job, bytes);
    EXPECT_EQ(bench.printer.flushes, 0);
    EXPECT_EQ(bench.row(0), "");

    // Emptied so that the next check sees only what the missing file sends, which must be nothing.
    bench.printer.job.clear();
    bench.shell.copyToPrinter("nosuch.rep");
    EXPECT_EQ(bench.printer.job, "");
    EXPECT_EQ(bench.row(0), "File not found - nosuch.rep");
}

TEST(CommandShell, DeleteRemovesRegularFilesOfTheExtensionInAnyCaseAndNothingElse) {
    ShellBench bench;
    // The last three only look alike: one has another extension at its end, one has no dot, and
    // one is a name that begins with the dot and has nothing before it.
    for (const char* name : {"a.rep", "B.REP", "c.Rep", "d.inv", "e.rep.txt", "rep", ".rep"}) {
        WriteFile(name, "x");
    }
    // A directory and a link both carry the right extension, so only their type can keep them. The
    // link points to a file that stays, which means it would not vanish from view by losing its
    // target.
    fs::create_directory("folder.rep");
    fs::create_symlink("d.inv", "link.rep");
    bench.shell.deleteByExtension("rep");
    for (const char* gone : {"a.rep", "B.REP", "c.Rep"}) EXPECT_FALSE(fs::exists(gone)) << gone;
    for (const char* kept : {"d.inv", "e.rep.txt", "rep", ".rep", "folder.rep", "link.rep"}) {
        // Asks about the name itself; a plain exists would follow link.rep and answer for d.inv.
        EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;
    }
    EXPECT_EQ(bench.row(0), "");

    // What is left with this extension is a directory, a link and the bare ".rep", and none of
    // them counts as a match.
    bench.shell.deleteByExtension("REP");
    EXPECT_EQ(bench.row(0), "File not found");
}

TEST(CommandShell, NamesOutsideTheCurrentDirectoryAreRefusedAndNothingIsTouched) {
    ShellBench bench;
    WriteFile("secret.rep", "secret\r\n");
    fs::create_directory("inner");
    fs::current_path("inner");  // the bench's directory puts the old one back
    // Worked out after the change of directory, so the parent is the bench's own folder and the
    // path names a file that really exists. The refusal can then come only from the form of the
    // name.
    const std::string outside = (fs::current_path().parent_path() / "secret.rep").string();
    struct Case {
        std::string line;
        std::string shown;
    };
    // Covers a relative path, an absolute path, the two directory names and a slash inside the
    // extension, for each command that takes a name.
    for (const Case& c : {
             Case{"type ../secret.rep|more", "Invalid file name - ../secret.rep"},
             Case{"type ../secret.rep > prn", "Invalid file name - ../secret.rep"},
             Case{"type " + outside + "|more", "Invalid file name - " + outside},
             Case{"type .|more", "Invalid file name - ."},
             Case{"type ..|more", "Invalid file name - .."},
             Case{"del *./rep", "Invalid file name - *./rep"},
         }) {
        // Brings the next message back to row 0; the blank row 1 then proves that nothing else was
        // printed, such as the file's text.
        bench.shell.clearScreen();
        bench.shell.run(c.line.c_str());
        EXPECT_EQ(bench.row(0), c.shown) << c.line;
        EXPECT_EQ(bench.row(1), "") << c.line;
    }
    // One bench runs all the cases, so these two checks at the end hold for every line above.
    EXPECT_EQ(bench.printer.job, "");
    EXPECT_TRUE(fs::exists("../secret.rep"));
}

TEST(CommandShell, RunCarriesOutExactlyTheKnownFormsAndRefusesEveryOtherLine) {
    // Each line may have exactly one of these effects.
    enum class Effect { Cleared, Paused, Paged, Printed, Deleted, Refused };
    struct Case {
        const char* line;
        Effect effect;
    };
    // Blanks, tabs and letter case may vary, but a missing pipe, another target or an extra word
    // makes the line unknown. "cls & del *.rep" joins two known commands and must do neither.
    for (const Case& c : {
             Case{"cls", Effect::Cleared},
             Case{"  CLS ", Effect::Cleared},
             Case{"pause", Effect::Paused},
             Case{"type open.rep|more", Effect::Paged},
             Case{"type  open.rep | more", Effect::Paged},
             Case{"TYPE open.rep|MORE", Effect::Paged},
             Case{"type open.rep > prn", Effect::Printed},
             Case{"type open.rep>prn", Effect::Printed},
             Case{"del *.rep", Effect::Deleted},
             Case{"del\t*.REP", Effect::Deleted},
             Case{"", Effect::Refused},
             Case{"dir", Effect::Refused},
             Case{"cls now", Effect::Refused},
             Case{"clsx", Effect::Refused},
             Case{"type open.rep", Effect::Refused},
             Case{"typeopen.rep|more", Effect::Refused},
             Case{"type open.rep|less", Effect::Refused},
             Case{"type open.rep >> prn", Effect::Refused},
             Case{"type open.rep > lpt1", Effect::Refused},
             Case{"type a b|more", Effect::Refused},
             Case{"del open.rep", Effect::Refused},
             Case{"del *rep", Effect::Refused},
             Case{"del *.rep *.inv", Effect::Refused},
             Case{"cls & del *.rep", Effect::Refused},
         }) {
        // Everything an effect could touch is set up anew for each line: a one-line report, a mark
        // in the last cell of the screen and a single key.
        ShellBench bench;
        WriteFile("open.rep", "report\r\n");
        const platform::ScreenCell mark{'#', 0x1F};  // only "cls" takes it away
        bench.console.writeCells(platform::kMaxCells - 1, 1, &mark);
        bench.keys.load("k");
        bench.shell.run(c.line);

        // The mark stands in the bottom row and one line of output does not scroll it away, so a
        // blank row means that the screen was cleared.
        const bool cleared = bench.row(24).empty();
        const bool paused = bench.row(0) == "Press any key to continue . . .";
        const bool paged = bench.row(0) == "report";
        const bool printed = bench.printer.job == "report\r\n";
        const bool deleted = !fs::exists("open.rep");
        const bool refused = bench.row(0) == "Bad command or file name";
        // All six observations are compared for each line, not only the expected one, so a command
        // that does its work and something else besides fails as well.
        EXPECT_EQ(cleared, c.effect == Effect::Cleared) << c.line;
        EXPECT_EQ(paused, c.effect == Effect::Paused) << c.line;
        EXPECT_EQ(paged, c.effect == Effect::Paged) << c.line;
        EXPECT_EQ(printed, c.effect == Effect::Printed) << c.line;
        EXPECT_EQ(deleted, c.effect == Effect::Deleted) << c.line;
        EXPECT_EQ(refused, c.effect == Effect::Refused) << c.line;
        // Only pause may take the key; the one-line report fits a page, so the pager asks for
        // none.
        EXPECT_EQ(bench.keys.remaining(), c.effect == Effect::Paused ? 0u : 1u) << c.line;
    }
}

}  // namespace
}  // namespace wrench
