// SPDX-License-Identifier: Apache-2.0
// "wrench aging" run as a program on installations the test builds through
// the invoice modules, its total checked against the open-invoices report
// the report module builds from the same files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/invoices/invoice_amounts.h"
#include "app/invoices/invoice_file.h"
#include "app/invoices/invoice_reports.h"
#include "app/shell/installation.h"

namespace {

using namespace wrench::app;
namespace fs = std::filesystem;

// Reads in binary so that texts compare byte for byte. A file that cannot be opened reads as "",
// the same as an empty one.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The status stays -1 when the program could not be spawned or did not exit by itself, a value no
// exit status has, so a check against 0 or 2 fails then.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Gives each test an installation of its own and makes it the current directory, because the
// invoice files and reports are opened here by bare names, without a folder.
class Aging : public ::testing::Test {
  protected:
    void SetUp() override {
        // Taken before anything can fail: TearDown runs even after a fatal failure in SetUp and
        // needs a directory to go back to.
        previous_ = fs::current_path();
        // The process id and the test's name keep tests that run at the same time in separate
        // folders; what an earlier run left under the same name is cleared first.
        shop_ = fs::temp_directory_path() /
                ("aging-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(shop_);
        std::string error;
        ASSERT_TRUE(MakeInstallation(shop_.string(), true, error)) << error;
        fs::current_path(shop_);
    }
    void TearDown() override {
        // Left before it is deleted; otherwise the process would stand in a directory that is
        // gone, and the next test's SetUp could not read its current path.
        fs::current_path(previous_);
        fs::remove_all(shop_);
    }

    // "wrench aging ARGS", standard output and error kept.
    Outcome RunAging(std::vector<std::string> words) {
        words.insert(words.begin(), {WRENCH_PROGRAM, "aging"});
        std::vector<char*> argv;
        // The pointers lead into the strings of words, so words must not change from here until
        // the spawn. The null pointer ends the list, as posix_spawn requires.
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        // Output goes to files and not to pipes, so a long list cannot fill a pipe and block the
        // program while waitpid waits for it. Both files are truncated for each run and lie in the
        // installation itself.
        const fs::path out = shop_ / "stdout.txt", err = shop_ / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = 0;
        Outcome run;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            // A program ended by a signal has no exit status and counts as -1.
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // Read only after waitpid, when everything the program wrote is there.
        run.out = ReadAll(out);
        run.err = ReadAll(err);
        return run;
    }

    // The amount of open.inv's total line, as the report module writes it.
    std::string ReportTotal() {
        // Both reports go first, so that a total left by an earlier call cannot pass for a new
        // one.
        fs::remove(kOpenInvoicesReport);
        fs::remove(kPaidInvoicesReport);
        WriteInvoiceReports({});
        const std::string report = ReadAll(kOpenInvoicesReport);
        const std::string mark = "Total Accounts Receivable =  $";
        const std::size_t at = report.find(mark);
        if (at == std::string::npos) return "no total line";
        // Extraction skips blanks before the amount and stops at the first one after it, which
        // leaves text such as "739.09" that compares directly with a CSV field.
        std::istringstream rest(report.substr(at + mark.size()));
        std::string amount;
        rest >> amount;
        return amount;
    }

    // A new invoice of the layout, the next number of its file.
    std::int32_t Add(const InvoiceLayout& layout, const char* status, const char* invoiced,
                     std::int32_t dollars, std::int32_t cents, std::string& balance) {
        // The kind is told by the layout's address, so callers must pass one of the two global
        // layouts themselves; a copy of the service layout would be taken for stand-alone.
        const bool service = &layout == &kServiceInvoiceLayout;
        InvoiceRecord record(layout);
        FileProblem problem;
        EXPECT_TRUE(TakeNextInvoiceNumber(record, problem)) << problem.text;
        record.setPadded(service ? int{service::Status} : int{standalone::Status}, status);
        record.setPadded(service ? int{service::InvDate} : int{standalone::InvDate}, invoiced);
        // The name carries the invoice number, which lets a test work out the customer column from
        // the number column alone.
        record.setPadded(service ? int{service::BillName} : int{standalone::BillName},
                         "Customer " + std::to_string(record.number));
        record.setValue(service ? service::Qty(1) : standalone::Qty(1), 1);
        record.setValue(service ? service::Dollars(1) : standalone::Dollars(1), dollars);
        record.setValue(service ? service::Cents(1) : standalone::Cents(1), cents);
        EXPECT_TRUE(WriteInvoice(record, problem)) << problem.text;
        char text[48];
        // FormatCents returns the length it wrote, and the string is built from that length, so no
        // terminating zero is needed. The expected balance comes from ComputeAmounts, not from a
        // sum repeated here.
        balance = std::string(text, FormatCents(ComputeAmounts(record).balance, 0, text));
        return record.number;
    }

    fs::path shop_;

  private:
    fs::path previous_;
};

// Splits CSV text into rows of fields with the quotes resolved: the line "a, ""b""",c gives the
// two fields a, "b" and c. Lines are cut first, so a line break inside quotes is not supported.
// Every row has at least one field, even that of a blank line, so row[0] can always be read.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> row(1);
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            // Must be tested before the single quote: inside quotes a doubled one stands for one
            // character, and the ++i steps over its second half.
            if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"')
                row.back() += line[++i];
            else if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted)
                row.emplace_back();
            else
                row.back() += c;
        }
        rows.push_back(row);
    }
    return rows;
}

// An amount as printed, "-12.34", in cents.
std::int64_t CentsOf(std::string amount) {
    // Dropping the point gives cents only with exactly two decimals: "-12.34" becomes -1234, and
    // "-0.05" becomes "-005", thus -5, with its sign kept. Text that is no number makes stoll
    // throw.
    amount.erase(std::remove(amount.begin(), amount.end(), '.'), amount.end());
    return std::stoll(amount);
}

// Column 5 is the balance. The words returned when there is no such row can equal no amount, so a
// comparison with one fails and shows why.
std::string AllTotal(const std::string& csv) {
    for (const auto& row : CsvRows(csv))
        if (row[0] == "all") return row[5];
    return "no total row";
}

TEST_F(Aging, TheTotalInAllIsTheOpenInvoicesReportsTotalOnTheDemoAndOnAMix) {
    // A fixed date keeps the result independent of the day the test runs.
    const Outcome demo = RunAging({shop_.string(), "--as-of", "01/20/2027", "--csv"});
    ASSERT_EQ(demo.status, 0) << demo.err;
    EXPECT_EQ(AllTotal(demo.out), ReportTotal());
    // The fixed amount catches the case where the tool and the report module are wrong in the same
    // way.
    EXPECT_EQ(AllTotal(demo.out), "739.09");

    // Hundreds of open balances with cents, some negative, between paid
    // ones: the total is their sum to the cent.
    std::int64_t plain = 73909;
    std::string balance;
    for (int i = 0; i < 400; ++i) {
        const InvoiceLayout& layout = i % 3 == 0 ? kServiceInvoiceLayout : kStandaloneInvoiceLayout;
        // Every seventh amount is zero or negative: i = 7 gives -91 dollars and 19 cents, i = 1
        // gives 1037 dollars and 17 cents.
        const std::int32_t dollars = i % 7 == 0 ? -(i * 13 % 900) : 1000 + i * 37 % 9000;
        // Every fifth invoice has a date that is no day of the calendar; it must count in the
        // total all the same.
        const char* date = i % 5 == 0 ? "99/99/99" : i % 2 ? "10/01/26" : "01/19/27";
        Add(layout, i % 4 == 3 ? "P" : "O", date, dollars, i * 17 % 100, balance);
        // Paid invoices (i = 3, 7, 11 and so on) stay out of the sum, which is kept in whole cents
        // so that it cannot pick up rounding errors.
        if (i % 4 != 3) plain += CentsOf(balance);
    }
    const std::string report = ReportTotal();
    char plainText[48];
    // FormatCents returns the length; the zero is put behind the text because the comparison reads
    // it as a C string.
    plainText[FormatCents(plain, 0, plainText)] = 0;
    EXPECT_EQ(report, plainText);

    const Outcome csv = RunAging({shop_.string(), "--as-of", "01/20/2027", "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(AllTotal(csv.out), report);
    const Outcome text = RunAging({shop_.string(), "--as-of", "01/20/2027"});
    ASSERT_EQ(text.status, 0) << text.err;
    // 302 is the demo's 2 open invoices and the 300 of the 400 added here that are not paid. The
    // line breaks on both sides make the whole line match, not a part of it.
    EXPECT_NE(text.out.find("\nTotal accounts receivable: 302 invoices, $" + report + "\n"),
              std::string::npos)
        << text.out;
}

// A full file of the layout, as the benchmarks make it: every number to the
// last, every other one open, a price with cents on every third line.
void WriteFullFile(const InvoiceLayout& layout) {
    const bool service = &layout == &kServiceInvoiceLayout;
    const int lines = service ? service::kMaterialLines : standalone::kMaterialLines;
    std::FILE* file = std::fopen(layout.fileName, "wb");
    ASSERT_NE(file, nullptr);
    InvoiceRecord record(layout);
    for (std::int32_t n = layout.base; n <= kLastInvoiceNumber; ++n) {
        // One record serves for the whole file, so it is cleared each time. The record at
        // layout.base gets nothing but its number.
        record.clear();
        record.number = n;
        if (n > layout.base) {
            record.setText(service ? int{service::BillName} : int{standalone::BillName},
                           "Customer " + std::to_string(n));
            record.setText(service ? int{service::Status} : int{standalone::Status},
                           n % 2 == 0 ? "O" : "P");
            record.setText(service ? int{service::InvDate} : int{standalone::InvDate}, "01/19/27");
            for (int k = 1; k <= lines; k += 3) {
                record.setValue(service ? service::Qty(k) : standalone::Qty(k), 1 + n % 7);
                record.setValue(service ? service::Dollars(k) : standalone::Dollars(k), n % 500);
                record.setValue(service ? service::Cents(k) : standalone::Cents(k), n % 100);
            }
        }
        char bytes[kLongestInvoiceRecord];
        const auto length = static_cast<std::size_t>(layout.recordLength);
        ASSERT_TRUE(FormatRecordBytes(record, bytes));
        ASSERT_EQ(std::fwrite(bytes, 1, length, file), length);
    }
    // Buffered bytes may be written only now, so a failed write can first show here.
    ASSERT_EQ(std::fclose(file), 0);
}

// The balances open.inv lists, in cents, added up.
std::int64_t ListedBalances(const std::string& report) {
    // "%ld   %s  %s      %8.2f   %s": five digits, two dates of 8, the balance.
    constexpr std::size_t kBalanceAt = 5 + 3 + 8 + 2 + 8 + 6;
    std::int64_t sum = 0;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        // Only lines that begin with a digit are invoices; headings and the total line are passed
        // over.
        if (line.empty() || line[0] < '0' || line[0] > '9') continue;
        // The balance field starts at column 32 and is padded on the left to 8 characters; the
        // extraction below skips the padding, and a wider amount is still read whole.
        std::istringstream rest(line.substr(kBalanceAt));
        std::string amount;
        rest >> amount;
        sum += CentsOf(amount);
    }
    return sum;
}

TEST_F(Aging, OnFullFilesTheReceivableIsTheSumOfTheListedBalances) {
    WriteFullFile(kStandaloneInvoiceLayout);
    WriteFullFile(kServiceInvoiceLayout);
    const std::string total = ReportTotal();
    // Reads the report that ReportTotal has just written, so it must come after that call.
    const std::int64_t listed = ListedBalances(ReadAll(kOpenInvoicesReport));
    // Keeps a listing in which no line was recognized from passing as a sum of 0.
    ASSERT_GT(listed, 0);
    EXPECT_EQ(CentsOf(total), listed);
    const Outcome csv = RunAging({shop_.string(), "--as-of", "01/20/2027", "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(AllTotal(csv.out), total);
}

// The cases sit on both sides of each group's limits: 0 and 1, 30 and 31, 60 and 61, 90 and 91
// days. For example, 12/31/27 is 31 days of January, 29 of February and 1 more before 03/01/28, so
// 61. Years 69 and 70 straddle the change of century, and a lower-case "o" does not count as open.
TEST_F(Aging, EachOpenInvoiceFallsInTheGroupOfItsAgeOnTheAsOfDate) {
    struct Case {
        bool service;
        const char* status;
        const char* invoiced;
        const char* group;  // nullptr: not listed
        const char* age;
    };
    // As of 03/01/2028, a leap year: February has 29 days.
    const Case cases[] = {
        {false, "O", "03/01/28", "current", "0"},
        {true, "O", "03/02/28", "current", "-1"},
        {false, "O", "02/29/28", "1-30", "1"},
        {true, "O", "01/31/28", "1-30", "30"},
        {false, "O", "01/30/28", "31-60", "31"},
        {true, "O", "01/01/28", "31-60", "60"},
        {false, "O", "12/31/27", "61-90", "61"},
        {true, "O", "12/02/27", "61-90", "90"},
        {false, "O", "12/01/27", "over-90", "91"},
        {true, "O", "12/31/69", "current", "-15280"},  // 2069
        {false, "O", "01/01/70", "over-90", "21244"},  // 1970
        {true, "O", "12/31/99", "over-90", "10288"},
        {false, "O", "01/01/00", "over-90", "10287"},
        {true, "O", "02/29/27", "unreadable", ""},  // 2027 has no 29th
        {false, "O", "13/01/27", "unreadable", ""},
        {true, "O", "00/10/27", "unreadable", ""},
        {false, "O", "1/5/28", "unreadable", ""},
        {true, "O", "", "unreadable", ""},
        {false, "O", "03-01-28", "unreadable", ""},
        {true, "o", "03/01/28", nullptr, ""},
        {false, "P", "03/01/28", nullptr, ""},
        {true, " ", "03/01/28", nullptr, ""},
    };
    // The pointer also marks what is still to be found: it is set to null once the invoice's row
    // has been seen.
    struct Expected {
        const Case* what;
        std::string balance;
    };
    std::map<std::string, Expected> expected;  // by number
    // The price grows by 10 dollars per case (1.25, 11.25, 21.25), so a balance shown on the wrong
    // invoice's row is noticed.
    for (const Case& c : cases) {
        std::string balance;
        const std::int32_t number =
            Add(c.service ? kServiceInvoiceLayout : kStandaloneInvoiceLayout, c.status, c.invoiced,
                static_cast<std::int32_t>(expected.size() * 10 + 1), 25, balance);
        expected[std::to_string(number)] = {&c, balance};
    }
    const Outcome run = RunAging({shop_.string(), "--as-of", "03/01/2028", "--csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = CsvRows(run.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"group", "number", "kind", "invoice_date",
                                                 "age_days", "balance", "customer"}));
    // A group's place in this list is its rank in the output, with the grand total last.
    const std::vector<std::string> order = {"current", "1-30",       "31-60", "61-90",
                                            "over-90", "unreadable", "all"};
    std::map<std::string, double> sums;
    std::size_t lastGroup = 0;
    std::string lastKind = "stand-alone";
    long lastNumber = 0;
    int listed = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto& row = rows[i];
        // Fatal, because the columns up to row[6] are read below without further checks.
        ASSERT_EQ(row.size(), 7u) << run.out;
        // A name not in the list gives order.size(), which the next check refuses.
        const std::size_t group = std::find(order.begin(), order.end(), row[0]) - order.begin();
        ASSERT_LT(group, order.size()) << row[0];
        EXPECT_GE(group, lastGroup) << "groups out of order at " << row[1];
        // Each group starts its order afresh; with these values its first row may be of either
        // kind.
        if (group != lastGroup) lastKind = "stand-alone", lastNumber = 0;
        lastGroup = group;
        if (row[2] == "total") {
            char sum[32];
            // Adding doubles may leave tiny errors, which rounding to two decimals removes before
            // the texts are compared.
            std::snprintf(sum, sizeof sum, "%.2f", sums[row[0]]);
            // Rows are summed under their own group's name, so nothing is ever added under "all"
            // and there is no sum here to hold against it.
            if (row[0] != "all") {
                EXPECT_EQ(row[5], sum) << "the total of " << row[0];
            }
            continue;
        }
        // Within a group, stand-alone invoices first, each kind by number.
        const bool kindAfter = row[2] == "service" && lastKind == "stand-alone";
        // The number may fall only at the one step from stand-alone to service; a stand-alone row
        // after a service row fails, as does a number that repeats.
        EXPECT_TRUE(kindAfter || (row[2] == lastKind && std::stol(row[1]) > lastNumber))
            << "out of order at " << row[1];
        lastKind = row[2];
        lastNumber = std::stol(row[1]);
        ++listed;
        sums[row[0]] += std::strtod(row[5].c_str(), nullptr);
        const auto found = expected.find(row[1]);
        if (found == expected.end()) continue;  // the demo's
        const Case& c = *found->second.what;
        SCOPED_TRACE(std::string("invoice date '") + c.invoiced + "' status '" + c.status + "'");
        // Fatal, since the comparison below needs a group name and not a null pointer.
        ASSERT_NE(c.group, nullptr) << "a paid invoice is listed";
        EXPECT_EQ(row[0], c.group);
        EXPECT_EQ(row[2], c.service ? "service" : "stand-alone");
        std::string invoiced = c.invoiced;
        // The date column shows the stored field at its full width, so "1/5/28" is expected with
        // two blanks behind it and an empty date as eight blanks.
        invoiced.resize(8, ' ');
        EXPECT_EQ(row[3], invoiced);
        EXPECT_EQ(row[4], c.age);
        EXPECT_EQ(row[5], found->second.balance);
        EXPECT_EQ(row[6], "Customer " + row[1]);
        found->second.what = nullptr;
    }
    // What was never seen must be a case that expects no row.
    for (const auto& [number, left] : expected)
        if (left.what != nullptr) {
            EXPECT_EQ(left.what->group, nullptr) << number << " not listed";
        }
    // 22 cases less the 3 that are not open make 19. The count also covers rows that match no case
    // and were passed over above.
    EXPECT_EQ(listed, 2 + 19);  // the demo's two and every open one here
}

TEST_F(Aging, UsageAndInstallationErrorsEndWithStatus2AndOneLine) {
    // Ends the messages about wrong arguments; those about the directory itself go without it.
    const std::string help = " (see wrench aging --help)\n";
    const std::string dir = shop_.string();
    fs::create_directory(shop_ / "bare");
    const std::string bare = (shop_ / "bare").string();
    const struct {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{}, "no directory given" + help},
        {{dir, "--as-of"}, "--as-of needs a date MM/DD/YYYY" + help},
        {{dir, "--as-of", "02/30/2028"}, "--as-of 02/30/2028 is not a date MM/DD/YYYY" + help},
        {{dir, "--as-of", "2/3/2028"}, "--as-of 2/3/2028 is not a date MM/DD/YYYY" + help},
        {{dir, "--as-of", "02/03/28"}, "--as-of 02/03/28 is not a date MM/DD/YYYY" + help},
        {{dir, "--as-of", "01/01/2028", "--as-of", "01/02/2028"}, "--as-of given twice" + help},
        {{dir, "--xml"}, "unknown option --xml" + help},
        {{dir, dir}, "more than one directory given" + help},
        {{bare}, bare + " is not an installation (wo.dat, inv.dat, 40000.dat missing)\n"},
        {{dir + "/none"}, dir + "/none is not a directory\n"},
    };
    for (const auto& c : cases) {
        const Outcome run = RunAging(c.words);
        EXPECT_EQ(run.status, 2) << c.err;
        // Compares all of standard error, so a second line would fail too.
        EXPECT_EQ(run.err, "wrench aging: " + c.err);
        EXPECT_EQ(run.out, "");
    }

    const Outcome usage = RunAging({"--help"});
    EXPECT_EQ(usage.status, 0);
    // rfind from position 0 can match only at the very start, so this tests how the text begins.
    EXPECT_EQ(usage.out.rfind("usage: wrench aging DIR [--as-of MM/DD/YYYY] [--csv]\n", 0), 0u);
    EXPECT_NE(usage.out.find("years 00-69 are 2000-2069, 70-99 are\n1970-1999"), std::string::npos);

    // Today by default.
    const Outcome today = RunAging({dir});
    EXPECT_EQ(today.status, 0) << today.err;
    // The date itself is left unchecked, as it changes with the day of the run.
    EXPECT_EQ(today.out.rfind("Aging of open invoices in " + dir + " as of ", 0), 0u);

    // A file that cannot be scanned gives no list: its total would be wrong.
    std::ofstream(shop_ / "inv.dat", std::ios::app) << "garbage";
    // Comes last because inv.dat stays damaged from here on. The temporary stream above is closed
    // at the end of its statement, so the added bytes are in the file before the program starts.
    const Outcome broken = RunAging({dir});
    EXPECT_EQ(broken.status, 2);
    EXPECT_EQ(broken.err.rfind("wrench aging: ", 0), 0u) << broken.err;
    EXPECT_EQ(broken.out, "");
}

}  // namespace
