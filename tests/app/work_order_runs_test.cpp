// SPDX-License-Identifier: Apache-2.0
// The work-order flows, the job sheet and the service-call reports as a shop
// meets them: a headless wrench on a fresh demo installation, typed into from
// a keys file, printing into a file. What it leaves (wo.dat, the reports,
// the printed bytes) is compared byte for byte with what the test builds
// from the record layout and the printouts' lists of writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/printout_pdf.h"
#include "tests/support/program_runs.h"

namespace {

namespace fs = std::filesystem;

// The record layout of wo.dat: the widths of the twenty fields in order.
enum Field {
    NAME,
    CLASS,
    DATE,
    ADDR,
    PHONE,
    CITY,
    MAKE,
    MODEL,
    TECH,
    DESC1,
    DESC2,
    DESC3,
    DESC4,
    ACT1,
    ACT2,
    ACT3,
    SOL1,
    SOL2,
    SOL3,
    SOL4,
    kFields
};
constexpr int kWidths[kFields] = {30, 1,  8,  30, 16, 45, 22, 12, 8,  44,
                                  63, 63, 63, 52, 63, 63, 53, 63, 63, 63};
constexpr std::size_t kStride = 843;
constexpr std::size_t kContent = 830;

// The company file: name, address, city, state, zip, phone.
constexpr int kCompanyWidths[6] = {40, 40, 25, 2, 5, 20};

// The start-up: a key for the read-me's pause, one for the banner's, F10 on
// the company form.
const std::string kStart = "xx{FK0}";

// The day the runs date their new records, and that day as a record keeps it.
constexpr const char* kToday = "01/05/2027";
constexpr const char* kTodayInRecord = "01/05/27";

using Fields = std::vector<std::string>;

std::string Padded(const std::string& text, int width) {
    return text + std::string(static_cast<std::size_t>(width) - text.size(), ' ');
}

Fields BlankFields() {
    Fields fields;
    for (int width : kWidths) fields.push_back(std::string(static_cast<std::size_t>(width), ' '));
    return fields;
}

// A new work order as it comes: blank but for today's date.
Fields NewFields() {
    Fields fields = BlankFields();
    fields[DATE] = kTodayInRecord;
    return fields;
}

std::string Record(const Fields& fields, int number) {
    std::string record;
    for (const std::string& field : fields) record += field;
    char text[8];
    std::snprintf(text, sizeof text, "%5d", number);
    return record + text;
}

std::size_t PositionOf(int number) {
    return static_cast<std::size_t>(number - 10000) * kStride;
}

// The file after a record is written at its place; bytes between the old end
// and the record are zero, as the file system supplies them.
std::string Placed(std::string file, int number, const std::string& record) {
    const std::size_t at = PositionOf(number);
    if (file.size() < at + record.size()) file.resize(at + record.size(), '\0');
    file.replace(at, record.size(), record);
    return file;
}

Fields FieldsOf(const std::string& file, int number) {
    Fields fields;
    std::size_t at = PositionOf(number);
    for (int width : kWidths) {
        fields.push_back(file.substr(at, static_cast<std::size_t>(width)));
        at += static_cast<std::size_t>(width);
    }
    return fields;
}

Fields CompanyOf(const std::string& file) {
    Fields fields;
    std::size_t at = 0;
    for (int width : kCompanyWidths) {
        fields.push_back(file.substr(at, static_cast<std::size_t>(width)));
        at += static_cast<std::size_t>(width);
    }
    return fields;
}

// The job sheet as its list of writes makes it.
std::string JobSheet(const Fields& f, int number, const Fields& company) {
    const std::string rule(78, '_');
    const std::string underline = "\r" + rule;
    std::string s;
    s += "\n\t\t\t\t    WORK ORDER                     " + std::to_string(number) + f[TECH];
    s += "\r\t\t\t\t    __________\n\n";
    s += "\n    " + company[0] + "\n\n";
    s += "    " + company[1] + "\n\n";
    s += "    " + company[2] + " " + company[3] + " " + company[4];
    s += "\r\t\t\t\t\t\t\t" + company[5];
    s += "\r\n" + rule;
    s += "\nName: " + f[NAME] + "\r\t\t\t\t\t\t|Date: " + f[DATE];
    s += "\n\t\t\t\t\t\t|";
    s += "\nAddress: " + f[ADDR] + "\r\t\t\t\t\t\t|Make: " + f[MAKE];
    s += "\n\t\t\t\t\t\t|";
    s += "\nCity, State, Zip: " + f[CITY] + "\r\t\t\t\t\t\t|Model: " + f[MODEL];
    s += underline;
    s += "\nService Requested:\n  " + f[DESC1];
    for (Field line : {DESC2, DESC3, DESC4}) s += "\n\n " + f[line];
    s += underline;
    s += "\nDiagnosis:\n " + f[ACT1] + underline;
    s += "\n\n " + f[ACT2] + underline;
    s += "\n\n " + f[ACT3] + underline;
    s += "\nSolution To Problem:\n " + f[SOL1] + underline;
    for (Field line : {SOL2, SOL3, SOL4}) s += "\n\n " + f[line] + underline;
    s += "\nMaterial Used: \n" + underline;
    for (int i = 0; i < 4; ++i) s += "\n\n" + rule;
    s += "\nBeginning Time:\r\t\t\t|Ending Time:\r\t\t\t\t\t\t|Date of Completion:";
    s += "\n\r\t\t\t|\r\t\t\t\t\t\t|" + underline;
    s += "\nCustomer Signature: \r\t\t\t\t\t|Authorized Signature:";
    s += "\n\r\t\t\t\t\t|" + underline;
    return s + "\f";
}

using wrench::testing::ReadAll;
using wrench::testing::Spawn;
using wrench::testing::WriteAll;

// A demo installation of its own, and runs of wrench in it.
class ShopRun : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/wrench-runs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        shop_ = root_ / "shop";
        ASSERT_EQ(Spawn({WRENCH_PROGRAM, "init", shop_.string(), "--demo"}), 0);
        before_ = file("wo.dat");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs wrench headless with these keys; its exit status.
    int run(const std::string& keys) {
        WriteAll(root_ / "keys", keys);
        fs::remove(root_ / "screen");
        return Spawn({WRENCH_PROGRAM, shop_.string(), "--headless", "--today", kToday, "--keys",
                      (root_ / "keys").string(), "--screen-out", (root_ / "screen").string(),
                      "--printer", (root_ / "printed").string()});
    }

    std::string file(const char* name) const { return ReadAll(shop_ / name); }
    // The record files a flow could write, as they stand.
    std::string recordFiles() const {
        return file("wo.dat") + "|" + file("inv.dat") + "|" + file("40000.dat");
    }
    void setFile(const char* name, const std::string& bytes) const {
        WriteAll(shop_ / name, bytes);
    }
    std::string screen() const { return ReadAll(root_ / "screen"); }
    // The screen's 25th row, where problems are shown.
    std::string messageRow() const {
        std::istringstream lines(screen());
        std::string line;
        for (int row = 0; row < 25; ++row) std::getline(lines, line);
        return line;
    }
    bool printedAnything() const { return fs::exists(root_ / "printed"); }
    std::string printed() const { return ReadAll(root_ / "printed"); }
    Fields company() const { return CompanyOf(file("co_info.dat")); }

    fs::path root_, shop_;
    std::string before_;  // wo.dat as the installation made it
};

TEST_F(ShopRun, ANewWorkOrderTakesItsPlaceInWoDatOnlyWhenSaved) {
    // Not saved: the number stays free. Then one typed and saved, then one
    // left with Esc and saved all blank, which uses up the next number.
    ASSERT_EQ(
        run(kStart + "11{ESC}n{RET}" +
            "11Ann Lee{TAB}555-1234{TAB}1 Main St{BAT}{BAT}{BAT}O{BAT}010227{FK0}y{RET}n{RET}" +
            "11{ESC}y{RET}n{RET}5"),
        0)
        << screen();
    Fields typed = BlankFields();
    typed[NAME] = Padded("Ann Lee", 30);
    typed[PHONE] = Padded("555-1234", 16);
    typed[ADDR] = Padded("1 Main St", 30);
    typed[CLASS] = "O";
    typed[DATE] = "01/02/27";
    ASSERT_EQ(before_.size(), 4 * kStride + kContent) << "four demo orders after the base";
    const std::string expected =
        Placed(Placed(before_, 10005, Record(typed, 10005)), 10006, Record(NewFields(), 10006));
    EXPECT_EQ(file("wo.dat"), expected);
    EXPECT_EQ(file("wo.dat").size(), 6 * kStride + kContent);
    EXPECT_FALSE(printedAnything());
    EXPECT_EQ(Spawn({WRENCH_PROGRAM, "check", shop_.string()}), 0) << "what was saved checks clean";
}

// A new work order is dated the day of the run: the one --today gives, or
// the clock's; a day that does not exist is refused before the program runs.
TEST_F(ShopRun, ANewWorkOrderIsDatedTheDayOfTheRun) {
    WriteAll(root_ / "keys", kStart + "11{FK0}y{RET}n{RET}5");
    const auto newDate = [&](std::vector<std::string> options) {
        std::vector<std::string> words = {WRENCH_PROGRAM, shop_.string(), "--headless", "--keys",
                                          (root_ / "keys").string()};
        words.insert(words.end(), options.begin(), options.end());
        EXPECT_EQ(Spawn(words), 0);
        const Fields fields = FieldsOf(file("wo.dat"), 10005);
        setFile("wo.dat", before_);
        return fields[DATE];
    };
    EXPECT_EQ(newDate({"--today", "12/31/2026"}), "12/31/26");
    const auto clock = [] {
        const std::time_t now = std::time(nullptr);
        char text[9];
        std::strftime(text, sizeof text, "%m/%d/%y", std::localtime(&now));
        return std::string(text);
    };
    const std::string before = clock();
    const std::string dated = newDate({});
    EXPECT_TRUE(dated == before || dated == clock()) << dated;
    for (const char* bad : {"02/30/2027", "1/5/2027", "01/05/27"})
        EXPECT_EQ(Spawn({WRENCH_PROGRAM, shop_.string(), "--today", bad, "--headless", "--keys",
                         (root_ / "keys").string()}),
                  2)
            << bad;
    EXPECT_EQ(file("wo.dat"), before_);
}

// F2 on a look-up opens the search window: what is typed is sought, the
// pick is the record looked up, Esc closes the window; nothing is written.
TEST_F(ShopRun, TheSearchWindowOfEveryLookUpFindsPicksAndCloses) {
    struct Step {
        const char* keys;  // after the start-up, up to where the run stops
        std::vector<const char*> shown;
        const char* absent = nullptr;
    };
    const Step steps[] = {
        {"31{FK2}", {"Search the work orders", "Enter search  Esc close"}},
        {"31{FK2}a{RET}",
         {"4 found, newest first; page 1 of 1", "\xE2\x96\xBA 10004  12/01/26  C  Elaine Park",
          "  10003  12/20/26     Corner Cafe", "Enter look up  \xE2\x86\x91\xE2\x86\x93 choose",
          "F2 new search  Esc close"}},
        // Down moves the highlight; past the last match it stays there.
        {"31{FK2}a{RET}{DNA}{DNA}{DNA}{DNA}{DNA}", {"\xE2\x96\xBA 10001  11/02/26  C"}},
        {"31{FK2}a{RET}{DNA}{RET}", {"WRENCH  \xC2\xB7  Work order", "Corner Cafe"}, "Search the"},
        {"31{FK2}zzz{RET}", {"No work orders hold \"zzz\"", "Enter search  Esc close"}},
        {"31{FK2}{ESC}", {"Find a work order", "F10 accept  F2 search  Esc cancel"}, "Search the"},
        {"31{FK2}a{RET}{ESC}", {"Find a work order"}, "Search the"},
        {"31{FK2}a{RET}{FK2}", {"Enter search  Esc close", "4 found"}},
        {"31{FK2}a{RET}{ESC}{ESC}", {"Main menu"}},
        {"23{FK2}park{RET}{RET}", {"Elaine Park", "60002"}, "Search the"},
        {"33{FK2}hudson{RET}", {"Search the service invoices", "60002  12/05/26  O  Elaine Park"}},
        {"32{FK2}cv-2291{RET}",
         {"Search the stand-alone invoices", "40001  12/10/26  O  Cedar Valley Property Mgmt"}},
        {"22{FK2}park{RET}", {"No stand-alone invoices hold \"park\""}},
    };
    const std::string before = recordFiles();
    for (const Step& step : steps) {
        ASSERT_EQ(run(kStart + step.keys), 3) << step.keys << "\n" << screen();
        for (const char* text : step.shown)
            EXPECT_NE(screen().find(text), std::string::npos) << step.keys << ": " << text << "\n"
                                                              << screen();
        if (step.absent != nullptr) {
            EXPECT_EQ(screen().find(step.absent), std::string::npos) << step.keys << "\n"
                                                                     << screen();
        }
        EXPECT_EQ(recordFiles(), before) << step.keys;
    }
    EXPECT_FALSE(printedAnything());
}

// Twelve matches a page, newest first, and at most the newest 240 kept:
// PgDn and Down past a page's last match go on, PgUp and Up before its
// first go back, and the pick is the number shown.
TEST_F(ShopRun, TheSearchWindowPagesThroughManyMatches) {
    std::string orders = before_;
    for (int number = 10005; number <= 10034; ++number) {
        Fields fields = BlankFields();
        fields[NAME] = Padded("Test " + std::to_string(number), 30);
        fields[DATE] = "01/04/27";
        orders = Placed(orders, number, Record(fields, number));
    }
    setFile("wo.dat", orders);
    struct Step {
        const char* keys;
        const char* shown;
    };
    const Step steps[] = {
        {"31{FK2}test{RET}", "\xE2\x96\xBA 10034  01/04/27     Test 10034"},
        {"31{FK2}test{RET}", "30 found, newest first; page 1 of 3"},
        {"31{FK2}test{RET}{PGD}", "\xE2\x96\xBA 10022  01/04/27     Test 10022"},
        {"31{FK2}test{RET}{PGD}", "30 found, newest first; page 2 of 3"},
        {"31{FK2}test{RET}{PGD}{UPA}", "\xE2\x96\xBA 10023  01/04/27     Test 10023"},
        {"31{FK2}test{RET}{PGD}{PGD}{PGD}", "page 3 of 3"},
        {"31{FK2}test{RET}{END}{DNA}", "\xE2\x96\xBA 10022"},
        {"31{FK2}test{RET}{PGU}", "\xE2\x96\xBA 10034"},
    };
    for (const Step& step : steps) {
        ASSERT_EQ(run(kStart + step.keys), 3) << step.keys;
        EXPECT_NE(screen().find(step.shown), std::string::npos) << step.keys << "\n" << screen();
    }
    // Page 3 holds 10010 down to 10005; Down on its last stays, Enter picks it.
    std::string downs;
    for (int i = 0; i < 12; ++i) downs += "{DNA}";
    ASSERT_EQ(run(kStart + "31{FK2}test{RET}{PGD}{PGD}" + downs + "{RET}"), 3);
    EXPECT_NE(screen().find("Test 10005"), std::string::npos) << screen();

    for (int number = 10035; number <= 10304; ++number) {
        Fields fields = BlankFields();
        fields[NAME] = Padded("Test " + std::to_string(number), 30);
        orders = Placed(orders, number, Record(fields, number));
    }
    setFile("wo.dat", orders);
    ASSERT_EQ(run(kStart + "31{FK2}test{RET}"), 3);
    EXPECT_NE(screen().find("The newest 240 of 300 found; page 1 of 20"), std::string::npos)
        << screen();
}

TEST_F(ShopRun, EscOnEveryLookUpGoesBackToTheMenuAndNothingIsReadSavedOrPrinted) {
    struct LookUp {
        const char* before;  // a first pass through the flow, which leaves its number shown
        const char* again;   // the look-up once more, left with Esc
    };
    const LookUp lookUps[] = {
        {"", "31{ESC}"},
        {"", "21{ESC}"},
        {"3110002{FK0}{ESC}n{RET}", "31{ESC}"},
        {"2110002{FK0}{FK0}n{RET}", "21{ESC}"},
        {"3360001{FK0}{ESC}n{RET}", "33{ESC}"},
        {"2360001{FK0}{ESC}n{RET}", "23{ESC}"},
        {"3240001{FK0}{ESC}n{RET}", "32{ESC}"},
        {"2240001{FK0}{ESC}n{RET}", "22{ESC}"},
    };
    const std::string files = recordFiles();
    for (const LookUp& lookUp : lookUps) {
        const std::string keys = kStart + lookUp.before + lookUp.again;
        ASSERT_EQ(run(keys), 3) << keys;
        EXPECT_NE(screen().find("WRENCH  ·  Main menu"), std::string::npos) << keys << "\n"
                                                                            << screen();
        // What follows is a menu choice, not a key for a form.
        ASSERT_EQ(run(keys + "5"), 0) << keys << "\n" << screen();
        EXPECT_EQ(recordFiles(), files) << keys;
        EXPECT_FALSE(printedAnything()) << keys;
    }
}

TEST_F(ShopRun, ALookUpOfANumberWithNoRecordSaysSoOnRow25AndEndsTheFlow) {
    // wo.dat with a hole of NULs at 10005 and its last record 10006; inv.dat
    // with a hole of blanks at 60003, its last record 60004.
    std::string orders = before_;
    orders.resize(PositionOf(10005) + kContent, '\0');
    orders = Placed(orders, 10006, Record(FieldsOf(before_, 10001), 10006));
    setFile("wo.dat", orders);
    std::string invoices = file("inv.dat");
    const std::size_t serviceLength = invoices.size() / 3;  // base, 60001, 60002
    invoices += std::string(serviceLength, ' ') + invoices.substr(serviceLength, serviceLength);
    invoices.replace(invoices.size() - 7, 5, "60004");
    setFile("inv.dat", invoices);
    const std::string files = recordFiles();

    struct Missing {
        const char* keys;
        const char* message;
    };
    const Missing missing[] = {
        {"3110010", "Work order 10010 does not exist; the last is 10006"},
        {"2110010", "Work order 10010 does not exist; the last is 10006"},
        {"3110005", "Work order 10005 does not exist; the last is 10006"},
        {"2110005", "Work order 10005 does not exist; the last is 10006"},
        {"3360010", "Invoice 60010 does not exist; the last is 60004"},
        {"2360010", "Invoice 60010 does not exist; the last is 60004"},
        {"3360003", "Invoice 60003 does not exist; the last is 60004"},
        {"2360003", "Invoice 60003 does not exist; the last is 60004"},
        {"3240010", "Invoice 40010 does not exist; the last is 40002"},
        {"2240003", "Invoice 40003 does not exist; the last is 40002"},
    };
    for (const Missing& m : missing) {
        ASSERT_EQ(run(kStart + m.keys + "{FK0}"), 3) << m.keys;
        EXPECT_NE(messageRow().find(m.message), std::string::npos) << m.keys << "\n" << screen();
        // A key and the flow is over; the look-up shows the number used before.
        ASSERT_EQ(run(kStart + m.keys + "{FK0}{IDLE}x"), 3) << m.keys;
        EXPECT_NE(screen().find("WRENCH  ·  Main menu"), std::string::npos) << m.keys << "\n"
                                                                            << screen();
        ASSERT_EQ(run(kStart + m.keys + "{FK0}{IDLE}x5"), 0) << m.keys;
        EXPECT_EQ(recordFiles(), files) << m.keys;
        EXPECT_FALSE(printedAnything()) << m.keys;
    }
}

TEST_F(ShopRun, EscOnTheFormOfAnEditRewritesTheRecordAsItWas) {
    ASSERT_EQ(run(kStart + "3110002{FK0}{ESC}y{RET}y{RET}5"), 0) << screen();
    EXPECT_EQ(file("wo.dat"), before_);
    EXPECT_EQ(printed(), JobSheet(FieldsOf(before_, 10002), 10002, company()));
}

TEST_F(ShopRun, AnEditRewritesOnlyItsOwn830Bytes) {
    ASSERT_EQ(run(kStart + "3110003{FK0}Zed{CEN}{FK0}y{RET}n{RET}5"), 0) << screen();
    std::string expected = before_;
    expected.replace(PositionOf(10003), 30, Padded("Zed", 30));
    EXPECT_EQ(file("wo.dat"), expected);
}

TEST_F(ShopRun, AViewPrintsItsEditsAndWritesNothing) {
    ASSERT_EQ(run(kStart + "2110003{FK0}Zed{CEN}{FK0}y{RET}5"), 0) << screen();
    EXPECT_EQ(file("wo.dat"), before_);
    Fields edited = FieldsOf(before_, 10003);
    edited[NAME] = Padded("Zed", 30);
    EXPECT_EQ(printed(), JobSheet(edited, 10003, company()));
}

TEST_F(ShopRun, TheJobSheetIsItsListOfWritesUnderTheCompanyDetailsOfTheRun) {
    // The company name changed in the company form heads both sheets: a
    // filled work order viewed, then a new one left blank and saved.
    ASSERT_EQ(run("xxZed Repair{CEN}{FK0}" + std::string("2110001{FK0}{FK0}y{RET}") +
                  "11{ESC}y{RET}y{RET}5"),
              0)
        << screen();
    Fields heading = company();
    heading[0] = Padded("Zed Repair", 40);
    EXPECT_EQ(printed(), JobSheet(FieldsOf(before_, 10001), 10001, heading) +
                             JobSheet(NewFields(), 10005, heading));
}

TEST_F(ShopRun, TheJobSheetSpooledHasAOnePagePdfShowingEveryCharacterAndUnderline) {
    ::unsetenv("WRENCH_PRINTER");  // the installation's spool folder
    WriteAll(root_ / "keys", kStart + "2110001{FK0}{FK0}y{RET}5");
    ASSERT_EQ(Spawn({WRENCH_PROGRAM, shop_.string(), "--headless", "--today", kToday, "--keys",
                     (root_ / "keys").string(), "--screen-out", (root_ / "screen").string()}),
              0)
        << screen();
    const std::string prn = ReadAll(shop_ / "print" / "0001.prn");
    EXPECT_EQ(prn, JobSheet(FieldsOf(before_, 10001), 10001, company()));
    EXPECT_FALSE(fs::exists(shop_ / "print" / "0002.prn"));
    EXPECT_EQ(wrench::testing::LaidOutPages(prn).size(), 1U);
    wrench::testing::ExpectPdfShowsStream(prn, (shop_ / "print" / "0001.pdf").string());
}

TEST_F(ShopRun, NothingIsPrintedUnlessThePrintQuestionIsAnsweredYes) {
    ASSERT_EQ(run(kStart + "2110001{FK0}{FK0}n{RET}" + "2110001{FK0}{FK0}x{RET}" +
                  "2110001{FK0}{FK0}{RET}{RET}5"),
              0)
        << screen();
    EXPECT_FALSE(printedAnything());
}

// Reports of a file whose calls have every kind of CLASS; the base record
// is marked assigned, yet never listed.
TEST_F(ShopRun, TheCallReportsListEachCallUnderItsUpperCaseClassAndBuildAlike) {
    struct Call {
        const char* status;
        const char* name;
        const char* date;
        const char* tech;
    };
    const Call calls[] = {
        {"A", "Base", "01/01/20", "NOBODY"},   {" ", "Blank Status", "02/01/26", "DAVE"},
        {"O", "Open Status", "02/02/26", ""},  {"a", "Small A", "02/03/26", "LUIS"},
        {"A", "Assigned", "02/04/26", "LUIS"}, {"C", "Completed", "02/05/26", "DAVE"}};
    std::string orders;
    int number = 10000;
    for (const Call& call : calls) {
        Fields fields = BlankFields();
        fields[CLASS] = call.status;
        fields[NAME] = Padded(call.name, 30);
        fields[DATE] = call.date;
        fields[TECH] = Padded(call.tech, 8);
        orders = Placed(orders, number, Record(fields, number));
        ++number;
    }
    setFile("wo.dat", orders);
    setFile("old.rep", "left from before");
    setFile("NOTES.REP", "also");

    ASSERT_EQ(run(kStart + "414" + "414" + "5"), 0) << screen();

    const std::string columns =
        "Order  Status   Date               Tech         Customer Name\r\n"
        "-----  ------   ----               ----         -------------\r\n";
    EXPECT_EQ(file("assigned.rep"), "\r\n\t\t\tReport of Assigned Calls\r\n\r\n" + columns +
                                        "10004\tA\t02/04/26\tLUIS    \t" + Padded("Assigned", 30) +
                                        "\r\n");
    EXPECT_EQ(file("complete.rep"), "\r\n\t\t\tReport of Completed Calls\r\n\r\n" + columns +
                                        "10005\tC\t02/05/26\tDAVE    \t" + Padded("Completed", 30) +
                                        "\r\n");
    EXPECT_EQ(file("open.rep"),
              "\r\n\t\t\tReport of Open Calls\r\n\r\n"
              "Order  Status   Date            Customer Name\r\n"
              "-----  ------   ----            -------------\r\n"
              "10001\t \t02/01/26\t" +
                  Padded("Blank Status", 30) + "\r\n10002\tO\t02/02/26\t" +
                  Padded("Open Status", 30) + "\r\n10003\ta\t02/03/26\t" + Padded("Small A", 30) +
                  "\r\n");
    EXPECT_FALSE(fs::exists(shop_ / "old.rep"));
    EXPECT_FALSE(fs::exists(shop_ / "NOTES.REP"));
    EXPECT_EQ(file("wo.dat"), orders);
}

TEST_F(ShopRun, TheCallReportsLeaveOutHolesThatWereNeverWritten) {
    // 10002 a hole of NULs, 10003 one of blanks without its number: neither
    // is a call, though a NUL or a blank CLASS would file it as open.
    Fields open = BlankFields(), assigned = BlankFields();
    open[CLASS] = "O";
    open[NAME] = Padded("Open Status", 30);
    open[DATE] = "02/02/26";
    assigned[CLASS] = "A";
    assigned[NAME] = Padded("Assigned", 30);
    assigned[DATE] = "02/04/26";
    assigned[TECH] = Padded("LUIS", 8);
    std::string orders = Placed(before_.substr(0, kStride), 10001, Record(open, 10001));
    orders.resize(PositionOf(10003), '\0');
    orders += std::string(kStride, ' ');
    orders = Placed(orders, 10004, Record(assigned, 10004));
    setFile("wo.dat", orders);

    ASSERT_EQ(run(kStart + "414" + "5"), 0) << screen();

    const std::string heading =
        "Order  Status   Date               Tech         Customer Name\r\n"
        "-----  ------   ----               ----         -------------\r\n";
    EXPECT_EQ(file("open.rep"),
              "\r\n\t\t\tReport of Open Calls\r\n\r\n"
              "Order  Status   Date            Customer Name\r\n"
              "-----  ------   ----            -------------\r\n"
              "10001\tO\t02/02/26\t" +
                  Padded("Open Status", 30) + "\r\n");
    EXPECT_EQ(file("assigned.rep"), "\r\n\t\t\tReport of Assigned Calls\r\n\r\n" + heading +
                                        "10004\tA\t02/04/26\tLUIS    \t" + Padded("Assigned", 30) +
                                        "\r\n");
    EXPECT_EQ(file("complete.rep"), "\r\n\t\t\tReport of Completed Calls\r\n\r\n" + heading);
}

TEST_F(ShopRun, TheReportDisplayShowsOnTheScreenPrintsOrGoesBackToTheReports) {
    struct Answer {
        const char* keys;
        std::vector<const char*> screenHolds;
    };
    const Answer answers[] = {
        // Shown, and waiting for its key.
        {"411s{RET}", {"Report of Open Calls", "Press any key to continue"}},
        {"411S{RET}x", {"WRENCH  ·  Main menu"}},
        {"412p{RET}", {"WRENCH  ·  Main menu"}},
        {"411x{RET}", {"WRENCH  ·  Reports"}},
    };
    for (const Answer& answer : answers) {
        ASSERT_EQ(run(kStart + answer.keys), 3);
        for (const char* text : answer.screenHolds)
            EXPECT_NE(screen().find(text), std::string::npos) << answer.keys << "\n" << screen();
    }
    // Only P printed: the assigned calls, then a form feed.
    EXPECT_EQ(printed(), file("assigned.rep") + "\f");
}

TEST_F(ShopRun, ALookUpNumberOutsideTheLayoutIsRefusedOnRow25AndNothingIsReadOrWritten) {
    for (const char* typed : {"0", "9999"}) {
        for (const char* flow : {"21", "31"}) {
            ASSERT_EQ(run(kStart + flow + typed + "{FK0}"), 3);
            EXPECT_NE(
                messageRow().find(std::string(typed) +
                                  " is not a work-order number: they run from 10000 to 99999"),
                std::string::npos)
                << flow << " " << typed << "\n"
                << screen();
            // A key and the flow is over: the main menu again.
            ASSERT_EQ(run(kStart + flow + typed + "{FK0}{IDLE}x"), 3);
            EXPECT_NE(screen().find("WRENCH  ·  Main menu"), std::string::npos) << screen();
        }
    }
    // Esc on the first look-up ends the flow: no form, nothing to save.
    ASSERT_EQ(run(kStart + "31{ESC}{FK0}y{RET}"), 3);
    EXPECT_EQ(screen().find("was not saved"), std::string::npos) << screen();
    EXPECT_EQ(file("wo.dat"), before_);
    EXPECT_FALSE(printedAnything());
}

TEST_F(ShopRun, ANewWorkOrderIsRefusedWhenWoDatDoesNotEndInANumberOrIsFull) {
    struct Tail {
        const char* last5;
        const char* message;
    };
    const Tail tails[] = {
        {"1000x", "wo.dat does not end in a work-order number: nothing was written"},
        {" 9999", "wo.dat does not end in a work-order number: nothing was written"},
        {"99999", "The work-order file is full: 99999 is the last work-order number"},
    };
    for (const Tail& tail : tails) {
        std::string orders = before_;
        orders.replace(orders.size() - 5, 5, tail.last5);
        setFile("wo.dat", orders);
        ASSERT_EQ(run(kStart + "11"), 3);
        EXPECT_NE(messageRow().find(tail.message), std::string::npos) << tail.last5 << "\n"
                                                                      << screen();
        ASSERT_EQ(run(kStart + "11{IDLE}x5"), 0) << tail.last5 << "\n" << screen();
        EXPECT_EQ(file("wo.dat"), orders) << tail.last5;
    }
}

}  // namespace

namespace {

TEST_F(ShopRun, RowTwentyFiveSaysWhatTheFlowSavedWithoutWaitingForAKey) {
    struct Saved {
        const char* keys;
        const char* message;  // "" when nothing was saved
    };
    const Saved saves[] = {
        {"11Ann{FK0}y{RET}n{RET}", "Work order 10005 saved"},
        {"3110002{FK0}{FK0}y{RET}n{RET}", "Work order 10002 saved"},
        {"11{ESC}n{RET}", ""},
        {"12{PGD}{FK0}y{RET}n{RET}", "Invoice 40003 saved"},
        {"13{PGD}{FK0}y{RET}n{RET}", "Invoice 60003 saved"},
        {"13{PGD}{FK0}n{RET}", ""},
        {"11Bob{BAT}C{FK0}y{RET}y{RET}{PGD}{FK0}y{RET}n{RET}",
         "Work order 10005 saved; Invoice 60003 saved"},
    };
    for (const Saved& saved : saves) {
        ASSERT_EQ(run(kStart + saved.keys), 3) << saved.keys;
        EXPECT_NE(screen().find("WRENCH  ·  Main menu"), std::string::npos) << saved.keys;
        const std::string row = messageRow();
        if (saved.message[0] == '\0')
            EXPECT_EQ(row.find("saved"), std::string::npos) << saved.keys << "\n" << row;
        else
            EXPECT_NE(row.find(saved.message), std::string::npos) << saved.keys << "\n" << row;
        // The main menu takes the next key: nothing waits for the message.
        ASSERT_EQ(run(kStart + saved.keys + "5"), 0) << saved.keys << "\n" << screen();
        fs::remove_all(shop_);
        ASSERT_EQ(Spawn({WRENCH_PROGRAM, "init", shop_.string(), "--demo"}), 0);
    }
}

TEST_F(ShopRun, AWorkOrderAlreadyInvoicedNamesItsInvoiceAndMakesAnotherOnlyWhenAsked) {
    const std::string invoices = file("inv.dat");
    const std::string offer = "3110001{FK0}{FK0}y{RET}";
    ASSERT_EQ(run(kStart + offer), 3);
    EXPECT_NE(screen().find("Work order 10001 already has invoice 60001. Create another? (Y)es, "
                            "(N)o:"),
              std::string::npos)
        << screen();
    // No: the print question follows and inv.dat stays as it was.
    ASSERT_EQ(run(kStart + offer + "n{RET}n{RET}5"), 0) << screen();
    EXPECT_EQ(file("inv.dat"), invoices);
    // Yes: another invoice, 60003, made from it.
    ASSERT_EQ(run(kStart + offer + "y{RET}{PGD}{FK0}y{RET}n{RET}5"), 0) << screen();
    EXPECT_GT(file("inv.dat").size(), invoices.size());
    EXPECT_NE(messageRow().find("Invoice 60003 saved"), std::string::npos) << screen();
}

TEST_F(ShopRun, ANewServiceInvoiceNamingAStoredWorkOrderOffersToFillItFromIt) {
    // From the first field, BILLNAME, six fields back to WORKORD.
    const std::string toWorkOrder = "13{BAT}{BAT}{BAT}{BAT}{BAT}{BAT}";
    struct Named {
        const char* workOrder;
        const char* next;  // what follows the forms
    };
    const Named named[] = {
        {"10001", "Fill in the customer and the job from work order 10001? (Y)es, (N)o:"},
        {"10004", "Fill in the customer and the job from work order 10004? (Y)es, (N)o:"},
        {"10010", "Save this record? (Y)es, (N)o:"},
        {"0", "Save this record? (Y)es, (N)o:"},
    };
    for (const Named& n : named) {
        ASSERT_EQ(run(kStart + toWorkOrder + n.workOrder + "{PGD}{FK0}"), 3) << n.workOrder;
        EXPECT_NE(screen().find(n.next), std::string::npos) << n.workOrder << "\n" << screen();
    }
    // Yes: the forms again, filled from the work order; no: the save question.
    std::string name = FieldsOf(before_, 10001)[NAME];
    name.erase(name.find_last_not_of(' ') + 1);
    const std::string offered = kStart + toWorkOrder + "10001{PGD}{FK0}";
    ASSERT_EQ(run(offered + "y{RET}"), 3);
    EXPECT_NE(screen().find("Bill name   " + name), std::string::npos) << screen();
    ASSERT_EQ(run(offered + "n{RET}"), 3);
    EXPECT_NE(screen().find("Save this record? (Y)es, (N)o:"), std::string::npos) << screen();
    // Saved: one record more holds the work order's name.
    const auto timesNamed = [&] {
        const std::string invoices = file("inv.dat");
        int times = 0;
        for (std::size_t at = invoices.find(name); at != std::string::npos;
             at = invoices.find(name, at + 1))
            ++times;
        return times;
    };
    const int before = timesNamed();
    ASSERT_EQ(run(offered + "y{RET}{PGD}{FK0}y{RET}n{RET}5"), 0) << screen();
    EXPECT_GT(timesNamed(), before);
    EXPECT_NE(messageRow().find("Invoice 60003 saved"), std::string::npos) << screen();
}

TEST_F(ShopRun, APrintToTheSpoolFolderSaysOnRow25WhichPdfItBecame) {
    ::unsetenv("WRENCH_PRINTER");  // the installation's spool folder
    struct Print {
        const char* keys;
        const char* message;
    };
    const Print prints[] = {
        {"2110001{FK0}{FK0}y{RET}", "Printed: print/0001.pdf"},
        {"11Ann{FK0}y{RET}y{RET}", "Work order 10005 saved; Printed: print/0002.pdf"},
        {"13{PGD}{FK0}y{RET}y{RET}", "Invoice 60003 saved; Printed: print/0003.pdf"},
        {"2240001{FK0}{PGD}{FK0}y{RET}", "Printed: print/0004.pdf"},
    };
    for (const Print& print : prints) {
        WriteAll(root_ / "keys", kStart + print.keys);
        ASSERT_EQ(Spawn({WRENCH_PROGRAM, shop_.string(), "--headless", "--today", kToday, "--keys",
                         (root_ / "keys").string(), "--screen-out", (root_ / "screen").string()}),
                  3)
            << print.keys;
        EXPECT_NE(messageRow().find(print.message), std::string::npos) << print.keys << "\n"
                                                                       << screen();
    }
    EXPECT_TRUE(fs::exists(shop_ / "print" / "0004.pdf"));
}

// A printer file or command is named as the place the job went.
TEST_F(ShopRun, APrintToAPrinterFileOrCommandSaysOnRow25WhereItWent) {
    const std::string file = (root_ / "printed").string();
    const std::string command = "|/bin/cat";
    for (const std::string& destination : {file, command}) {
        WriteAll(root_ / "keys", kStart + std::string("2110001{FK0}{FK0}y{RET}"));
        ASSERT_EQ(Spawn({WRENCH_PROGRAM, shop_.string(), "--headless", "--today", kToday, "--keys",
                         (root_ / "keys").string(), "--screen-out", (root_ / "screen").string(),
                         "--printer", destination}),
                  3)
            << destination;
        EXPECT_NE(messageRow().find("Printed: " + destination), std::string::npos)
            << destination << "\n"
            << screen();
    }
    EXPECT_FALSE(fs::exists(shop_ / "print")) << "nothing went to the spool folder";
}

}  // namespace
