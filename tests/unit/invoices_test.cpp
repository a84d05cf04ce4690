// SPDX-License-Identifier: Apache-2.0
// The invoices in process: the records as their files hold them, the file
// module's refusals, the look-ups and forms on the program's own screens,
// the invoice offer and the reports' edges.
#include "app/invoices/invoices.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/common/session.h"
#include "app/invoices/invoice_amounts.h"
#include "app/invoices/invoice_file.h"
#include "app/invoices/invoice_forms.h"
#include "app/invoices/invoice_reports.h"
#include "app/shell/installation.h"
#include "tests/support/app_harness.h"
#include "tests/unit/form_test_support.h"

namespace wrench {
namespace {

using app::InvoiceRecord;
using app::kServiceInvoiceLayout;
using app::kStandaloneInvoiceLayout;
namespace service = app::service;
namespace standalone = app::standalone;

// The bytes are taken over unchanged, with CRs and NULs, so that a position in the string is a
// position in the file and records can be cut out with substr.
std::string FileText(const std::filesystem::path& path) {
    const testing::Bytes bytes = testing::ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

// The string's length comes from the layout and not from a terminator: 1353 bytes for inv.dat,
// 1293 for 40000.dat. A value too wide for its field makes the formatting fail, and the EXPECT
// reports it.
std::string Bytes(const InvoiceRecord& record) {
    char out[app::kLongestInvoiceRecord];
    EXPECT_TRUE(app::FormatRecordBytes(record, out));
    return {out, static_cast<std::size_t>(record.layout().recordLength)};
}

// The bytes may be fewer than a whole record; fields they do not reach keep the state of a new
// record, blank text and zero numbers.
InvoiceRecord Parsed(const app::InvoiceLayout& layout, const std::string& bytes) {
    InvoiceRecord record(layout);
    app::ParseInvoiceRecord(bytes.data(), bytes.size(), record);
    return record;
}

// A text longer than the width is cut, as resize works both ways.
std::string Padded(std::string text, int width) {
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
}

// ---- the records ---------------------------------------------------------------

TEST(InvoiceRecord, EveryFieldReadsBackAsItWasWrittenAtItsOffset) {
    for (const app::InvoiceLayout* layout : {&kServiceInvoiceLayout, &kStandaloneInvoiceLayout}) {
        InvoiceRecord record(*layout);
        // Letter and index together make the texts differ from field to field, B1 against B27 for
        // instance, so a field read from another one's offset is noticed.
        for (int i = 0; i < record.textCount(); ++i)
            record.setPadded(i,
                             std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i));
        // Odd fields get a negative single digit, since the minus binds before the %: field 13
        // gets -13 % 10 = -3. Sign and digit then fit even the two columns of a cents field.
        for (int i = 0; i < record.valueCount(); ++i) record.setValue(i, i % 2 == 0 ? i : -i % 10);
        record.number = layout->base + 7;
        const std::string bytes = Bytes(record);
        const InvoiceRecord back = Parsed(*layout, bytes);
        for (int i = 0; i < record.textCount(); ++i)
            EXPECT_EQ(back.text(i).view(), record.text(i).view()) << layout->text[i].name;
        for (int i = 0; i < record.valueCount(); ++i)
            EXPECT_EQ(back.value(i), record.value(i)) << layout->numbers[i].name;
        // A record closes with its own number, five digits and CR LF, which makes the seven bytes
        // the next number is later read from.
        EXPECT_EQ(bytes.substr(bytes.size() - 7), std::to_string(layout->base + 7) + "\r\n");
    }
    // Cents: a blank before a single digit in inv.dat, a zero in 40000.dat.
    InvoiceRecord serviceInvoice(kServiceInvoiceLayout),
        standaloneInvoice(kStandaloneInvoiceLayout);
    // The offsets follow from the widths, each with two bytes for CR LF: 1170 bytes of text,
    // WORKORD 5 + 2, QTY1 5 + 2 and UNITPR1D 6 + 2 put UNITPR1C at 1192.
    serviceInvoice.setValue(service::Cents(1), 5);
    serviceInvoice.setValue(service::WorkOrd, 45000);
    serviceInvoice.setValue(service::Tax, 825);
    standaloneInvoice.setValue(standalone::Cents(1), 5);
    EXPECT_EQ(Bytes(serviceInvoice).substr(1192, 4), " 5\r\n");
    EXPECT_EQ(Bytes(serviceInvoice).substr(1170, 7), "45000\r\n");
    EXPECT_EQ(Bytes(serviceInvoice).substr(1328, 6), " 825\r\n");
    EXPECT_EQ(Bytes(standaloneInvoice).substr(1202, 4), "05\r\n");
}

// One run of bytes with the first five numbers expected from it, in the order the record holds
// them.
struct StreamCase {
    const char* name;
    std::string bytes;                  // from the first numeric field of inv.dat (WORKORD) on
    std::vector<std::int32_t> numbers;  // WORKORD, QTY1, UNITPR1D, UNITPR1C, QTY2
};

TEST(InvoiceRecord, NumbersAreReadAsATextStreamReadsThem) {
    // All text fields are blank and hold no line end, so they use up exactly 1170 bytes and the
    // bytes of the case start at WORKORD.
    const std::string text(1170, ' ');
    // A read skips blanks and line ends, then takes at most the width of its field: from 123456
    // WORKORD takes 12345, QTY1 the 6 left over, and the 2 meant for QTY1 lands in UNITPR1D. A
    // letter is a failure that lasts, so the 3 after the x is not read. In a 16-bit field 40000
    // turns into 40000 - 65536 = -25536.
    const StreamCase cases[] = {
        {"well formed", "  123\r\n    2\r\n    12\r\n50\r\n    3\r\n", {123, 2, 12, 50, 3}},
        {"a number wider than its field is split", "123456\r\n    2\r\n", {12345, 6, 2, 0, 0}},
        {"a letter stops every number after it", "    1\r\n    x\r\n    3\r\n", {1, 0, 0, 0, 0}},
        {"a sign alone is taken and the next read goes on", "    -\r\n   7\r\n", {0, 7, 0, 0, 0}},
        {"line ends and blanks between numbers are skipped",
         "\r\n\r\n 4\n5 6 7 8",
         {4, 5, 6, 7, 8}},
        {"a 16-bit field keeps the low 16 bits", "    1\r\n40000\r\n", {1, -25536, 0, 0, 0}},
        {"the bytes end: the rest stays 0", "   42", {42, 0, 0, 0, 0}},
    };
    for (const StreamCase& c : cases) {
        const InvoiceRecord record = Parsed(kServiceInvoiceLayout, text + c.bytes);
        const int fields[] = {service::WorkOrd, service::Qty(1), service::Dollars(1),
                              service::Cents(1), service::Qty(2)};
        for (std::size_t i = 0; i < std::size(fields); ++i)
            EXPECT_EQ(record.value(fields[i]), c.numbers[i]) << c.name << ", number " << i;
    }
}

TEST(InvoiceRecord, ALineEndEndsATextFieldAndStaysInItsValue) {
    // BILLNAME takes "Ann" and the line end; BILLADDR starts after it.
    const InvoiceRecord record = Parsed(kServiceInvoiceLayout, "Ann\r\n12 Elm");
    // The value is four characters long, not padded to 26: the CR LF pair is held as one \n, and
    // the next field begins right behind it.
    EXPECT_EQ(record.text(service::BillName).view(), "Ann\n");
    EXPECT_EQ(record.text(service::BillAddr).view(), "12 Elm");
    // Fields the bytes never reach stay blank, at their width.
    EXPECT_EQ(record.text(service::BillCity).view(), std::string(38, ' '));
    // Written back, the line end is the one byte it is held as: the record
    // keeps its length and every field its place.
    InvoiceRecord again = record;
    again.number = 60001;
    const std::string bytes = Bytes(again);
    // In the file the field is filled up to its 26 columns again, so BILLADDR stays at offset 26
    // although the value holds a line end.
    EXPECT_EQ(bytes.substr(0, 26), "Ann\n" + std::string(22, ' '));
    EXPECT_EQ(bytes.size(), 1353U);
    // A CR LF straddling the end of a field is its last character.
    const InvoiceRecord edge = Parsed(kServiceInvoiceLayout, std::string(25, 'x') + "\r\nB");
    // The pair counts as one character towards the width of 26, so this field uses up 27 bytes and
    // the B is the first character of BILLADDR.
    EXPECT_EQ(edge.text(service::BillName).view(), std::string(25, 'x') + "\n");
    EXPECT_EQ(edge.text(service::BillAddr).view(), "B");
}

// ---- the file module -------------------------------------------------------------

struct InvoiceFile : ::testing::Test {
    // The tests name their files relative to the current directory. As a member this is
    // constructed before SetUp runs and outlives the test body.
    testing::TemporaryDirectory directory;
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(app::MakeInstallation(".", false, error)) << error;
    }
    // inv.dat with the base record and a record numbered n at its place.
    void serviceFileEndingIn(std::int32_t n) {
        // n must be 60000 or more, as a smaller one would make the size below negative. Records
        // between the base and n are left as NUL bytes; for 60012 the file is 13 x 1353 = 17589
        // bytes long.
        InvoiceRecord base(kServiceInvoiceLayout), last(kServiceInvoiceLayout);
        base.number = 60000;
        last.number = n;
        last.setPadded(service::BillName, "Last");
        std::string file = Bytes(base);
        // The size is set to the offset of record n, so that the record appended next lies where
        // its number says.
        file.resize(static_cast<std::size_t>(n - 60000) * 1353, '\0');
        testing::WriteFile("inv.dat", file + Bytes(last));
    }
};

TEST_F(InvoiceFile, TheNextNumberFollowsTheLastSevenBytesAndIsPlacedByItsNumber) {
    // The records 60001 to 60011 are NUL bytes, so the number can come only from the end of the
    // file.
    serviceFileEndingIn(60012);
    app::ServiceInvoice invoice;
    // Text from an earlier invoice must not reach a new one: taking a number has to clear the
    // fields as well.
    invoice.setPadded(service::BillName, "left over");
    app::FileProblem problem;
    ASSERT_TRUE(app::TakeNextInvoiceNumber(invoice, problem)) << problem.text;
    EXPECT_EQ(invoice.number, 60013);
    EXPECT_EQ(invoice.text(service::BillName).view(), std::string(26, ' '));
    // Taking it twice without a write gives the same number.
    ASSERT_TRUE(app::TakeNextInvoiceNumber(invoice, problem));
    // Nothing is reserved by taking a number; it moves on only when the record has been written
    // and the file ends in it.
    EXPECT_EQ(invoice.number, 60013);
    const std::string before = FileText("inv.dat");
    ASSERT_TRUE(app::WriteInvoice(invoice, problem)) << problem.text;
    const std::string after = FileText("inv.dat");
    // 60013 belongs at 13 x 1353 = 17589, just the old end of the file, so the write adds one
    // record and leaves the bytes before it alone.
    ASSERT_EQ(after.size(), 17589U + 1353U);
    EXPECT_EQ(after.substr(0, 17589), before);
    EXPECT_EQ(after.substr(17589), Bytes(invoice));
    ASSERT_TRUE(app::TakeNextInvoiceNumber(invoice, problem));
    EXPECT_EQ(invoice.number, 60014);
}

// A state of inv.dat from which no number can be taken, and a piece of the message that must come
// of it.
struct TailCase {
    const char* name;
    std::string file;
    bool missing;  // no file at all
    const char* says;
};

TEST_F(InvoiceFile, AFileThatGivesNoNextNumberIsRefusedAndNothingIsWritten) {
    // The refused endings are built on a real base record by exchanging its last seven bytes, so
    // the length stays that of a whole record and the ending alone decides.
    const std::string base = FileText("inv.dat");
    // Both "6001x" and "9 600" begin with digits, so all five characters have to be checked, not
    // just the number at their front. 99999 is a well-formed number, but the one after it would
    // not fit five digits.
    const TailCase cases[] = {
        {"missing", "", true, "cannot be read"},
        {"shorter than seven bytes", "60000\r", false, "does not end in a service invoice number"},
        {"not a number", base.substr(0, base.size() - 7) + "6001x\r\n", false, "does not end"},
        {"a number and more", base.substr(0, base.size() - 7) + "9 600\r\n", false, "does not end"},
        {"below the base", base.substr(0, base.size() - 7) + "10000\r\n", false, "does not end"},
        {"full", base.substr(0, base.size() - 7) + "99999\r\n", false, "is full"},
    };
    for (const TailCase& c : cases) {
        // The file of the case before is removed first; otherwise the missing case would find it.
        std::filesystem::remove("inv.dat");
        if (!c.missing) testing::WriteFile("inv.dat", c.file);
        app::ServiceInvoice invoice;
        // A number set beforehand shows that a refusal leaves the caller's invoice as it was.
        invoice.number = 60005;
        app::FileProblem problem;
        EXPECT_FALSE(app::TakeNextInvoiceNumber(invoice, problem)) << c.name;
        EXPECT_NE(std::strstr(problem.text, c.says), nullptr) << c.name << ": " << problem.text;
        EXPECT_EQ(invoice.number, 60005) << c.name;
        // Opening a file in a mode that creates it would turn a missing file into an empty one,
        // which this catches.
        EXPECT_EQ(std::filesystem::exists("inv.dat"), !c.missing) << c.name;
        if (!c.missing) {
            EXPECT_EQ(FileText("inv.dat"), c.file) << c.name;
        }
    }
}

TEST_F(InvoiceFile, ANumberOutsideBaseTo99999IsNeitherReadNorWritten) {
    serviceFileEndingIn(60002);
    const std::string before = FileText("inv.dat");
    // The two neighbours of the range, 59999 and 100000, are joined by values whose offsets would
    // be negative or would overflow 32 bits once multiplied by 1353.
    for (std::int32_t number : {59999, 0, -1, 100000, 2147483647}) {
        app::ServiceInvoice invoice;
        invoice.number = 60002;
        app::FileProblem problem;
        EXPECT_FALSE(app::ReadInvoice(invoice, number, problem)) << number;
        EXPECT_STREQ(problem.text, ("No service invoice " + std::to_string(number) +
                                    ": the numbers run from 60000 to 99999")
                                       .c_str());
        // A refused read leaves the record alone, so the number from before the call is still
        // there.
        EXPECT_EQ(invoice.number, 60002);
        invoice.number = number;
        EXPECT_FALSE(app::WriteInvoice(invoice, problem)) << number;
        EXPECT_NE(std::strstr(problem.text, "Not saved"), nullptr) << problem.text;
    }
    EXPECT_EQ(FileText("inv.dat"), before);
    // A record past the end of the file reads as a cleared one.
    app::ServiceInvoice invoice;
    invoice.setPadded(service::BillName, "left over");
    app::FileProblem problem;
    // 60500 lies within the numbers allowed but far behind the end of the file, which holds
    // records up to 60002. That is a success with blank fields and the number asked for, not an
    // error.
    ASSERT_TRUE(app::ReadInvoice(invoice, 60500, problem));
    EXPECT_EQ(invoice.number, 60500);
    EXPECT_EQ(invoice.text(service::BillName).view(), std::string(26, ' '));
    // Reading a record that does exist into the same object shows that it replaces the cleared
    // fields.
    ASSERT_TRUE(app::ReadInvoice(invoice, 60002, problem));
    EXPECT_EQ(invoice.text(service::BillName).view(), Padded("Last", 26));
}

TEST_F(InvoiceFile, AWriteReplacesOnlyItsOwnRecordAndNeedsTheFileToExist) {
    serviceFileEndingIn(60003);
    const std::string before = FileText("inv.dat");
    app::ServiceInvoice invoice;
    // This record lies inside the file, at 2 x 1353 = 2706, where there were NUL bytes; 60003
    // behind it must survive.
    invoice.number = 60002;
    invoice.setPadded(service::BillName, "Middle");
    app::FileProblem problem;
    ASSERT_TRUE(app::WriteInvoice(invoice, problem)) << problem.text;
    const std::string after = FileText("inv.dat");
    EXPECT_EQ(after.substr(0, 2 * 1353), before.substr(0, 2 * 1353));
    EXPECT_EQ(after.substr(2 * 1353, 1353), Bytes(invoice));
    // Comparing all that follows offset 4059 also shows that the file has not been cut short or
    // grown.
    EXPECT_EQ(after.substr(3 * 1353), before.substr(3 * 1353));

    std::filesystem::remove("40000.dat");
    app::StandaloneInvoice standaloneInvoice;
    standaloneInvoice.number = 40001;
    // Creating the file here would give one without its base record, so a missing file is an error
    // and stays missing.
    EXPECT_FALSE(app::WriteInvoice(standaloneInvoice, problem));
    EXPECT_STREQ(problem.text, "Not saved: 40000.dat: No such file or directory");
    EXPECT_FALSE(std::filesystem::exists("40000.dat"));
}

TEST_F(InvoiceFile, AFailedOrShortWriteIsReportedNeverAsSuccess) {
    app::ServiceInvoice invoice;
    invoice.number = 60001;
    app::FileProblem problem;
    std::filesystem::remove("inv.dat");
    // Writes to /dev/full fail with ENOSPC while opening it succeeds, so the error can come up
    // only when the data is written or flushed.
    std::filesystem::create_symlink("/dev/full", "inv.dat");
    EXPECT_FALSE(app::WriteInvoice(invoice, problem));
    EXPECT_STREQ(problem.text, "Not saved: inv.dat: No space left on device");

    // The file may grow to 100 bytes into the record's place, no further.
    std::filesystem::remove("inv.dat");
    // With one record in place, invoice 60001 starts at 1353, the present end of the file.
    testing::WriteFile("inv.dat", std::string(1353, ' '));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a file grows past the limit. With the signal
    // ignored the write fails instead, and the code under test can report it.
    const sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowering just the soft limit keeps the way back open, as a process without privileges cannot
    // raise its hard limit again. 1453 leaves room for 100 of the record's 1353 bytes.
    small.rlim_cur = 1353 + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = app::WriteInvoice(invoice, problem);
    // Limit and signal are put back before the result is checked, because both hold for the whole
    // process, including the test runner's own output files.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_STREQ(problem.text, "Not saved: inv.dat took only 100 of the record's 1353 bytes");
}

// The short way for records as written gives what the stream gives, for a
// record changed in any one byte to any of the bytes that matter to it.
TEST(InvoiceRecord, TheShortWaysReadWhatTheStreamReads) {
    for (const app::InvoiceLayout* layout : {&kServiceInvoiceLayout, &kStandaloneInvoiceLayout}) {
        InvoiceRecord record(*layout);
        for (int i = 0; i < record.textCount(); ++i)
            record.setPadded(i, std::string("T").append(std::to_string(i)));
        // Every third number is zero and the others are their index, so zeros and one- and
        // two-digit values with different padding are all compared.
        for (int i = 0; i < record.valueCount(); ++i) record.setValue(i, i % 3 == 0 ? 0 : i);
        record.number = layout->base + 1;
        const std::string written = Bytes(record);
        // Returns whether both ways agree; says where they do not.
        const auto same = [&](const std::string& bytes, const char* what, std::size_t at) {
            // quick comes from the reader that may take the short way and stream from the plain
            // reading of the same bytes. textOnly fills no numbers that are looked at, so just its
            // texts are compared.
            app::InvoiceFields quick, stream, textOnly;
            app::ReadInvoiceFields(*layout, bytes.data(), bytes.size(), quick);
            app::ReadInvoiceFieldsAsAStream(*layout, bytes.data(), bytes.size(), stream);
            // The text alone, as a search reads it, is the text of the whole reading.
            app::ReadInvoiceTextFields(*layout, bytes.data(), bytes.size(), textOnly);
            for (int i = 0; i < record.textCount(); ++i) {
                const auto b = stream.text(i);
                for (const auto& a : {quick.text(i), textOnly.text(i)}) {
                    // The lengths are compared first, and memcmp runs only when they are equal, so
                    // it does not read past the shorter text. lineEnd counts too: the same
                    // characters with and without a line end are different values.
                    if (a.length != b.length || a.lineEnd != b.lineEnd ||
                        std::memcmp(a.at, b.at, static_cast<std::size_t>(a.length)) != 0) {
                        ADD_FAILURE()
                            << layout->fileName << " " << what << " " << at << ": text " << i;
                        return false;
                    }
                }
            }
            for (int i = 0; i < record.valueCount(); ++i) {
                if (quick.values[i] != stream.values[i]) {
                    ADD_FAILURE() << layout->fileName << " " << what << " " << at << ": number "
                                  << i;
                    // Stopping at the first difference keeps one fault from being reported for
                    // each field that follows it.
                    return false;
                }
            }
            return true;
        };
        // The untouched record comes first; if that already differs, the changed ones say nothing.
        ASSERT_TRUE(same(written, "as written", 0));
        std::string bytes = written;
        // The work is six readings for each position, 1353 x 6 = 8118 for inv.dat. A line end in a
        // text shifts all later fields, while an x in a number stops those after it.
        for (std::size_t at = 0; at < written.size(); ++at) {
            for (char c : {' ', '\n', '\r', '-', 'x', '0'}) {
                bytes[at] = c;
                ASSERT_TRUE(same(bytes, "changed at", at)) << "to " << static_cast<int>(c);
            }
            // The byte is restored before moving on, so that a record differs from the written one
            // in at most one place.
            bytes[at] = written[at];
        }
        // Without its last byte the record ends in a bare CR and is no longer of full length.
        ASSERT_TRUE(same(written.substr(0, written.size() - 1), "one byte short", 0));
    }
}

// One material line of a case; line counts from 1, and lines not listed stay zero.
struct AmountLine {
    int line;
    std::int32_t quantity, dollars, cents;
};

// The fields of one invoice and its amounts as "%.2f" would show them.
struct AmountCase {
    const char* what;
    const app::InvoiceLayout* layout;
    std::vector<AmountLine> lines;
    // Hours and tax are whole hundredths: 150 stands for 1.50 hours and 825 for 8.25 %. Rates and
    // payments are split into dollars and cents.
    std::int32_t hours, rateDollars, rateCents, tax, paidDollars, paidCents;
    const char *material, *labour, *taxed, *total, *balance;
};

// A width of 0 asks for no padding. The text is built from the length returned and does not rely
// on a terminator.
std::string Shown(std::int64_t cents) {
    char text[48];
    return {text, static_cast<std::size_t>(app::FormatCents(cents, 0, text))};
}

TEST(InvoiceAmounts, AreWorkedInWholeCentsLabourAndTaxRoundedHalfAwayFromZero) {
    const app::InvoiceLayout* sv = &kServiceInvoiceLayout;
    const app::InvoiceLayout* st = &kStandaloneInvoiceLayout;
    // The first case in cents: 2 x 1250 = 2500 of material; 150 x 4000 / 100 = 6000 of labour;
    // 8500 x 825 / 10000 = 701.25, rounded to 701; 9201 in total. Tax is taken on material and
    // labour together, and the negative cases mirror the positive ones.
    const AmountCase cases[] = {
        // 8.25 % of 85.00 is 7.0125: 7.01.
        {"the worked example",
         sv,
         {{1, 2, 12, 50}},
         150,
         40,
         0,
         825,
         0,
         0,
         "25.00",
         "60.00",
         "7.01",
         "92.01",
         "92.01"},
        {"three lines that add up",
         sv,
         {{1, 1, 89, 0}, {2, 1, 146, 25}, {7, 1, 14, 11}},
         0,
         0,
         0,
         0,
         0,
         0,
         "249.36",
         "0.00",
         "0.00",
         "249.36",
         "249.36"},
        {"paid in full",
         st,
         {{1, 1, 89, 0}, {5, 1, 146, 25}, {12, 1, 14, 11}},
         0,
         0,
         0,
         0,
         249,
         36,
         "249.36",
         "0.00",
         "0.00",
         "249.36",
         "0.00"},
        {"paid in full with tax",
         sv,
         {{1, 1, 10, 0}},
         0,
         0,
         0,
         825,
         10,
         83,
         "10.00",
         "0.00",
         "0.83",
         "10.83",
         "0.00"},
        // 1.50 hours at 0.11 is 0.165, and back.
        {"labour at half a cent",
         sv,
         {},
         150,
         0,
         11,
         0,
         0,
         0,
         "0.00",
         "0.17",
         "0.00",
         "0.17",
         "0.17"},
        {"negative labour at half a cent",
         st,
         {},
         -150,
         0,
         11,
         0,
         0,
         0,
         "0.00",
         "-0.17",
         "0.00",
         "-0.17",
         "-0.17"},
        {"labour just below half a cent",
         sv,
         {},
         149,
         0,
         11,
         0,
         0,
         0,
         "0.00",
         "0.16",
         "0.00",
         "0.16",
         "0.16"},
        // 8.25 % of 10.00 is 0.825, and of -10.00 -0.825.
        {"tax at half a cent",
         sv,
         {{1, 1, 10, 0}},
         0,
         0,
         0,
         825,
         0,
         0,
         "10.00",
         "0.00",
         "0.83",
         "10.83",
         "10.83"},
        {"negative tax at half a cent",
         st,
         {{1, -1, 10, 0}},
         0,
         0,
         0,
         825,
         0,
         0,
         "-10.00",
         "0.00",
         "-0.83",
         "-10.83",
         "-10.83"},
        // 0.49 % of -1.00 is -0.0049: no cent, and no minus sign either.
        {"a negative tax below half a cent",
         sv,
         {{1, -1, 1, 0}},
         0,
         0,
         0,
         49,
         0,
         0,
         "-1.00",
         "0.00",
         "0.00",
         "-1.00",
         "-1.00"},
        {"tax on labour too",
         st,
         {{1, 1, 0, 50}},
         50,
         0,
         1,
         10000,
         0,
         0,
         "0.50",
         "0.01",
         "0.51",
         "1.02",
         "1.02"},
        {"a negative quantity",
         sv,
         {{1, -2, 12, 50}},
         0,
         0,
         0,
         0,
         0,
         0,
         "-25.00",
         "0.00",
         "0.00",
         "-25.00",
         "-25.00"},
        {"negative cents in a price",
         st,
         {{1, 2, 3, -25}},
         0,
         0,
         0,
         0,
         0,
         0,
         "5.50",
         "0.00",
         "0.00",
         "5.50",
         "5.50"},
        {"a negative payment",
         sv,
         {{1, 1, 10, 0}},
         0,
         0,
         0,
         0,
         -5,
         0,
         "10.00",
         "0.00",
         "0.00",
         "10.00",
         "15.00"},
        {"overpaid",
         st,
         {{1, 1, 10, 0}},
         0,
         0,
         0,
         0,
         10,
         64,
         "10.00",
         "0.00",
         "0.00",
         "10.00",
         "-0.64"},
        {"an empty invoice", st, {}, 0, 0, 0, 0, 0, 0, "0.00", "0.00", "0.00", "0.00", "0.00"},
    };
    for (const AmountCase& c : cases) {
        // A fresh record for each case keeps lines and rates of the one before from being added
        // in.
        InvoiceRecord invoice(*c.layout);
        // The layout says where its quantities, prices and rates are held, so the same steps serve
        // both kinds of invoice.
        const app::AmountFields& f = c.layout->amounts;
        for (const AmountLine& line : c.lines) {
            invoice.setValue(app::QuantityField(f, line.line), line.quantity);
            invoice.setValue(app::DollarsField(f, line.line), line.dollars);
            invoice.setValue(app::CentsField(f, line.line), line.cents);
        }
        // Naming std::pair in the first entry gives the list its element type; the entries in
        // plain braces are converted to it.
        for (auto [field, value] : {std::pair{f.hours, c.hours},
                                    {f.rateDollars, c.rateDollars},
                                    {f.rateCents, c.rateCents},
                                    {f.tax, c.tax},
                                    {f.paidDollars, c.paidDollars},
                                    {f.paidCents, c.paidCents}})
            invoice.setValue(field, value);
        const app::InvoiceAmounts a = app::ComputeAmounts(invoice);
        EXPECT_EQ(Shown(a.material), c.material) << c.what;
        EXPECT_EQ(Shown(a.labour), c.labour) << c.what;
        EXPECT_EQ(Shown(a.tax), c.taxed) << c.what;
        EXPECT_EQ(Shown(a.total), c.total) << c.what;
        EXPECT_EQ(Shown(a.balance), c.balance) << c.what;
        // The sums must hold in whole cents after rounding, so that the printed parts add up to
        // the printed total.
        EXPECT_EQ(a.total, a.material + a.labour + a.tax) << c.what;
        EXPECT_EQ(a.balance, a.total - a.paid) << c.what;
        std::int64_t lines = 0;
        // All lines of the layout are added, empty ones included, and those must contribute
        // nothing.
        for (int line = 1; line <= f.lines; ++line) lines += app::LinePrice(invoice, line);
        EXPECT_EQ(lines, a.material) << c.what;
    }
}

TEST(InvoiceAmounts, EveryLineAtItsMostAddsUpWithoutOverflow) {
    app::ServiceInvoice invoice;
    for (int line = 1; line <= service::kMaterialLines; ++line) {
        invoice.setValue(service::Qty(line), 32767);
        invoice.setValue(service::Dollars(line), 999999);
        invoice.setValue(service::Cents(line), 99);
    }
    invoice.setValue(service::Tax, 9999);
    const app::InvoiceAmounts a = app::ComputeAmounts(invoice);
    EXPECT_EQ(Shown(app::LinePrice(invoice, 1)), "32766999672.33");
    EXPECT_EQ(Shown(a.material), "229368997706.31");
    // 99.99 % of 229368997706.31 is 229346060806.539..., which rounds up to .54.
    EXPECT_EQ(Shown(a.tax), "229346060806.54");
    EXPECT_EQ(Shown(a.total), "458715058512.85");
}

TEST(InvoiceAmounts, UnitAndLinePricesAreInCentsAndOnlyAllZeroIsAnEmptyLine) {
    app::ServiceInvoice invoice;
    invoice.setValue(service::Qty(1), 2);
    invoice.setValue(service::Dollars(1), 12);
    invoice.setValue(service::Cents(1), 50);
    EXPECT_EQ(app::UnitPrice(invoice, 1), 1250);
    EXPECT_EQ(app::LinePrice(invoice, 1), 2500);
    // A quantity of 0 with a price is a line; only all three 0 is empty.
    invoice.setValue(service::Qty(1), 0);
    // The line keeps its price of 12.50 while the quantity is 0, so it is not empty although it
    // adds nothing to the sum.
    EXPECT_FALSE(app::IsEmptyLine(invoice, 1));
    EXPECT_EQ(app::LinePrice(invoice, 1), 0);
    EXPECT_TRUE(app::IsEmptyLine(invoice, 2));
}

TEST(InvoiceAmounts, AHalfIsRoundedAwayFromZeroOnEitherSide) {
    struct Case {
        std::int64_t numerator, denominator, rounded;
    };
    // Values on both sides of a half, with either sign: 149 / 100 gives 1 and 150 / 100 gives 2,
    // while -50 / 100 gives -1 and not 0. A division that truncates, or one that rounds a half
    // upwards, fails on some of them.
    const Case cases[] = {
        {0, 100, 0},         {49, 100, 0},      {50, 100, 1},       {150, 100, 2},
        {149, 100, 1},       {-49, 100, 0},     {-50, 100, -1},     {-150, 100, -2},
        {-151, 100, -2},     {5000, 10000, 1},  {-5000, 10000, -1}, {4999, 10000, 0},
        {-14999, 10000, -1}, {15000, 10000, 2}, {7, 1, 7},          {-7, 1, -7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::DivideRounded(c.numerator, c.denominator), c.rounded)
            << c.numerator << " / " << c.denominator;
}

TEST(InvoiceAmounts, CentsArePrintedAsPrintfPrintsTheirExactValueAndZeroNeverNegative) {
    struct Case {
        std::int64_t cents;
        int width;
        const char* shown;
    };
    // A width smaller than the text cuts nothing, as 123.45 at width 3 shows. -1 needs its sign
    // although the dollars are 0, and INT64_MIN has no positive counterpart in 64 bits, so
    // negating it as it stands would overflow.
    const Case cases[] = {
        {0, 8, "    0.00"},
        {0, 0, "0.00"},
        {-1, 0, "-0.01"},
        {-99, 6, " -0.99"},
        {-100, 1, "-1.00"},
        {12345, 3, "123.45"},
        {5, 11, "       0.05"},
        {10001554, 11, "  100015.54"},
        {INT64_MAX, 0, "92233720368547758.07"},
        {INT64_MIN, 0, "-92233720368547758.08"},
        {INT64_MIN, 39, "                  -92233720368547758.08"},
    };
    for (const Case& c : cases) {
        char got[48];
        const int n = app::FormatCents(c.cents, c.width, got);
        EXPECT_EQ(std::string(got, static_cast<std::size_t>(n)), c.shown) << c.cents;
    }
    // Every few cents up to ten million dollars, both signs, at the widths used.
    for (std::int64_t cents = -100000000; cents <= 1000000000; cents += 997) {
        // The step of 997 shares no factor with 100, so a hundred steps in a row pass through all
        // cent endings from 00 to 99.
        for (int width : {0, 1, 6, 7, 8, 11}) {
            char expected[64], got[48];
            // printf works on a double here; amounts of this size are held closely enough for two
            // decimals to come out exact.
            const int n = std::snprintf(expected, sizeof expected, "%*.2f", width,
                                        static_cast<double>(cents) / 100.0);
            const int m = app::FormatCents(cents, width, got);
            // The lengths are compared before the bytes, and a message is built only on a
            // difference, which matters with over a million amounts at six widths.
            if (m != n || std::memcmp(got, expected, static_cast<std::size_t>(n)) != 0)
                FAIL() << std::string(got, static_cast<std::size_t>(m)) << " for " << expected;
        }
    }
}

// A value one character too wide for the field it is set in, and the field's name as the message
// gives it.
struct UnfitCase {
    const app::InvoiceLayout* layout;
    int field;
    std::int32_t value;
    const char* name;
};

TEST_F(InvoiceFile, AValueThatWouldNotFitItsFieldIsNeverWritten) {
    // The sign counts as a character: -10000 needs six columns where QTY1 has five, -1000 needs
    // five where TAX has four, and -10 needs three where a cents field has two. Written anyway, it
    // would push all later fields out of place.
    const UnfitCase cases[] = {
        {&kServiceInvoiceLayout, service::Qty(1), -10000, "QTY1"},
        {&kServiceInvoiceLayout, service::Dollars(7), 1000000, "UNITPR7D"},
        {&kServiceInvoiceLayout, service::Cents(1), 100, "UNITPR1C"},
        {&kServiceInvoiceLayout, service::RateD, 10000, "RATED"},
        {&kServiceInvoiceLayout, service::Tax, -1000, "TAX"},
        {&kServiceInvoiceLayout, service::WorkOrd, 100000, "WORKORD"},
        {&kStandaloneInvoiceLayout, standalone::Cents(12), -10, "4UPC12"},
        {&kStandaloneInvoiceLayout, standalone::PaidD, 100000, "4PAIDD"},
        {&kStandaloneInvoiceLayout, standalone::STax, -10000, "4STAX"},
    };
    for (const UnfitCase& c : cases) {
        // The file is read again for each case because the cases concern two different files.
        const std::string before = FileText(c.layout->fileName);
        InvoiceRecord record(*c.layout);
        record.number = c.layout->base + 1;
        record.setValue(c.field, c.value);
        app::FileProblem problem;
        EXPECT_FALSE(app::WriteInvoice(record, problem)) << c.name;
        EXPECT_NE(std::strstr(problem.text, c.name), nullptr) << problem.text;
        EXPECT_EQ(FileText(c.layout->fileName), before) << c.name;
    }
}

// ---- the flows on the program's own forms ------------------------------------------

struct InvoiceFlows : ::testing::Test {
    // Members are constructed in this order, so the directory is there before the harness, and it
    // is removed after the harness is gone.
    testing::TemporaryDirectory directory;
    testing::AppHarness h;
    // Both records start with number 0, meaning that no invoice has been handled yet.
    app::ServiceInvoice serviceInvoice;
    app::StandaloneInvoice standaloneInvoice;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(app::MakeInstallation(".", false, error)) << error;
        // The forms are looked up in this library, which MakeInstallation has just put in the
        // directory; the command therefore has to come second.
        h.send("LIBRARY,GRAPHICS.LBR");
    }
    // The number must be 60000 or more and its record must lie within the file: substr throws when
    // the start is behind the end.
    std::string serviceRecord(std::int32_t number) {
        return FileText("inv.dat").substr(static_cast<std::size_t>(number - 60000) * 1353, 1353);
    }
    // What row 25 said last while a key was awaited.
    std::string message() const { return h.seenOnRow25; }
};

// Most texts are longer than the invoice fields they go to, so that a transfer has to cut them;
// the lengths are given at the side.
app::WorkOrder Order(std::int32_t number, const char* status) {
    app::WorkOrder order;
    order.clearFields();
    order.number = number;
    order.set(app::kWoName, "Bartholomew Featherstonehaugh");  // 29 characters
    order.set(app::kWoClass, status);
    order.set(app::kWoDate, "04/01/27");
    order.set(app::kWoAddress, "1234 North Riverside Boulevard");  // 30
    order.set(app::kWoPhone, "(217) 555-0123");
    order.set(app::kWoCity, "Springfield Township, Sangamon County, IL 6270");        // 45
    order.set(app::kWoDesc1, "Dishwasher leaves the glasses cloudy and wet");         // 44
    order.set(app::kWoAct1, "Rinse aid dispenser stuck shut, heating element open");  // 52
    order.set(app::kWoSol4, std::string(63, 's'));
    return order;
}

TEST_F(InvoiceFlows, TheOfferIsMadeOnlyForACompletedWorkOrderAndTakenOnlyOnYes) {
    struct Case {
        const char* status;
        const char* keys;  // no keys: the question must not be asked
        bool taken;
    };
    // Just a capital C brings up the question. The last case answers it with y, turns to page 2
    // with {PGD}, ends the form with {FK0} and then declines to save, which still counts as taken.
    const Case cases[] = {{"A", "", false},
                          {" ", "", false},
                          {"c", "", false},
                          {"C", "n{RET}", false},
                          {"C", "y{RET}{PGD}{FK0}n{RET}", true}};
    const std::string before = FileText("inv.dat");
    for (const Case& c : cases) {
        h.keys(c.keys);
        EXPECT_EQ(app::OfferServiceInvoice(h.session, serviceInvoice, Order(10042, c.status)),
                  c.taken)
            << c.status << " " << c.keys;
        // Keys left over would mean that a question was not asked; this is how the n and y cases
        // show that it was.
        EXPECT_TRUE(h.keyboard.remaining() == 0) << c.status << " " << c.keys;
    }
    // Taken but not saved: nothing written.
    EXPECT_EQ(FileText("inv.dat"), before);
}

TEST_F(InvoiceFlows, AWorkOrderBecomesAServiceInvoiceWithItsNamesCutAndItsNumberKept) {
    // 45000 and 99999 do not fit 16 bits, and all three are whole numbers that a float holds
    // exactly. Since every round saves its invoice, they get successive invoice numbers.
    for (std::int32_t number : {10042, 45000, 99999}) {
        // y takes the offer, the second y saves, and the closing n answers the question that comes
        // after saving.
        h.keys("y{RET}{PGD}{FK0}y{RET}n{RET}");
        ASSERT_TRUE(app::OfferServiceInvoice(h.session, serviceInvoice, Order(number, "C")));
        // The number is known only after the offer, which takes it from the end of inv.dat.
        const std::int32_t invoiceNumber = serviceInvoice.number;
        const std::string record = serviceRecord(invoiceNumber);
        // The positions are those of the file, so this checks both the cut and the offset: 29
        // characters become 26 here, and the address starts directly behind them.
        EXPECT_EQ(record.substr(0, 26), "Bartholomew Featherstoneha") << "BILLNAME";
        EXPECT_EQ(record.substr(26, 26), "1234 North Riverside Boule") << "BILLADDR";
        EXPECT_EQ(record.substr(52, 38), "Springfield Township, Sangamon County,") << "BILLCITY";
        EXPECT_EQ(record.substr(90, 26), "Bartholomew Featherstoneha") << "SHIPNAME";
        // SHIPADDR has 30 columns and keeps the whole address that BILLADDR had to cut at 26.
        EXPECT_EQ(record.substr(116, 30), "1234 North Riverside Boulevard") << "SHIPADDR";
        // A shorter text is filled with blanks: 14 characters of phone number in 16 columns.
        EXPECT_EQ(record.substr(146, 16), "(217) 555-0123  ") << "BILLPHONE";
        EXPECT_EQ(record.substr(201, 42), "Dishwasher leaves the glasses cloudy and w") << "REQ1";
        EXPECT_EQ(record.substr(423, 49), "Rinse aid dispenser stuck shut, heating element o")
            << "INVACT1";
        EXPECT_EQ(record.substr(762, 40), std::string(40, 's')) << "REMEDY4";
        EXPECT_EQ(record.substr(810, 8), "04/01/27") << "ORDATE";
        // The order date is carried over, but the date of completion is left for the user to fill
        // in.
        EXPECT_EQ(record.substr(818, 8), std::string(8, ' ')) << "COMPDATE";
        // Shown on page 1 and taken back from it as a real: every number survives.
        EXPECT_EQ(record.substr(1170, 7), std::to_string(number) + "\r\n") << "WORKORD";
        EXPECT_EQ(serviceInvoice.value(service::WorkOrd), number);
    }
}

TEST_F(InvoiceFlows, AWorkOrderNumberTypedIntoWorkordIsKeptWhole) {
    // From the start field back over the four dates and STATUS to WORKORD.
    h.keys("{BAT}{BAT}{BAT}{BAT}{BAT}{BAT}45000{PGD}{FK0}y{RET}n{RET}");
    app::RunNewServiceInvoice(h.session, serviceInvoice);
    // With only the base record in the file the new invoice is 60001, and 45000 would come out
    // negative if it passed through 16 bits.
    EXPECT_EQ(serviceRecord(60001).substr(1170, 7), "45000\r\n");
    EXPECT_EQ(serviceInvoice.value(service::WorkOrd), 45000);
}

TEST_F(InvoiceFlows, ALookUpNumberOutsideTheFileIsRefusedOnRow25AndEndsTheFlow) {
    const std::string service = FileText("inv.dat"), standaloneFile = FileText("40000.dat");
    // No keys after the message's: a save question would run out of them.
    h.keys("12{FK0}{IDLE}x");
    app::RunEditServiceInvoice(h.session, serviceInvoice);
    EXPECT_NE(message().find("No service invoice 12: the numbers run from 60000 to 99999"),
              std::string::npos)
        << message();
    // A refused look-up must not leave the bad number behind as the invoice handled last.
    EXPECT_EQ(serviceInvoice.number, 0);
    h.keys("39999{FK0}{IDLE}x");
    app::RunViewStandaloneInvoice(h.session, standaloneInvoice);
    EXPECT_NE(message().find("No stand-alone invoice 39999"), std::string::npos) << message();
    EXPECT_EQ(FileText("inv.dat"), service);
    EXPECT_EQ(FileText("40000.dat"), standaloneFile);
    // All keys are used up, so the flow did end at the message with nothing else asked.
    EXPECT_TRUE(h.keyboard.remaining() == 0);
}

// Esc on the look-up is a cancel: the flow ends there, nothing read, shown,
// saved or printed, whichever invoice was handled last.
TEST_F(InvoiceFlows, ALookUpEndedWithEscEndsTheFlowAndWritesNothing) {
    // Invoice 60001 exists and was handled last.
    serviceInvoice.number = 60001;
    // The name marks the stored record, so that a save of some other content would be seen.
    serviceInvoice.setPadded(service::BillName, "Olsen");
    app::FileProblem problem;
    ASSERT_TRUE(app::WriteInvoice(serviceInvoice, problem));
    const std::string service = FileText("inv.dat");
    // Esc is the one key given; a form or a question opened after it would have nothing to read.
    h.keys("{ESC}");
    app::RunEditServiceInvoice(h.session, serviceInvoice);
    EXPECT_EQ(FileText("inv.dat"), service);
    EXPECT_EQ(serviceRecord(60001).substr(0, 5), "Olsen");
    EXPECT_EQ(h.keyboard.remaining(), 0u) << "no form and no question came after the Esc";
    // Before any invoice was handled the number is 0: nothing is tried either.
    const std::string standalone = FileText("40000.dat");
    // standaloneInvoice has not been touched in this test, so its number is still 0.
    h.keys("{ESC}");
    app::RunEditStandaloneInvoice(h.session, standaloneInvoice);
    EXPECT_EQ(FileText("40000.dat"), standalone);
    EXPECT_EQ(h.keyboard.remaining(), 0u);
    EXPECT_TRUE(h.printer.jobs.empty());
}

TEST_F(InvoiceFlows, AnInvoiceThatCannotBeNumberedIsNeitherShownNorSaved) {
    // SetUp made the file, so it is taken away here to leave no place to get a number from.
    std::filesystem::remove("40000.dat");
    h.keys("{IDLE}x");
    app::RunNewStandaloneInvoice(h.session, standaloneInvoice);
    EXPECT_NE(message().find("40000.dat cannot be read"), std::string::npos) << message();
    EXPECT_TRUE(h.keyboard.remaining() == 0);
    // The failed attempt must not leave a new file behind, which would lack its base record.
    EXPECT_FALSE(std::filesystem::exists("40000.dat"));
}

TEST(InvoiceForms, ARealIsTruncatedTowardZeroAndStopsAt32Bits) {
    // Converting a float outside the range of the integer is undefined in C++, so large values and
    // infinity have to be caught beforehand and end at the nearest limit; a NaN gives 0. The
    // lowest value is written as a difference because 2147483648 is no 32-bit int.
    const std::pair<float, std::int32_t> cases[] = {{45000.9F, 45000},   {-3.7F, -3},
                                                    {99999.0F, 99999},   {0.0F, 0},
                                                    {1e10F, 2147483647}, {-1e10F, -2147483647 - 1},
                                                    {0.0F / 0.0F, 0},    {1.0F / 0.0F, 2147483647}};
    for (const auto& [real, integer] : cases) EXPECT_EQ(app::TruncateReal(real), integer) << real;
}

// ---- what each display command sends ------------------------------------------------

// Forms of the six names whose variables are all text: each shows exactly
// the text its display command sent.
void WriteTextForms() {
    const auto form = [](const app::InvoiceRecord& record, const app::FormPage& page) {
        // A form source of 24 empty picture lines is put together as text and then compiled, so
        // only the fields carry content.
        std::string source = "form 3 at 1,1 size 80x24\npicture\n";
        for (int row = 0; row < 24; ++row) source += "\n";
        source += "end picture\n";
        int slot = 0;
        const auto add = [&](const char* name) {
            // Seven fields of 10 columns stand on a row, 11 columns apart: slot 8 goes to row 2,
            // column 12. The seventh ends in column 76, inside the 80 of the form.
            source += std::string("field ") + name + " free left 10 at " +
                      std::to_string(slot / 7 + 1) + "," + std::to_string(slot % 7 * 11 + 1) + "\n";
            ++slot;
        };
        // A row's index counts within the texts or within the numbers, so the flag has to be
        // looked at before the name is.
        for (const app::ShowRow& row : page.shown)
            add(row.field.text ? record.layout().text[row.field.index].name
                               : record.layout().numbers[row.field.index].name);
        // The invoice number is no row of the page but has a variable of its own, and a field is
        // needed for it too.
        add(page.numberVariable);
        return testing::Compile(source);
    };
    // The records are empty and serve only to give their layouts.
    const app::ServiceInvoice serviceInvoice;
    const app::StandaloneInvoice standaloneInvoice;
    testing::WriteFile("VEL12.AID", form(serviceInvoice, app::kServiceInvoiceForms.pages[0]));
    testing::WriteFile("VEL12A.AID", form(serviceInvoice, app::kServiceInvoiceForms.pages[1]));
    testing::WriteFile("40000.AID", form(standaloneInvoice, app::kStandaloneInvoiceForms.pages[0]));
    testing::WriteFile("40000A.AID",
                       form(standaloneInvoice, app::kStandaloneInvoiceForms.pages[1]));
}

TEST(InvoiceForms, EachNumberIsDisplayedWithItsFormat) {
    testing::TemporaryDirectory directory;
    testing::AppHarness h;
    // These forms have to be there before the first RunInvoiceForms, which opens them by name.
    WriteTextForms();
    const auto shown = [&](const char* variable) {
        // A recovered field comes back at its full width of 10, so the expected texts below carry
        // trailing blanks.
        return std::string(h.session.recover(variable));
    };
    app::ServiceInvoice serviceInvoice;
    serviceInvoice.number = 60001;
    serviceInvoice.setValue(service::WorkOrd, 45000);
    // A single digit in all cents fields tells the formats apart: 05 with a leading zero, plain 5
    // without.
    for (int k = 1; k <= 7; ++k) serviceInvoice.setValue(service::Cents(k), 5);
    serviceInvoice.setValue(service::Qty(1), -3);
    serviceInvoice.setValue(service::Dollars(1), 123456);
    serviceInvoice.setValue(service::RateC, 5);
    serviceInvoice.setValue(service::PaidC, 5);
    h.keys("{ESC}");  // page 1 stays on the screen
    app::RunInvoiceForms(h.session, serviceInvoice, app::kServiceInvoiceForms);
    EXPECT_EQ(shown("WORKORD"), "45000     ");
    EXPECT_EQ(shown("INVNUM"), "60001     ");
    // The second run goes on to page 2, whose variables are another form's and could not be read
    // while page 1 was up.
    h.keys("{PGD}{FK0}");
    app::RunInvoiceForms(h.session, serviceInvoice, app::kServiceInvoiceForms);
    EXPECT_EQ(shown("QTY1"), "-3        ");
    EXPECT_EQ(shown("UNITPR1D"), "123456    ");
    EXPECT_EQ(shown("UNITPR1C"), "05        ");
    EXPECT_EQ(shown("UNITPR7C"), "05        ");
    // The cents of the labour rate go out without a leading zero while those of prices and the
    // payment have one; in the stand-alone invoice the payment's cents are plain as well.
    EXPECT_EQ(shown("RATEC"), "5         ");
    EXPECT_EQ(shown("PAIDC"), "05        ");
    EXPECT_EQ(shown("INVNUM2"), "60001     ");

    app::StandaloneInvoice standaloneInvoice;
    standaloneInvoice.number = 40001;
    // Twelve lines here against seven in the service invoice; the first and the last are checked
    // below.
    for (int k = 1; k <= 12; ++k) standaloneInvoice.setValue(standalone::Cents(k), 5);
    standaloneInvoice.setValue(standalone::LabC, 5);
    standaloneInvoice.setValue(standalone::PaidC, 5);
    standaloneInvoice.setValue(standalone::PaidD, 99999);
    standaloneInvoice.setValue(standalone::Qty(12), 7);
    h.keys("{PGD}{FK0}");
    app::RunInvoiceForms(h.session, standaloneInvoice, app::kStandaloneInvoiceForms);
    EXPECT_EQ(shown("4UPC1"), "05        ");
    EXPECT_EQ(shown("4UPC12"), "05        ");
    EXPECT_EQ(shown("4LABC"), "5         ");
    EXPECT_EQ(shown("4PAIDC"), "5         ");
    EXPECT_EQ(shown("4PAIDD"), "99999     ");
    EXPECT_EQ(shown("4QTY12"), "7         ");
    EXPECT_EQ(shown("4RECNUM2"), "40001     ");
}

// ---- the reports' edges -------------------------------------------------------------

struct SaidProblems {
    // Texts are copied into strings, so a message may live in a buffer that is used again.
    std::vector<std::string> texts;
    app::ReportProblems sink() {
        // A lambda without captures can serve as a plain function pointer; the object itself
        // travels as the context. It must therefore stay in place as long as the sink is in use.
        return {[](void* context, const char* text) {
                    static_cast<SaidProblems*>(context)->texts.push_back(text);
                },
                this};
    }
};

// The headings are kept as bytes with their CR LF, since the tests compare whole files and also
// use the length to find the first line below.
const char* const kOpenHeading =
    "\r\n\t\t\tReport of Open Invoices\r\n\r\n"
    "Inv No  Compl Dt  Invce Dt    Balance Due  Customer Name\r\n"
    "------  --------  --------    -----------  -------------\r\n";
const char* const kPaidHeading =
    "\r\n\t\t\tReport of Paid Invoices\r\n\r\n"
    "Inv No  Compl Dt  Invce Dt  Date Pd   Customer Name\r\n"
    "------  --------  --------  --------  -------------\r\n";

TEST(InvoiceReports, WithOnlyTheBaseRecordsBothHoldTheirHeadingsAndTheTotalIsZero) {
    testing::TemporaryDirectory directory;
    std::string error;
    ASSERT_TRUE(app::MakeInstallation(".", false, error)) << error;
    SaidProblems said;
    // The base records 60000 and 40000 are in the files but must not be listed. The open report
    // still closes with its total, the amount set in 11 columns behind the dollar sign.
    app::WriteInvoiceReports(said.sink());
    EXPECT_TRUE(said.texts.empty());
    EXPECT_EQ(
        FileText("open.inv"),
        std::string(kOpenHeading) + "\r\n\tTotal Accounts Receivable =  $       0.00\r\n\r\n\r\n");
    EXPECT_EQ(FileText("paid.inv"), kPaidHeading);
}

// A list without a file's invoices, and a total without their balances,
// would look whole: neither report is put in place.
TEST(InvoiceReports, AFileThatCannotBeScannedIsSaidAndNoReportIsPutInPlace) {
    testing::TemporaryDirectory directory;
    std::string error;
    ASSERT_TRUE(app::MakeInstallation(".", true, error)) << error;
    std::filesystem::remove("40000.dat");
    SaidProblems said;
    app::WriteInvoiceReports(said.sink());
    // One missing file is reported once, though both reports need it.
    ASSERT_EQ(said.texts.size(), 1U);
    EXPECT_EQ(said.texts[0], "40000.dat cannot be read: No such file or directory");
    EXPECT_FALSE(std::filesystem::exists("paid.inv"));
    EXPECT_FALSE(std::filesystem::exists("open.inv"));
    // The whole directory is listed so that a temporary file left over from an abandoned report
    // would show as well.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        left.push_back(entry.path().filename().string());
    // The order of a directory listing is unspecified, so it is sorted; capitals come before small
    // letters.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"GRAPHICS.LBR", "co_info.dat", "inv.dat",
                                              "readme.txt", "wo.dat"}));
}

TEST(InvoiceReports, ALineEndOrANulInANameIsWrittenAsTheTextStreamWritesIt) {
    testing::TemporaryDirectory directory;
    std::string error;
    ASSERT_TRUE(app::MakeInstallation(".", false, error)) << error;
    // 40001: the name ends at a line end; 40002: at a NUL, as "%s" prints it.
    InvoiceRecord record(kStandaloneInvoiceLayout);
    std::string file = FileText("40000.dat");
    for (const char* name : {"Ann\r\n", "Bob\0Smith"}) {
        // The number follows from the length of the file so far: after one record of 1293 bytes it
        // is 40001, after two 40002. A record's number then agrees with its place.
        record.number = static_cast<std::int32_t>(40000 + file.size() / 1293);
        std::string bytes = Bytes(record);
        // The length is given outright, as the string would otherwise end at the NUL: 9 bytes for
        // Bob, NUL and Smith, 5 for Ann with CR LF. name[3] tells the two apart.
        const std::string value(name, name[3] == 0 ? 9 : 5);
        // As many bytes are replaced as are put in, so the record keeps its 1293 bytes and the
        // next one its place.
        bytes.replace(0, value.size(), value);
        file += bytes;
    }
    testing::WriteFile("40000.dat", file);
    SaidProblems said;
    app::WriteInvoiceReports(said.sink());
    // Nothing is owed on either invoice, so both are looked for in the paid report, behind its
    // heading.
    const std::string paid = FileText("paid.inv").substr(std::strlen(kPaidHeading));
    // Ann's line end ends her name (the fields after it start where it
    // left off) and goes out as CR LF.
    const std::string ann = "40001   " + std::string(8, ' ') + "  " + std::string(8, ' ') + "  " +
                            std::string(8, ' ') + "   Ann\r\n";
    EXPECT_EQ(paid.substr(0, ann.size()), ann);
    EXPECT_NE(paid.find("40002   "), std::string::npos);
    // The CR LF right after Bob shows that Smith, behind the NUL, is not printed.
    EXPECT_NE(paid.find("   Bob\r\n"), std::string::npos);
}

TEST(InvoiceReports, AReportThatCannotBeWrittenIsSaidOnce) {
    testing::TemporaryDirectory directory;
    std::string error;
    ASSERT_TRUE(app::MakeInstallation(".", true, error)) << error;
    // A directory at the name of the report makes writing it fail, with both invoice files still
    // readable.
    std::filesystem::create_directory("open.inv");
    SaidProblems said;
    app::WriteInvoiceReports(said.sink());
    ASSERT_EQ(said.texts.size(), 1U);
    EXPECT_EQ(said.texts[0], "open.inv cannot be written: Is a directory");
    // The paid report is put in place all the same: the failure concerns one output, whereas an
    // input that cannot be read holds back both.
    EXPECT_EQ(FileText("paid.inv").substr(0, std::strlen(kPaidHeading)), kPaidHeading);
}

}  // namespace
}  // namespace wrench
