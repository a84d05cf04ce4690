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
#include "app/tools/export_tool.h"
#include "app/tools/shop_tool.h"
#include "app/workorders/work_order_file.h"

namespace wrench::app {

namespace {

constexpr const char* kFindUsage =
    "usage: wrench find DIR TEXT [--csv]\n"
    "\n"
    "Lists every work order, service invoice and stand-alone invoice of the\n"
    "installation DIR whose name, address, telephone, make, model or part\n"
    "numbers hold TEXT, regardless of case: one line each, newest number first\n"
    "(at one number: the work order, then the service, then the stand-alone\n"
    "invoice), with its kind, number, date, status, name and, for an invoice,\n"
    "the balance due as its printout computes it. The base records are left out.\n"
    "\n"
    "  --csv   the same as CSV, with a header row.\n"
    "\n"
    "Exit status: 0 whether or not anything was found, 2 for a usage error, a\n"
    "directory that is no installation or a file that cannot be scanned.\n";

enum class Kind : unsigned char { WorkOrder, Service, Standalone };
constexpr const char* kKindNames[] = {"work order", "service invoice", "stand-alone invoice"};

// The text sought, in lower case, and the table that folds what it meets.
class Needle {
  public:
    explicit Needle(std::string_view text) {
        for (int c = 0; c < 256; ++c)
            fold_[static_cast<std::size_t>(c)] =
                static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        for (char c : text) text_.push_back(static_cast<char>(fold(c)));
        first_ = static_cast<unsigned char>(text_[0]);
        firstUpper_ = first_ >= 'a' && first_ <= 'z' ? first_ - 'a' + 'A' : first_;
        const char last = text_.back();
        endsInPadding_ = last == ' ' || last == '\n' || last == '\r';
    }

    // Whether field, as printed and without its padding, holds the text. A
    // match of a text that does not end in padding ends inside the value, so
    // the padding need not be cut first; a NUL ends the value and the scan.
    bool foundIn(std::string_view field) const {
        const std::string_view value = endsInPadding_ ? Unpadded(field) : field;
        if (value.size() < text_.size()) return false;
        const std::size_t end = value.size() - text_.size();
        for (std::size_t at = 0; at <= end; ++at) {
            const auto c = static_cast<unsigned char>(value[at]);
            if (c == 0) return false;
            if (c != first_ && c != firstUpper_) continue;
            std::size_t i = 1;
            while (i < text_.size() && fold(value[at + i]) == static_cast<unsigned char>(text_[i]))
                ++i;
            if (i == text_.size()) return true;
        }
        return false;
    }

  private:
    unsigned char fold(char c) const { return fold_[static_cast<unsigned char>(c)]; }

    std::array<unsigned char, 256> fold_{};
    std::string text_;
    unsigned char first_ = 0, firstUpper_ = 0;
    bool endsInPadding_ = false;
};

// A short text kept in place: a match costs no allocation of its own.
template <std::size_t N>
struct Kept {
    char text[N] = {};
    unsigned char length = 0;
    Kept() = default;
    explicit Kept(std::string_view value) {
        length = static_cast<unsigned char>(std::min(value.size(), N));
        std::memcpy(text, value.data(), length);
    }
    std::string_view view() const { return {text, length}; }
};

struct Match {
    std::int32_t number;
    Kind kind;
    Kept<8> date;
    Kept<1> status;
    Kept<30> name;             // the longest name listed
    std::int64_t balance = 0;  // in cents
};

struct Search {
    const Needle& needle;
    std::vector<Match> matches;
};

constexpr WorkOrderField kSoughtWorkOrderFields[] = {kWoName, kWoAddress, kWoPhone, kWoMake,
                                                     kWoModel};

void SearchWorkOrder(void* context, const ScannedWorkOrder& record) {
    Search& search = *static_cast<Search*>(context);
    for (WorkOrderField field : kSoughtWorkOrderFields) {
        if (!search.needle.foundIn(record.fields[field])) continue;
        search.matches.push_back({record.number, Kind::WorkOrder,
                                  Kept<8>(Unpadded(record.fields[kWoDate])),
                                  Kept<1>(Unpadded(record.fields[kWoClass])),
                                  Kept<30>(Unpadded(record.fields[kWoName]))});
        return;
    }
}

// Where a kind of invoice keeps what is sought and what is listed.
struct InvoiceKind {
    const InvoiceLayout& layout;
    Kind kind;
    int date, status, name;
    int sought[5];  // names, addresses, telephone; the part numbers follow
    int part1, parts;
};
constexpr InvoiceKind kInvoiceKinds[] = {
    {kServiceInvoiceLayout,
     Kind::Service,
     service::InvDate,
     service::Status,
     service::BillName,
     {service::BillName, service::ShipName, service::BillAddr, service::ShipAddr,
      service::BillPhone},
     service::Part1,
     service::kMaterialLines},
    {kStandaloneInvoiceLayout,
     Kind::Standalone,
     standalone::InvDate,
     standalone::Status,
     standalone::BillName,
     {standalone::BillName, standalone::ShipName, standalone::BillAddr, standalone::ShipAddr,
      standalone::Phone},
     standalone::Part1,
     standalone::kMaterialLines},
};

std::string_view TextOf(const InvoiceFields& fields, int field) {
    const InvoiceFields::Text text = fields.text(field);
    return {text.at, static_cast<std::size_t>(text.length)};
}

int PartField(const InvoiceKind& kind, int line) {
    // Service parts alternate with their items; stand-alone parts stand together.
    return kind.kind == Kind::Service ? service::Part(line) : standalone::Part(line);
}

bool Sought(const InvoiceKind& kind, const InvoiceFields& fields, const Needle& needle) {
    for (int field : kind.sought)
        if (needle.foundIn(TextOf(fields, field))) return true;
    for (int line = 1; line <= kind.parts; ++line)
        if (needle.foundIn(TextOf(fields, PartField(kind, line)))) return true;
    return false;
}

bool SearchInvoices(const InvoiceKind& kind, Search& search, std::string& error) {
    const std::unique_ptr<InvoiceScan> scan = std::make_unique<InvoiceScan>(kind.layout);
    FileProblem problem;
    if (!scan->open(problem)) {
        error = problem.text;
        return false;
    }
    InvoiceFields fields;
    std::int32_t number = 0;
    while (scan->next(fields, number, problem)) {
        if (!Sought(kind, fields, search.needle)) continue;
        search.matches.push_back({number, kind.kind, Kept<8>(Unpadded(TextOf(fields, kind.date))),
                                  Kept<1>(Unpadded(TextOf(fields, kind.status))),
                                  Kept<30>(Unpadded(TextOf(fields, kind.name))),
                                  ComputeAmounts(kind.layout, fields.values).balance});
    }
    if (problem.text[0] != 0) {
        error = problem.text;
        return false;
    }
    return true;
}

// A plain line, built in place with the widths of
// "%-19s  %5ld  %-8s  %-1s  %-30s  %10s": a field is never cut, a control
// character of a damaged field shows as a blank, and the trailing blanks go.
class PlainLine {
  public:
    // Text at the left or the right of its width, then the two blanks before the next.
    PlainLine& left(std::string_view text, std::size_t width) {
        put(text);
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
    if (match.kind != Kind::WorkOrder) FormatCents(match.balance, 1, balance);
    const char* kind = kKindNames[static_cast<int>(match.kind)];
    if (csv) {
        std::string line;
        AppendCsvField(line, kind);
        AppendCsvField(line, std::to_string(match.number));
        for (std::string_view field : {match.date.view(), match.status.view(), match.name.view()})
            AppendCsvField(line, field);
        line += ",";
        line += balance;
        out += line + "\r\n";
        return;
    }
    char number[16];
    const std::to_chars_result written =
        std::to_chars(number, number + sizeof number, match.number);
    PlainLine()
        .left(kind, 19)
        .right({number, static_cast<std::size_t>(written.ptr - number)}, 5)
        .left(match.date.view(), 8)
        .left(match.status.view(), 1)
        .left(match.name.view(), 30)
        .right(balance, 10)
        .appendTo(out);
}

}  // namespace

bool FindRecords(std::string_view text, bool csv, std::string& out, std::string& error) {
    const Needle needle(text);
    Search search{needle, {}};
    WorkOrderProblem problem;
    if (!ScanWorkOrders(SearchWorkOrder, &search, problem)) {
        char message[96];
        DescribeWorkOrderProblem(problem, message, sizeof message);
        error = message;
        return false;
    }
    for (const InvoiceKind& kind : kInvoiceKinds)
        if (!SearchInvoices(kind, search, error)) return false;
    std::stable_sort(search.matches.begin(), search.matches.end(),
                     [](const Match& a, const Match& b) {
                         return a.number != b.number ? a.number > b.number : a.kind < b.kind;
                     });
    if (csv) out += "kind,number,date,status,name,balance_due\r\n";
    for (const Match& match : search.matches) AppendMatch(match, csv, out);
    return true;
}

int RunFindTool(int argc, char** argv) {
    std::string directory, text;
    bool csv = false;
    int operands = 0;
    bool options = true;  // until "--": a text may begin with a minus after it
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--help" || arg == "-h")) {
            std::fputs(kFindUsage, stdout);
            return 0;
        } else if (options && arg == "--csv") {
            csv = true;
        } else if (options && !arg.empty() && arg[0] == '-') {
            return ToolUsageError("find", ("unknown option " + arg).c_str());
        } else if (operands == 2) {
            return ToolUsageError("find", "more than a directory and a text given");
        } else {
            (operands++ == 0 ? directory : text) = arg;
        }
    }
    if (operands < 2) return ToolUsageError("find", "a directory and a text are needed");
    if (directory.empty()) return ToolUsageError("find", "an empty directory name");
    if (text.empty()) return ToolUsageError("find", "an empty text would match everything");
    if (!EnterInstallation("find", directory)) return 2;
    std::string out, error;
    if (!FindRecords(text, csv, out, error)) return ToolFailure("find", error.c_str());
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : ToolFailure("find", "standard output cannot be written");
}

}  // namespace wrench::app
