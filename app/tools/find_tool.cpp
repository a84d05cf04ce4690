// SPDX-License-Identifier: Apache-2.0
#include "app/tools/find_tool.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/invoices/invoice_amounts.h"
#include "app/invoices/invoice_file.h"
#include "app/invoices/invoice_search.h"
#include "app/tools/export_tool.h"
#include "app/tools/shop_tool.h"
#include "app/tools/tool_options.h"
#include "app/workorders/work_order_file.h"
#include "app/workorders/work_order_search.h"

namespace wrench::app {

namespace {

// Searches the work order file, then each invoice file, for one text and writes the hits as a
// single sorted list. RunFindTool checks the command's words, moves into the installation and
// calls FindRecords, which reads the current directory and so needs that move first. The searches
// hand their hits to KeepWorkOrder or KeepInvoice, which add them to the Search they are given as
// a void pointer. Only when all scans have succeeded are the matches sorted and passed to
// AppendMatch, so a failed scan leaves the output string as it was.
constexpr const char* kFindUsage =
    "usage: wrench find DIR TEXT [--csv]\n"
    "\n"
    "Lists every work order, service invoice and stand-alone invoice of the\n"
    "installation DIR whose name, address, city, telephone, make, model,\n"
    "problem or diagnosis lines, part numbers or purchase order number hold\n"
    "TEXT, regardless of case: one line each, newest number first\n"
    "(at one number: the work order, then the service, then the stand-alone\n"
    "invoice), with its kind, number, date, status, name and, for an invoice,\n"
    "the balance due as its printout computes it. The base records are left out.\n"
    "\n"
    "  --csv   the same as CSV, with a header row.\n"
    "\n"
    "Exit status: 0 whether or not anything was found, 2 for a usage error, a\n"
    "directory that is no installation or a file that cannot be scanned.\n";

// The order has two uses: the values index kKindNames, and the sort in FindRecords puts the lower
// one first among records of the same number.
enum class Kind : unsigned char { WorkOrder, Service, Standalone };
constexpr const char* kKindNames[] = {"work order", "service invoice", "stand-alone invoice"};

struct Match {
    Kind kind;
    RecordMatch record;
    std::int64_t balance = 0;  // in cents
};

// What the search callbacks share. FindRecords sets kind and layout anew before each invoice scan;
// layout stays null during the work order scan, whose callback does not read it.
struct Search {
    Kind kind;
    const InvoiceLayout* layout;  // of the invoices searched
    std::vector<Match> matches;
};

void KeepWorkOrder(void* context, const RecordMatch& match) {
    static_cast<Search*>(context)->matches.push_back({Kind::WorkOrder, match});
}

// Works out the balance while the invoice's fields are at hand, since a Match keeps only the
// resulting cents.
void KeepInvoice(void* context, const RecordMatch& match, const InvoiceFields& fields) {
    Search& search = *static_cast<Search*>(context);
    search.matches.push_back(
        {search.kind, match, ComputeAmounts(*search.layout, fields.values).balance});
}

// A plain line, built in place with the widths of
// "%-19s  %5ld  %-8s  %-1s  %-30s  %10s": a field is never cut, a control
// character of a damaged field shows as a blank, and the trailing blanks go.
class PlainLine {
  public:
    // Text at the left or the right of its width, then the two blanks before the next.
    PlainLine& left(std::string_view text, std::size_t width) {
        put(text);
        // The min keeps the unsigned subtraction from wrapping when text is longer than width.
        // "work order" in 19 columns is followed by 19 - 10 + 2 = 11 blanks, a text of 25 by just
        // the 2.
        pad(width - std::min(width, text.size()) + 2);
        return *this;
    }
    PlainLine& right(std::string_view text, std::size_t width) {
        pad(width - std::min(width, text.size()));
        put(text);
        pad(2);
        return *this;
    }
    void appendTo(std::string& out) {
        while (length_ > 0 && text_[length_ - 1] == ' ') --length_;
        out.append(text_, length_);
        out += '\n';
    }

  private:
    void put(std::string_view text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, compare
        // below the blank and be lost.
        for (char c : text) text_[length_++] = static_cast<unsigned char>(c) < ' ' ? ' ' : c;
    }
    void pad(std::size_t count) {
        std::memset(text_ + length_, ' ', count);
        length_ += count;
    }

    // The widest line: 19 + 11 + 8 + 1 + 30 + FormatCents' 47 and six gaps of 2.
    char text_[160] = {};
    std::size_t length_ = 0;
};

void AppendMatch(const Match& match, bool csv, std::string& out) {
    char balance[48] = {};
    // For a work order balance stays empty, which gives an empty last CSV field or, in a plain
    // line, 12 blanks that appendTo trims.
    if (match.kind != Kind::WorkOrder) FormatCents(match.balance, 1, balance);
    const char* kind = kKindNames[static_cast<int>(match.kind)];
    const RecordMatch& record = match.record;
    if (csv) {
        std::string line;
        AppendCsvField(line, kind);
        AppendCsvField(line, std::to_string(record.number));
        for (std::string_view field : {record.date, record.status, record.name})
            AppendCsvField(line, field);
        line += ",";
        line += balance;
        out += line + "\r\n";
        return;
    }
    char number[16];
    // to_chars adds no ending NUL, so the length has to come from the pointer it returns.
    const std::to_chars_result written =
        std::to_chars(number, number + sizeof number, record.number);
    PlainLine()
        .left(kind, 19)
        .right({number, static_cast<std::size_t>(written.ptr - number)}, 5)
        .left(record.date, 8)
        .left(record.status, 1)
        .left(record.name, 30)
        .right(balance, 10)
        .appendTo(out);
}

// Each value is the position of its row in kFindOptions, because arguments.given is indexed by
// row; a new option goes into both at the same place.
enum FindOption { kCsv };
constexpr OptionRow kFindOptions[] = {{"--csv", nullptr, nullptr}};

}  // namespace

bool FindRecords(std::string_view text, bool csv, std::string& out, std::string& error) {
    const TextNeedle needle(text);
    Search search{Kind::WorkOrder, nullptr, {}};
    WorkOrderProblem problem;
    if (!SearchWorkOrders(needle, KeepWorkOrder, &search, problem)) {
        char message[96];
        DescribeWorkOrderProblem(problem, message, sizeof message);
        error = message;
        return false;
    }
    for (const InvoiceLayout* layout : kInvoiceLayouts) {
        // Both members must be set before the scan starts, as KeepInvoice reads them for each hit.
        search.kind = layout->which == InvoiceKind::Service ? Kind::Service : Kind::Standalone;
        search.layout = layout;
        FileProblem failed;
        if (!SearchInvoices(*layout, needle, KeepInvoice, &search, failed)) {
            error = failed.text;
            return false;
        }
    }
    // Numbers go down, kinds go up: 1204 comes before 1203, and at 1203 the work order before its
    // invoices. Being stable, the sort leaves records equal in both in the order the scan found
    // them.
    std::stable_sort(
        search.matches.begin(), search.matches.end(), [](const Match& a, const Match& b) {
            return a.record.number != b.record.number ? a.record.number > b.record.number
                                                      : a.kind < b.kind;
        });
    // The header row is written even when nothing matched, so a CSV reader still finds the
    // columns.
    if (csv) out += "kind,number,date,status,name,balance_due\r\n";
    for (const Match& match : search.matches) AppendMatch(match, csv, out);
    return true;
}

int RunFindTool(int argc, char** argv) {
    ToolArguments arguments;
    if (const int status =
            ReadToolArguments("find", kFindOptions, kFindUsage, argc, argv, arguments);
        status != kGoOn)
        return status;
    const std::vector<std::string>& operands = arguments.operands;
    if (operands.size() < 2) return ToolUsageError("find", "a directory and a text are needed");
    if (operands.size() > 2)
        return ToolUsageError("find", "more than a directory and a text given");
    const std::string& directory = operands[0];
    const std::string& text = operands[1];
    const bool csv = arguments.given[kCsv];
    // The operands are judged before EnterInstallation, which may undo an interrupted save and
    // changes the working directory.
    if (directory.empty()) return ToolUsageError("find", "an empty directory name");
    if (text.empty()) return ToolUsageError("find", "an empty text would match everything");
    // EnterInstallation has already printed its reason, so only the status is left to return.
    if (!EnterInstallation("find", directory)) return 2;
    std::string out, error;
    if (!FindRecords(text, csv, out, error)) return ToolFailure("find", error.c_str());
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : ToolFailure("find", "standard output cannot be written");
}

}  // namespace wrench::app
