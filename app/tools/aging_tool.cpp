// SPDX-License-Identifier: Apache-2.0
#include "app/tools/aging_tool.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/calendar.h"
#include "app/invoices/invoice_amounts.h"
#include "app/invoices/invoice_file.h"
#include "app/invoices/invoice_reports.h"
#include "app/tools/shop_tool.h"
#include "app/tools/tool_options.h"

namespace wrench::app {

namespace {

namespace chr = std::chrono;

// Reads the open invoices of both kinds into memory, puts each in an age group and writes the list
// as text or CSV. RunAgingTool settles the as-of day and enters the installation, then runs
// ScanKind once per layout on one shared Aging. WriteText or WriteCsv then walks that Aging group
// by group. Output gathers in Out and reaches standard output only at the end, so a failed scan
// leaves no partial list there.
constexpr const char* kTool = "aging";

constexpr const char* kAgingUsage =
    "usage: wrench aging DIR [--as-of MM/DD/YYYY] [--csv]\n"
    "\n"
    "Lists every open invoice of the installation DIR, stand-alone (40000.dat)\n"
    "and service (inv.dat), with its balance due, grouped by the age of its\n"
    "invoice date on the as-of date: current (invoiced that day or later),\n"
    "1-30, 31-60, 61-90 and over 90 days, each group with its total, then a\n"
    "group for every open invoice whose date cannot be read (not MM/DD/YY, or\n"
    "no such day). The total in all is the total accounts receivable of the\n"
    "open-invoices report. Within a group, stand-alone invoices come first,\n"
    "each kind in number order, as in that report.\n"
    "\n"
    "Invoice dates are MM/DD/YY: years 00-69 are 2000-2069, 70-99 are\n"
    "1970-1999.\n"
    "\n"
    "  --as-of MM/DD/YYYY  the day the ages are counted to (default: today)\n"
    "  --csv               comma-separated values instead: a heading row\n"
    "                      group,number,kind,invoice_date,age_days,balance,customer\n"
    "                      then a row per invoice, a total row per group (kind\n"
    "                      'total') and the total in all (group 'all').\n"
    "\n"
    "Exit status: 0 when the list was written, 2 for a usage or installation\n"
    "error or an invoice file that cannot be read.\n";

// Holds only an upper limit; the lower one is whatever the row before it leaves over.
struct AgeGroup {
    const char* title;
    const char* key;      // the group column of --csv
    std::int32_t oldest;  // the most days an invoice of the group is old
};
// No 32-bit age is greater, so a group with this limit takes whatever reaches it.
constexpr std::int32_t kNoAge = INT32_MAX;
// The limits must rise from row to row and the last must be kNoAge: GroupOf takes the first row
// that fits and has no other stop at the end of the table.
constexpr AgeGroup kGroups[] = {
    {"Current", "current", 0},   {"1-30 days", "1-30", 30},           {"31-60 days", "31-60", 60},
    {"61-90 days", "61-90", 90}, {"Over 90 days", "over-90", kNoAge},
};
constexpr int kAgeGroups = static_cast<int>(std::size(kGroups));
// Kept out of kGroups so that GroupOf can never choose it. Its group number is kAgeGroups, one
// past the last age group.
constexpr AgeGroup kUnreadable = {"Invoice date cannot be read", "unreadable", kNoAge};
constexpr int kAllGroups = kAgeGroups + 1;

const AgeGroup& Group(int group) {
    return group < kAgeGroups ? kGroups[group] : kUnreadable;
}

// Limits are inclusive: age 30 passes row 0 and stops at row 1 (1-30), 31 goes on to row 2, 91
// ends in the last row. A negative age, an invoice dated after the as-of day, stays in row 0,
// Current.
int GroupOf(std::int32_t age) {
    int group = 0;
    while (age > kGroups[group].oldest) ++group;
    return group;
}

// For an invoice in the unreadable group age stays 0 and means nothing, so both writers test the
// group before they print it.
struct OpenInvoice {
    std::int32_t number;
    std::int32_t age;      // days from the invoice date to the as-of date
    std::int64_t balance;  // in cents
    std::uint8_t group;
    bool service;
    char date[9];   // as the file holds it
    char name[31];  // the widest name of either kind, its trailing blanks left out
};

// A text field as "%s" prints it, up to a NUL or its line end, into out
// (size bytes with its NUL).
void CopyText(const InvoiceFields::Text& text, char* out, std::size_t size) {
    // The test n + 1 < size keeps one byte for the NUL: with the 9 bytes of a date at most 8
    // characters are copied. size must be at least 1, as the NUL is written even for an empty
    // field.
    std::size_t n = 0;
    for (int i = 0; i < text.length && n + 1 < size && text.at[i] != 0 && text.at[i] != '\n'; ++i)
        out[n++] = text.at[i];
    out[n] = 0;
}

// Strips spaces only, and a text of nothing but spaces becomes empty.
void TrimBlanks(char* text) {
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = 0;
}

// totals and counts are indexed by group number, the unreadable group included; receivable runs
// over all groups at once.
struct Aging {
    std::vector<OpenInvoice> invoices;
    std::int64_t totals[kAllGroups] = {};  // in cents
    int counts[kAllGroups] = {};
    ReceivableTotal receivable;
};

// Adds to aging rather than replacing it, so the order of the calls is the order of the invoices
// within a group. On false the reason is in problem, and aging may already hold part of the file.
bool ScanKind(const InvoiceLayout& layout, chr::sys_days asOf, Aging& aging, FileProblem& problem) {
    InvoiceScan scan(layout);
    if (!scan.open(problem)) return false;
    InvoiceFields fields;
    std::int32_t number = 0;
    // The numbers are read for the open invoices alone.
    while (scan.nextText(fields, number, problem)) {
        if (!IsOpenInvoice(layout, fields)) continue;
        // Has to run before ComputeAmounts, which works on fields.values.
        scan.readNumbers(fields);
        OpenInvoice invoice{};
        invoice.number = number;
        invoice.service = layout.which == InvoiceKind::Service;
        invoice.balance = ComputeAmounts(layout, fields.values).balance;
        const InvoiceFields::Text date = fields.text(layout.textRoles.invoiceDate);
        CopyText(date, invoice.date, sizeof invoice.date);
        CopyText(fields.text(layout.textRoles.billName), invoice.name, sizeof invoice.name);
        TrimBlanks(invoice.name);
        // Parses the field at its full length, not the copy cut to 8 characters, so extra
        // characters after a date are not hidden from the parser.
        const std::optional<chr::sys_days> day =
            ParseDate(std::string_view(date.at, static_cast<std::size_t>(date.length)), 2);
        if (day) {
            // Subtracting day counts takes care of month lengths and leap years: 01/31/24 seen
            // from 03/01/2024 is 30 days old, so it falls in 1-30.
            invoice.age = static_cast<std::int32_t>((asOf - *day).count());
            invoice.group = static_cast<std::uint8_t>(GroupOf(invoice.age));
        } else {
            // An unreadable date does not drop the invoice: its balance still counts in the totals
            // below.
            invoice.group = kAgeGroups;
        }
        aging.totals[invoice.group] += invoice.balance;
        ++aging.counts[invoice.group];
        aging.receivable.add(invoice.balance);
        aging.invoices.push_back(invoice);
    }
    // The loop ends both at the end of the file and on a failure; only the text in problem tells
    // them apart. It must therefore be empty when the scan starts.
    return problem.text[0] == 0;
}

// ---- output ----------------------------------------------------------------

class Out {
  public:
    void put(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char line[256];
        va_list arguments;
        va_start(arguments, format);
        // vsnprintf returns the length the whole text would have had, not what fitted. The min
        // below keeps the append inside line: for a length of 300 it takes 255 bytes. A negative
        // return, a format error, adds nothing.
        const int length = std::vsnprintf(line, sizeof line, format, arguments);
        va_end(arguments);
        if (length > 0) text_.append(line, std::min<std::size_t>(length, sizeof line - 1));
    }
    // A value for a CSV row, quoted when it holds a comma, a quote, a line
    // end or blanks at either end.
    void csv(std::string_view value) {
        const bool quoted = value.find_first_of(",\"\r\n") != std::string_view::npos ||
                            (!value.empty() && (value.front() == ' ' || value.back() == ' '));
        if (!quoted) {
            text_.append(value);
            return;
        }
        text_ += '"';
        for (char c : value) {
            // A quote inside a quoted value is doubled: 5" hose, red becomes "5"" hose, red".
            if (c == '"') text_ += '"';
            text_ += c;
        }
        text_ += '"';
    }
    void raw(std::string_view value) { text_.append(value); }
    // The flush is part of the check, since fwrite may only fill a buffer and a full disk then
    // shows up at the flush.
    bool write() {
        return std::fwrite(text_.data(), 1, text_.size(), stdout) == text_.size() &&
               std::fflush(stdout) == 0;
    }

  private:
    std::string text_;
};

const char* KindName(const OpenInvoice& invoice) {
    return invoice.service ? "service" : "stand-alone";
}

std::string Amount(std::int64_t cents, int width) {
    char text[48];
    const int n = FormatCents(cents, width, text);
    return std::string(text, static_cast<std::size_t>(n));
}

// A date as it is shown: every character that is not printable as '?'.
std::string Shown(const char* text) {
    std::string shown = text;
    // One '?' for each byte replaced, so the length stays the same and a control character such as
    // a tab cannot shift the columns.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) > '~') c = '?';
    return shown;
}

// Goes through all invoices once per group, which keeps the scan order within each group without a
// sort.
void WriteText(const Aging& aging, const std::string& directory, const char* asOf, Out& out) {
    out.put("Aging of open invoices in %s as of %s\n", directory.c_str(), asOf);
    for (int group = 0; group < kAllGroups; ++group) {
        // The unreadable group is the last, so leaving the loop skips just that one. Empty age
        // groups are still shown, with a total of 0 invoices.
        if (group == kAgeGroups && aging.counts[group] == 0) break;
        out.put("\n%s\n", Group(group).title);
        if (aging.counts[group] > 0)
            out.put("  Inv No  Kind         Invce Dt   Days  Balance Due  Customer Name\n");
        for (const OpenInvoice& invoice : aging.invoices) {
            if (invoice.group != group) continue;
            char days[16] = "";
            // The column stays blank for the unreadable group, where there is no age to show.
            if (group < kAgeGroups) std::snprintf(days, sizeof days, "%d", invoice.age);
            out.put("  %6d  %-11s  %-8s  %5s  %11s  %s\n", invoice.number, KindName(invoice),
                    Shown(invoice.date).c_str(), days, Amount(invoice.balance, 11).c_str(),
                    invoice.name);
        }
        out.put("  Total %s: %d invoice%s, $%s\n", Group(group).title, aging.counts[group],
                aging.counts[group] == 1 ? "" : "s", Amount(aging.totals[group], 0).c_str());
    }
    // The count is summed over the groups, while the amount comes from receivable, which ScanKind
    // fed with the same balances.
    int count = 0;
    for (int n : aging.counts) count += n;
    out.put("\nTotal accounts receivable: %d invoice%s, $%s\n", count, count == 1 ? "" : "s",
            Amount(aging.receivable.cents, 0).c_str());
}

// Each row has the seven columns of the heading, so a change to one put here must keep the commas
// in step with it.
void WriteCsv(const Aging& aging, Out& out) {
    out.raw("group,number,kind,invoice_date,age_days,balance,customer\n");
    for (int group = 0; group < kAllGroups; ++group) {
        for (const OpenInvoice& invoice : aging.invoices) {
            if (invoice.group != group) continue;
            out.put("%s,%d,%s,", Group(group).key, invoice.number, KindName(invoice));
            // Written as the file holds it, without the '?' of the text list; csv adds quotes
            // where the characters call for them.
            out.csv(invoice.date);
            // Both branches write the comma after the date and the one after the age, so the
            // balance stays in the sixth column when the age is empty.
            if (group < kAgeGroups)
                out.put(",%d,", invoice.age);
            else
                out.raw(",,");
            out.put("%s,", Amount(invoice.balance, 0).c_str());
            out.csv(invoice.name);
            out.raw("\n");
        }
        // Age groups get a total row even when empty; the unreadable group gets one only when it
        // has invoices.
        if (group < kAgeGroups || aging.counts[group] > 0)
            out.put("%s,,total,,,%s,\n", Group(group).key, Amount(aging.totals[group], 0).c_str());
    }
    out.put("all,,total,,,%s,\n", Amount(aging.receivable.cents, 0).c_str());
}

struct Options {
    std::string directory;
    std::string asOf;
    bool csv = false;
};

// The options, in the order of ToolArguments' slots.
enum AgingOption { kAsOf, kCsv };
constexpr OptionRow kAgingOptions[] = {
    {"--as-of", nullptr, "a date MM/DD/YYYY"},
    {"--csv", nullptr, nullptr},
};

}  // namespace

int RunAgingTool(int argc, char** argv) {
    ToolArguments arguments;
    if (const int status =
            ReadToolArguments(kTool, kAgingOptions, kAgingUsage, argc, argv, arguments);
        status != kGoOn)
        return status;
    Options options;
    if (const std::string problem = TheOneDirectory(arguments, options.directory); !problem.empty())
        return ToolUsageError(kTool, problem.c_str());
    options.csv = arguments.given[kCsv];
    const bool asOfGiven = arguments.given[kAsOf];
    options.asOf = arguments.values[kAsOf];

    std::optional<chr::sys_days> asOf;
    // Tests whether the option was given, not whether its value is empty, so an empty value goes
    // to ParseDate instead of quietly meaning today.
    if (asOfGiven) {
        asOf = ParseDate(options.asOf, 4);
        if (!asOf)
            return ToolUsageError(
                kTool, ("--as-of " + options.asOf + " is not a date MM/DD/YYYY").c_str());
    } else {
        asOf = Today();
        if (!asOf) return ToolFailure(kTool, "cannot tell today's date; give --as-of");
    }
    // Rebuilt from the day count, so the heading has one form, such as 03/01/2024, for a given
    // date and for today alike.
    const chr::year_month_day asOfDate{*asOf};
    char asOfText[16];
    std::snprintf(asOfText, sizeof asOfText, "%02u/%02u/%04d",
                  static_cast<unsigned>(asOfDate.month()), static_cast<unsigned>(asOfDate.day()),
                  static_cast<int>(asOfDate.year()));

    // Comes before chdir, because a relative DIR would point somewhere else afterwards.
    if (!IsToolInstallation(kTool, options.directory)) return 2;
    // ScanKind is given a layout but no directory, so the working directory is what leads it to
    // this installation's files.
    if (::chdir(options.directory.c_str()) != 0)
        return ToolFailure(
            kTool, ("cannot work in " + options.directory + ": " + std::strerror(errno)).c_str());

    // Shared by both scans, so the totals cover both kinds; the first scan that fails ends the run
    // before anything is written.
    Aging aging;
    FileProblem problem;
    // In the order of the open-invoices report.
    for (const InvoiceLayout* layout : kInvoiceLayouts)
        if (!ScanKind(*layout, *asOf, aging, problem)) return ToolFailure(kTool, problem.text);

    Out out;
    if (options.csv)
        WriteCsv(aging, out);
    else
        WriteText(aging, options.directory, asOfText, out);
    if (!out.write())
        return ToolFailure(kTool,
                           (std::string("cannot write the list: ") + std::strerror(errno)).c_str());
    return 0;
}

}  // namespace wrench::app
