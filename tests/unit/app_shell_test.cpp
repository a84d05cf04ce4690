// SPDX-License-Identifier: Apache-2.0
// The application's shell: the yes/no question, the company file and a new
// installation's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/common/company.h"
#include "app/common/question.h"
#include "app/invoices/invoice_layout.h"
#include "app/shell/application.h"
#include "app/shell/installation.h"
#include "app/tools/shop_tool.h"
#include "tests/support/app_harness.h"
#include "tests/unit/form_test_support.h"

namespace wrench {
namespace {

using testing::AppHarness;

struct QuestionCase {
    const char* keys;
    std::vector<bool> answers;  // one question asked per answer
};

TEST(YesNoQuestion, TakesTheFirstCharacterOfALineAndDiscardsTheNext) {
    const QuestionCase cases[] = {
        {"Y{RET}", {true}},
        {"y{RET}", {true}},
        {"N{RET}", {false}},
        {"x{RET}", {false}},
        // "yes": the y answers, the e is discarded, the s answers the next one.
        {"yes{RET}Y{RET}", {true, false, true}},
        // Enter alone is no; the second read takes a new line's first character.
        {"{RET}nx{RET}Y{RET}", {false, false, true}},
        // The end of the input is no, for every question after it too.
        {"\x04", {false, false}},
    };
    for (const QuestionCase& c : cases) {
        // A new harness for each case, so that no keys are left over from the one before.
        AppHarness h;
        h.keys(c.keys);
        // The questions of a case share one session, so unread keys carry on to the next. In
        // "yes{RET}Y{RET}" the second question takes s and drops the line end, which leaves Y for
        // the third. In "{RET}nx{RET}Y{RET}" the first takes the Enter and drops n, and the second
        // takes x.
        for (std::size_t i = 0; i < c.answers.size(); ++i)
            EXPECT_EQ(app::AskYesNo(h.session, app::kSaveQuestion), c.answers[i])
                << c.keys << " question " << i + 1;
    }
}

TEST(YesNoQuestion, ClearsTheScreenAndAsksOnTheEleventhRow) {
    AppHarness h;
    h.keys("y{RET}");
    const platform::ScreenCell mark{'X', 0x1E};
    // One mark at the left edge of each row, to show whether the question clears what was there.
    // Cells are numbered through the screen, 80 to a row, so row 10 starts at 800.
    for (int row = 0; row < 25; ++row) h.console.writeCells(row * 80, 1, &mark);
    app::AskYesNo(h.session, app::kPrintServiceInvoiceQuestion);
    // Rows count from 0, so 10 is the eleventh. The 36 characters are the question's 35 and the
    // key typed, echoed right behind it.
    EXPECT_EQ(h.rowText(10).substr(0, 36), std::string(app::kPrintServiceInvoiceQuestion) + "y");
    EXPECT_EQ(h.rowText(0), std::string(80, ' '));
}

struct CompanyCase {
    const char* name;
    std::string file;
    // Needs kCompanyFieldCount entries, as the test's loop indexes it by that count.
    std::vector<std::string> fields;
};

TEST(CompanyFile, FieldsAreReadByWidthOrUpToALineEnd) {
    // The fields are 40, 40, 25, 2, 5 and 20 characters wide, 132 together, with nothing between
    // them; the blanks fill each to its width.
    const std::string exact = std::string("Acme Repair") + std::string(29, ' ') + "1 Main St" +
                              std::string(31, ' ') + "Springfield" + std::string(14, ' ') + "IL" +
                              "62701" + "(217) 555-0100" + std::string(6, ' ');
    // In the second case IL fills its two characters before the line end is reached, so the next
    // field takes just that line end, the last one takes "62\n", and "555\n" stays unread. The
    // \r\n after "1 Main" arrives as \n alone.
    const CompanyCase cases[] = {
        {"exactly 132 characters",
         exact,
         {"Acme Repair" + std::string(29, ' '), "1 Main St" + std::string(31, ' '),
          "Springfield" + std::string(14, ' '), "IL", "62701", "(217) 555-0100      "}},
        {"fields ended by line ends keep them",
         "Acme\n1 Main\r\nTown\nIL\n62\n555\n",
         {"Acme\n", "1 Main\n", "Town\n", "IL", "\n", "62\n"}},
        {"a short file leaves the rest as it was", "Acme", {"Acme", "", "", "", "", ""}},
    };
    for (const CompanyCase& c : cases) {
        testing::TemporaryDirectory directory;
        testing::WriteFile("co_info.dat", c.file);
        // New for each case: the short file is expected to leave five fields as they were, which
        // here means empty.
        app::CompanyInfo company;
        ASSERT_TRUE(app::ReadCompanyFile("co_info.dat", company)) << c.name;
        for (int i = 0; i < app::kCompanyFieldCount; ++i)
            EXPECT_EQ(company.fields[i].view(), c.fields[i]) << c.name << " field " << i;
    }
    app::CompanyInfo none;
    // A file that is not there is a failure; one that ends early still counts as read, as the
    // third case shows.
    EXPECT_FALSE(app::ReadCompanyFile("/nonexistent/co_info.dat", none));
}

struct NumberCase {
    app::NumberFormat format;
    std::int32_t value;
    const char* text;  // nullptr: refused
};

TEST(InvoiceNumbers, AreWrittenWithTheirFormatAndLineEndOrRefusedWhenTooWide) {
    // The sign takes one of the places: -9999 fills the five of Int5, while -10000 needs six and
    // is refused. ZeroInt2 pads with 0 where Int2 pads with a space.
    const NumberCase cases[] = {
        {app::NumberFormat::Int5, 0, "    0\r\n"},
        {app::NumberFormat::Int5, 99999, "99999\r\n"},
        {app::NumberFormat::Int5, 100000, nullptr},
        {app::NumberFormat::Int5, -9999, "-9999\r\n"},
        {app::NumberFormat::Int5, -10000, nullptr},
        {app::NumberFormat::Long6, 123456, "123456\r\n"},
        {app::NumberFormat::Long4, 10000, nullptr},
        {app::NumberFormat::Int4, 825, " 825\r\n"},
        {app::NumberFormat::Int2, 5, " 5\r\n"},
        {app::NumberFormat::ZeroInt2, 5, "05\r\n"},
        {app::NumberFormat::ZeroInt2, 100, nullptr},
        {app::NumberFormat::Long5, 60012, "60012\r\n"},
    };
    for (const NumberCase& c : cases) {
        char out[16] = {};
        // The width returned counts the line end, so it is 7 for an Int5; 0 stands for a refusal.
        const int width = app::FormatNumber(c.format, c.value, out);
        if (c.text == nullptr) {
            EXPECT_EQ(width, 0) << c.value;
        } else {
            EXPECT_EQ(std::string(out, static_cast<std::size_t>(width)), c.text) << c.value;
        }
    }
}

std::string FileText(const std::filesystem::path& path) {
    const testing::Bytes bytes = testing::ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

// The base record of an invoice file: every text field blank, every number
// 0 at its full width, the record number last.
std::string BaseInvoiceRecord(const app::InvoiceLayout& layout) {
    std::string record;
    for (const app::TextFieldLayout& field : layout.text) record += std::string(field.width, ' ');
    // The last number is left to the return below, since it holds the record number and not 0. The
    // test i + 1 < size also ends at once for an empty list, where size - 1 would wrap round.
    for (std::size_t i = 0; i + 1 < layout.numbers.size(); ++i) {
        const int width = app::FieldWidth(layout.numbers[i].format);
        const bool zeroFill = layout.numbers[i].format == app::NumberFormat::ZeroInt2;
        // FieldWidth counts the line end: an Int5 is 7 wide, so four blanks go ahead of "0\r\n",
        // and a ZeroInt2 is 4 wide, which gives "00\r\n".
        record += std::string(width - 3, zeroFill ? '0' : ' ') + "0\r\n";
    }
    // No padding here: this holds as long as the base number fills its field by itself.
    return record + std::to_string(layout.base) + "\r\n";
}

TEST(Installation, HoldsEachFileWithItsBaseRecordAndNeverOverwrites) {
    testing::TemporaryDirectory directory;
    std::string error;
    ASSERT_TRUE(app::MakeInstallation("shop", false, error)) << error;

    // The base work order stops right after its number, 830 characters in, with no line end.
    EXPECT_EQ(FileText("shop/wo.dat"), std::string(825, ' ') + "10000");
    const std::string service = FileText("shop/inv.dat");
    // BaseInvoiceRecord takes its widths from the application's own layout, so a wrong width there
    // would be in the expected text too. The literal sizes and offsets here check the layout
    // independently.
    EXPECT_EQ(service.size(), 1353U);
    EXPECT_EQ(service, BaseInvoiceRecord(app::kServiceInvoiceLayout));
    EXPECT_EQ(service.substr(1170, 7), "    0\r\n") << "WORKORD";
    EXPECT_EQ(service.substr(1328, 6), "   0\r\n") << "TAX";
    const std::string standalone = FileText("shop/40000.dat");
    EXPECT_EQ(standalone.size(), 1293U);
    EXPECT_EQ(standalone, BaseInvoiceRecord(app::kStandaloneInvoiceLayout));
    EXPECT_EQ(standalone.substr(1202, 4), "00\r\n") << "4UPC1";
    EXPECT_EQ(FileText("shop/co_info.dat").size(), 132U);
    EXPECT_GT(FileText("shop/GRAPHICS.LBR").size(), 0U);
    EXPECT_FALSE(FileText("shop/readme.txt").empty());
    const app::InstallationCheck made = app::CheckInstallation("shop");
    EXPECT_TRUE(made.ok()) << made.text;

    // A second init, and one into a folder that already holds a data file,
    // write nothing at all.
    testing::WriteFile("shop/co_info.dat", std::string("mine"));
    EXPECT_FALSE(app::MakeInstallation("shop", false, error));
    EXPECT_NE(error.find("already exists"), std::string::npos) << error;
    // The text put there just before is still in place; a rewritten company file would be back to
    // 132 characters.
    EXPECT_EQ(FileText("shop/co_info.dat"), "mine");
    std::filesystem::create_directory("other");
    testing::WriteFile("other/wo.dat", std::string("keep"));
    // Demo records are asked for this time; one data file already there is enough for a refusal.
    EXPECT_FALSE(app::MakeInstallation("other", true, error));
    EXPECT_EQ(FileText("other/wo.dat"), "keep");
    // The refusal has to come before the first file is written, not halfway through.
    EXPECT_FALSE(std::filesystem::exists("other/inv.dat"));
    const app::InstallationCheck other = app::CheckInstallation("other");
    EXPECT_FALSE(other.ok());
    // GRAPHICS.LBR and co_info.dat are absent from this folder too, yet the text does not name
    // them: the check's answer lists missing record files.
    EXPECT_EQ(other.text, "other is not an installation (inv.dat, 40000.dat missing)");
}

TEST(Installation, DemoRecordsFollowTheBaseRecordsAtTheirPositions) {
    testing::TemporaryDirectory directory;
    std::string error;
    ASSERT_TRUE(app::MakeInstallation("demo", true, error)) << error;
    const std::string orders = FileText("demo/wo.dat");
    // Orders lie 843 bytes apart and the last one ends after its number, at 830. Three demo orders
    // would make 3 * 843 + 830 = 3359 bytes.
    ASSERT_EQ(orders.size() % 843, 830U);
    // The division drops the short last record and so gives the number of demo orders, the base
    // record being number 0. Hence n <= count below: with 3, the numbers checked are 10000 to
    // 10003.
    const std::size_t count = orders.size() / 843;
    EXPECT_GE(count, 3U);
    for (std::size_t n = 0; n <= count; ++n)
        EXPECT_EQ(orders.substr(n * 843 + 825, 5), std::to_string(10000 + n));
    for (const app::InvoiceLayout* layout :
         {&app::kServiceInvoiceLayout, &app::kStandaloneInvoiceLayout}) {
        const std::string file = FileText(std::string("demo/") + layout->fileName);
        const std::size_t length = static_cast<std::size_t>(layout->recordLength);
        // Invoice records, unlike the orders, are whole to the last one, so the file divides
        // evenly.
        ASSERT_EQ(file.size() % length, 0U) << layout->fileName;
        // A record's last 7 bytes are its five-digit number and the line end; record n holds base
        // + n, starting with the base record at n = 0.
        for (std::size_t n = 0; n < file.size() / length; ++n)
            EXPECT_EQ(file.substr(n * length + length - 7, 7),
                      std::to_string(layout->base + static_cast<int>(n)) + "\r\n");
    }
}

}  // namespace
}  // namespace wrench

namespace wrench {
namespace {

// The company step on the program's own company form.
struct CompanyStep : ::testing::Test {
    // Declared ahead of the harness so that it is made first and goes last: members are destroyed
    // in reverse order.
    testing::TemporaryDirectory directory;
    testing::AppHarness h;

    void SetUp() override {
        // The library has to be in place before the LIBRARY command below names it.
        std::filesystem::copy_file(std::string(WRENCH_BUILT_FORMS_DIR) + "/GRAPHICS.LBR",
                                   "GRAPHICS.LBR");
        h.send("LIBRARY,GRAPHICS.LBR");
    }
    std::string nameAfter(const char* keys) {
        h.keys(keys);
        app::RunCompanyStep(h.session);
        // Returned as a copy, so the name from one run can be compared with that of the next,
        // which works on the same session.
        return std::string(h.session.company()[app::kCompanyName]);
    }
};

TEST_F(CompanyStep, EscTakesTheValuesShownAsF10Does) {
    testing::WriteFile("co_info.dat", std::string("Acme Repair") + std::string(121, ' '));
    // Esc puts back only the field being typed in; what the form shows is taken.
    const std::string byF10 = nameAfter("Zed{TAB}{FK0}");
    // Tab has ended the typing in the name, so Esc has just the next field, still untouched, to
    // put back.
    const std::string byEsc = nameAfter("Zed{TAB}{ESC}");
    // Zed replaces the first three letters of "Acme Repair" and leaves the e, hence Zede; the
    // value keeps the field's 40 characters.
    EXPECT_EQ(byF10, "Zede Repair" + std::string(29, ' '));
    EXPECT_EQ(byEsc, byF10);
    EXPECT_EQ(std::string(h.session.company()[app::kCompanyState]), "  ");
}

TEST_F(CompanyStep, AFileThatCannotBeReadOpensTheFormBlankAndSaysSo) {
    h.keys("{IDLE}xShop{FK0}");  // the key acknowledges the message
    app::RunCompanyStep(h.session);
    // The x went to the message; had the form taken it, the name would begin with "xSho".
    EXPECT_EQ(std::string(h.session.company()[app::kCompanyName]).substr(0, 4), "Shop");
    // Blanks at the full width of 25, where a CompanyInfo that was not filled holds empty fields.
    EXPECT_EQ(std::string(h.session.company()[app::kCompanyCity]), std::string(25, ' '));
}

}  // namespace
}  // namespace wrench

namespace wrench {
namespace {

// A main menu form with an item more than the program lists: choosing it
// ends the program as "end" does.
TEST(MenuTree, AChoiceTheMenuDoesNotListEndsTheProgram) {
    testing::TemporaryDirectory directory;
    // The form goes in under the main menu's file name, with choice 6 added after End.
    testing::WriteFile("VELMAINW.AID",
                       testing::Compile("form 1 size 20x6\npicture\n"
                                        "¦1 New ¦\n¦2 View¦\n¦3 Edit¦\n¦4 Rep ¦\n¦5 End ¦\n"
                                        "¦6 More¦\nend picture\n"));
    testing::AppHarness h;
    app::Application application(h.session);
    h.keys("6");
    application.runMenus();  // returns: the keys would have run out otherwise
    // The reply holds the 6, so the form took the choice and it was the menu loop that ended on
    // it.
    EXPECT_EQ(h.session.reply().MenuChoice, 6);
}

}  // namespace
}  // namespace wrench
