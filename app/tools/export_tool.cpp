#include "app/tools/export_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/invoices/invoice_amounts.h"
#include "app/invoices/invoice_file.h"
#include "app/tools/shop_tool.h"
#include "app/workorders/work_order_file.h"

namespace wrench::app {

namespace {

constexpr const char* kExportUsage =
    "usage: wrench export DIR workorders|service|standalone [-o FILE]\n"
    "\n"
    "Writes the work orders, the service invoices or the stand-alone invoices\n"
    "of the installation DIR as CSV (RFC 4180, CR LF line ends): a header row of\n"
    "the field names, then one row per record in number order, the base record\n"
    "left out. NUMBER comes first, then every field of the record in file order\n"
    "without its padding (dates as stored, an invoice's numbers as stored); an\n"
    "invoice row ends in its amounts as the printout computes them, with two\n"
    "decimals: amount_material, amount_rate, amount_labour, amount_tax,\n"
    "amount_total, amount_paid and amount_balance.\n"
    "\n"
    "  -o FILE   where the CSV goes (default: standard output); it is written\n"
    "            beside FILE under a temporary name and then renamed over it.\n"
    "            FILE is a regular file or a new name, never a symbolic link, a\n"
    "            FIFO or a device, and never a file of an installation.\n"
    "\n"
    "Exit status: 0 when the CSV was written, 2 for a usage error, a directory\n"
    "that is no installation, a record file that cannot be read or an output\n"
    "that cannot be written.\n";

constexpr const char* kAmountColumns[] = {"amount_material", "amount_rate",  "amount_labour",
                                          "amount_tax",      "amount_total", "amount_paid",
                                          "amount_balance"};

// The rows gather here and go out a large piece at a time.
class CsvOut {
  public:
    explicit CsvOut(int fd) : fd_(fd) {}
    void row(std::string& line) {
        line += "\r\n";
        buffer_ += line;
        line.clear();
        if (buffer_.size() >= kPiece) flush();
    }
    bool flush() {
        std::size_t written = 0;
        while (!failed_ && written < buffer_.size()) {
            const ssize_t n = ::write(fd_, buffer_.data() + written, buffer_.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error_ = n < 0 ? errno : ENOSPC;
                failed_ = true;
            } else {
                written += static_cast<std::size_t>(n);
            }
        }
        buffer_.clear();
        return !failed_;
    }
    int error() const { return error_; }

  private:
    static constexpr std::size_t kPiece = 1 << 20;
    int fd_;
    bool failed_ = false;
    int error_ = 0;
    std::string buffer_;
};

struct WorkOrderExport {
    CsvOut& out;
    std::int32_t last;
    std::string line;
};

void ExportWorkOrder(void* context, const WorkOrderBytes& record) {
    WorkOrderExport& e = *static_cast<WorkOrderExport*>(context);
    if (record.number == kFirstWorkOrder || record.number > e.last) return;
    std::string_view fields[kWorkOrderFieldCount];
    SliceWorkOrderFields(record.bytes, fields, kWorkOrderFieldCount);
    AppendCsvField(e.line, std::to_string(record.number));
    for (std::string_view field : fields) AppendCsvField(e.line, Unpadded(field));
    e.out.row(e.line);
}

bool ExportWorkOrders(CsvOut& out, std::string& error) {
    std::string line;
    AppendCsvField(line, "NUMBER");
    for (const TextFieldRow& field : kWorkOrderFields) AppendCsvField(line, field.variable);
    out.row(line);
    WorkOrderProblem problem;
    WorkOrderExport e{out, 0, {}};
    std::int64_t size = 0;
    if (!ReadLastWorkOrderNumber(e.last, problem) ||
        !ReadEveryWorkOrderRecord(ExportWorkOrder, &e, size, problem)) {
        char text[96];
        DescribeWorkOrderProblem(problem, text, sizeof text);
        error = text;
        return false;
    }
    return true;
}

bool ExportInvoices(const InvoiceLayout& layout, CsvOut& out, std::string& error) {
    std::string line;
    AppendCsvField(line, "NUMBER");
    for (const TextFieldLayout& field : layout.text) AppendCsvField(line, field.name);
    for (std::size_t i = 0; i + 1 < layout.numbers.size(); ++i)
        AppendCsvField(line, layout.numbers[i].name);
    for (const char* column : kAmountColumns) AppendCsvField(line, column);
    out.row(line);

    const std::unique_ptr<InvoiceScan> scan = std::make_unique<InvoiceScan>(layout);
    FileProblem problem;
    if (!scan->open(problem)) {
        error = problem.text;
        return false;
    }
    InvoiceFields fields;
    std::int32_t number = 0;
    const std::size_t values = layout.numbers.size() - 1;
    while (scan->next(fields, number, problem)) {
        AppendCsvField(line, std::to_string(number));
        for (std::size_t i = 0; i < layout.text.size(); ++i) {
            const InvoiceFields::Text text = fields.text(static_cast<int>(i));
            AppendCsvField(line, Unpadded({text.at, static_cast<std::size_t>(text.length)}));
        }
        for (std::size_t i = 0; i < values; ++i)
            AppendCsvField(line, std::to_string(fields.values[i]));
        const InvoiceAmounts a = ComputeAmounts(layout, fields.values);
        for (std::int64_t amount :
             {a.material, a.rate, a.labour, a.tax, a.total, a.paid, a.balance}) {
            char text[48];
            AppendCsvField(line, {text, static_cast<std::size_t>(FormatCents(amount, 1, text))});
        }
        out.row(line);
    }
    if (problem.text[0] != 0) {
        error = problem.text;
        return false;
    }
    return true;
}

bool Export(const std::string& what, CsvOut& out, std::string& error) {
    if (what == "workorders") return ExportWorkOrders(out, error);
    return ExportInvoices(what == "service" ? kServiceInvoiceLayout : kStandaloneInvoiceLayout, out,
                          error);
}

// The CSV to FILE: a temporary file beside it, synced and renamed into place.
int ExportToFile(const std::string& what, const std::string& file) {
    namespace fs = std::filesystem;
    const fs::path target(file);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX.tmp";
    std::string temporary = (folder / hidden).string();
    const int fd = ::mkstemps(temporary.data(), 4);
    if (fd < 0) return ToolFailure("export", (file + ": " + std::strerror(errno)).c_str());
    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::string error;
    CsvOut out(fd);
    bool done = Export(what, out, error) && out.flush();
    if (done && (::fchmod(fd, 0666 & ~mask) != 0 || ::fsync(fd) != 0)) done = false;
    if (error.empty() && !done)
        error = file + ": " + std::strerror(out.error() ? out.error() : errno);
    if (::close(fd) != 0 && done) {
        done = false;
        error = file + ": " + std::strerror(errno);
    }
    if (done && ::rename(temporary.c_str(), file.c_str()) != 0) {
        done = false;
        error = file + ": " + std::strerror(errno);
    }
    if (!done) {
        ::unlink(temporary.c_str());
        return ToolFailure("export", error.c_str());
    }
    return 0;
}

int ExportToStandardOutput(const std::string& what) {
    std::string error;
    CsvOut out(STDOUT_FILENO);
    if (!Export(what, out, error)) return ToolFailure("export", error.c_str());
    if (!out.flush())
        return ToolFailure("export",
                           ("standard output: " + std::string(std::strerror(out.error()))).c_str());
    return 0;
}

// Whether file is one of the installation's record files; false with the
// reason when the system cannot tell (a file that is not there is none).
bool IsRecordFile(const std::string& file, bool& recordFile, std::string& error) {
    recordFile = false;
    struct stat output {};
    if (::stat(file.c_str(), &output) != 0) {
        if (errno == ENOENT) return true;
        error = file + ": " + std::strerror(errno);
        return false;
    }
    for (const char* name :
         {kWorkOrderFile, kServiceInvoiceLayout.fileName, kStandaloneInvoiceLayout.fileName}) {
        struct stat record {};
        if (::stat(name, &record) != 0) {
            error = std::string(name) + ": " + std::strerror(errno);
            return false;
        }
        if (record.st_dev == output.st_dev && record.st_ino == output.st_ino) {
            recordFile = true;
            return true;
        }
    }
    return true;
}

}  // namespace

void AppendCsvField(std::string& line, std::string_view value) {
    if (!line.empty()) line += ',';
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        line += value;
        return;
    }
    line += '"';
    for (char c : value) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

int RunExportTool(int argc, char** argv) {
    std::string directory, what, file;
    bool fileGiven = false;
    int operands = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kExportUsage, stdout);
            return 0;
        }
        if (arg == "-o") {
            if (fileGiven) return ToolUsageError("export", "-o given twice");
            if (i + 1 >= argc || argv[i + 1][0] == 0)
                return ToolUsageError("export", "-o needs a file");
            file = argv[++i];
            fileGiven = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return ToolUsageError("export", ("unknown option " + arg).c_str());
        } else if (operands == 2) {
            return ToolUsageError("export", "more than a directory and a kind given");
        } else {
            (operands++ == 0 ? directory : what) = arg;
        }
    }
    if (operands < 2)
        return ToolUsageError("export",
                              "a directory and workorders, service or standalone are needed");
    if (directory.empty()) return ToolUsageError("export", "an empty directory name");
    if (what != "workorders" && what != "service" && what != "standalone")
        return ToolUsageError("export",
                              (what + " is not workorders, service or standalone").c_str());
    // FILE is named from where wrench was started, before it moves to DIR.
    if (fileGiven) file = std::filesystem::absolute(file).string();
    if (!EnterInstallation("export", directory)) return 2;
    if (fileGiven) {
        bool recordFile = false;
        std::string error;
        if (!MayWriteOutput(file, error)) return ToolFailure("export", error.c_str());
        // Under another name too (a link to its folder): never over a record file.
        if (!IsRecordFile(file, recordFile, error)) return ToolFailure("export", error.c_str());
        if (recordFile)
            return ToolUsageError("export",
                                  (file + " is a record file of the installation").c_str());
    }
    return fileGiven ? ExportToFile(what, file) : ExportToStandardOutput(what);
}

}  // namespace wrench::app
