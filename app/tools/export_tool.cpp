// SPDX-License-Identifier: Apache-2.0
#include "app/tools/export_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "app/invoices/invoice_amounts.h"
#include "app/invoices/invoice_file.h"
#include "app/tools/shop_tool.h"
#include "app/tools/tool_options.h"
#include "app/workorders/work_order_file.h"
#include "platform/io.h"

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

// The order has to match the list of amounts in ExportInvoices(), or values land under the wrong
// heading.
constexpr const char* kAmountColumns[] = {"amount_material", "amount_rate",  "amount_labour",
                                          "amount_tax",      "amount_total", "amount_paid",
                                          "amount_balance"};

// Whether a value must be quoted: it holds a comma, a quote, CR or LF.
constexpr std::array<bool, 256> kQuoted = [] {
    std::array<bool, 256> quoted{};
    for (const unsigned char c : {',', '"', '\r', '\n'}) quoted[c] = true;
    return quoted;
}();

// value quoted, its quotes doubled, at out; the bytes written (at most
// twice value's and two).
std::size_t WriteQuoted(char* out, std::string_view value) {
    char* at = out;
    *at++ = '"';
    for (const char c : value) {
        if (c == '"') *at++ = '"';
        *at++ = c;
    }
    *at++ = '"';
    return static_cast<std::size_t>(at - out);
}

// value at out as one CSV field; the bytes written (at most twice value's
// and two). A value is short: the bytes go over one at a time, looked at
// on the way, and only one that must be quoted is written again.
std::size_t WriteField(char* out, std::string_view value) {
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        out[i] = value[i];
        quoted |= kQuoted[static_cast<unsigned char>(value[i])];
    }
    return quoted ? WriteQuoted(out, value) : value.size();
}

bool IsPadding(char c) {
    return c == ' ' || c == '\n' || c == '\r';
}

// The most bytes of a record a look takes.
constexpr std::size_t kMostRecord = std::max<std::size_t>(kWorkOrderContent, kLongestInvoiceRecord);

// One pass over a record's bytes, in place of a search for a NUL and one
// for the end of the padding in every field: a bit for each byte that is
// no blank, and whether a NUL is among them. Sixteen bytes at a time where
// the processor compares them at once, else one at a time.
class RecordLook {
  public:
    RecordLook(const char* bytes, std::size_t size) : bytes_(bytes) {
        if (size > kMostRecord) {
            nul_ = true;  // never so long: the fields take the search each
            return;
        }
#if defined(__SSE2__)
        if (size >= 16) {
            lookSixteenAtATime(size);
            return;
        }
#endif
        for (std::size_t at = 0; at < size; ++at) {
            mark(at, static_cast<std::uint64_t>(bytes[at] != ' '));
            nul_ = nul_ || bytes[at] == 0;
        }
    }

    // Unpadded(field), for a field within the record's bytes.
    std::string_view unpadded(std::string_view field) const {
        std::size_t size = field.size();
        if (nul_ || size == 0 || size >= 64) return Unpadded(field);
        const auto end = static_cast<std::size_t>(field.data() - bytes_) + size;
        // The marks of the 64 bytes before end, the last one highest; those
        // before the field cleared.
        const std::size_t word = end / 64;
        const std::size_t shift = end % 64;
        std::uint64_t marks = (marks_[word] >> shift) | ((marks_[word + 1] << 1) << (63 - shift));
        marks &= ~std::uint64_t{0} << (64 - size);
        size = marks == 0 ? 0 : size - static_cast<std::size_t>(std::countl_zero(marks));
        // A line end (never in a record the program writes) and the blanks before it.
        while (size > 0 && IsPadding(field[size - 1])) --size;
        return field.substr(0, size);
    }

  private:
    // The marks of byte at and of those after it, up to sixteen; the first
    // word stands for the 64 bytes before the record, none of them marked.
    void mark(std::size_t at, std::uint64_t marks) {
        const std::size_t shift = at % 64;
        marks_[1 + at / 64] |= marks << shift;
        if (shift > 48) marks_[2 + at / 64] |= marks >> (64 - shift);
    }

#if defined(__SSE2__)
    // Sixteen bytes at once, four times a word of marks; the last sixteen
    // bytes of the record end the pass, again for those already looked at
    // (the same marks again) where its length is no multiple of sixteen.
    void lookSixteenAtATime(std::size_t size) {
        const __m128i blanks = _mm_set1_epi8(' ');
        __m128i least = _mm_set1_epi8(-1);  // the least byte seen: 0 for a NUL
        const auto blankBits = [&](std::size_t at) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes_ + at));
            least = _mm_min_epu8(least, chunk);
            return static_cast<std::uint64_t>(
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, blanks))));
        };
        std::size_t at = 0;
        for (; at + 64 <= size; at += 64)
            marks_[1 + at / 64] = ~(blankBits(at) | blankBits(at + 16) << 16 |
                                    blankBits(at + 32) << 32 | blankBits(at + 48) << 48);
        for (; at + 16 <= size; at += 16) mark(at, ~blankBits(at) & 0xffff);
        if (at < size) mark(size - 16, ~blankBits(size - 16) & 0xffff);
        nul_ = _mm_movemask_epi8(_mm_cmpeq_epi8(least, _mm_setzero_si128())) != 0;
    }
#endif

    const char* bytes_;
    bool nul_ = false;
    std::uint64_t marks_[kMostRecord / 64 + 3] = {};
};

// A row is written field by field at a place in the buffer, each field
// followed by a comma, the last comma then made the line end. Each step
// takes the place and gives the next one: kept in a register, it need not
// be read again after every byte written.
char* PutField(char* at, std::string_view value) {
    at += WriteField(at, value);
    *at = ',';
    return at + 1;
}

char* PutNumber(char* at, std::int64_t value) {
    if (value >= 0 && value < 10) {
        *at++ = static_cast<char>('0' + value);  // most numbers are a digit, 0 the most
    } else {
        at = std::to_chars(at, at + 24, value).ptr;
    }
    *at = ',';
    return at + 1;
}

// An amount of cents as dollars with two decimals, as FormatCents writes
// it with no width ("%.2f" of the exact value, never "-0.00"); that one
// pads to a width, digit by digit, seven times a row.
char* PutCents(char* at, std::int64_t cents) {
    // The size in unsigned arithmetic, so that the most negative amount has one too.
    const std::uint64_t size =
        cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    if (cents < 0) *at++ = '-';
    at = std::to_chars(at, at + 24, size / 100).ptr;
    at[0] = '.';
    at[1] = static_cast<char>('0' + size / 10 % 10);
    at[2] = static_cast<char>('0' + size % 10);
    at[3] = ',';
    return at + 4;
}

// The most bytes of a record's row: every text field quoted with each of
// its characters a quote, every number and amount at its longest.
constexpr std::size_t kMostRow =
    (kMostInvoiceTextFields > kWorkOrderFieldCount ? kMostInvoiceTextFields
                                                   : kWorkOrderFieldCount) *
        (2 * kLongestTextField + 3) +
    kMostInvoiceNumberFields * 21 + std::size(kAmountColumns) * 49 + 2;

// The rows gather here, and go out a large piece at a time.
class CsvOut {
  public:
    explicit CsvOut(int fd)
        : fd_(fd), buffer_(std::make_unique_for_overwrite<char[]>(kPiece + kMostRow)) {}

    // Where a row of at most kMostRow bytes goes.
    char* row() {
        if (used_ >= kPiece) flush();
        return buffer_.get() + used_;
    }
    // The row that ends at end (after its last field's comma) is whole.
    void endRow(char* end) {
        end[-1] = '\r';
        *end++ = '\n';
        used_ = static_cast<std::size_t>(end - buffer_.get());
        if (used_ >= kPiece) flush();
    }
    // The header row: the names of the columns.
    template <typename Names>
    void header(const Names& names) {
        for (const auto& name : names) {
            if (used_ + 2 * std::string_view(name).size() + 3 > kPiece + kMostRow) flush();
            used_ = static_cast<std::size_t>(PutField(buffer_.get() + used_, name) - buffer_.get());
        }
        endRow(buffer_.get() + used_);
    }
    bool flush() {
        if (!failed_ && used_ > 0) {
            error_ = platform::WriteAll(fd_, buffer_.get(), used_);
            failed_ = error_ != 0;
        }
        used_ = 0;
        return !failed_;
    }
    int error() const { return error_; }

  private:
    static constexpr std::size_t kPiece = 1 << 20;

    int fd_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

struct WorkOrderExport {
    CsvOut& out;
    std::int32_t last;
    std::string_view fields[kWorkOrderFieldCount];
};

void ExportWorkOrder(void* context, const WorkOrderBytes& record) {
    WorkOrderExport& e = *static_cast<WorkOrderExport*>(context);
    if (record.number == kFirstWorkOrder || record.number > e.last) return;
    SliceWorkOrderFields(record.bytes, e.fields, kWorkOrderFieldCount);
    const RecordLook look(record.bytes.data(), record.bytes.size());
    char* at = PutNumber(e.out.row(), record.number);
    for (std::string_view field : e.fields) at = PutField(at, look.unpadded(field));
    e.out.endRow(at);
}

bool ExportWorkOrders(CsvOut& out, std::string& error) {
    std::vector<std::string_view> names = {"NUMBER"};
    for (const TextFieldRow& field : kWorkOrderFields) names.emplace_back(field.variable);
    out.header(names);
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

// span: the bytes of the text fields laid out as written, which one look
// over covers.
void ExportInvoiceRow(const InvoiceLayout& layout, const InvoiceFields& fields, std::int32_t number,
                      std::size_t span, CsvOut& out) {
    char* at = PutNumber(out.row(), number);
    if (fields.placed != nullptr) {
        // Laid out as written: every text field at its place in one span.
        const RecordLook look(fields.placed, span);
        const InvoiceFields::TextPlaces& places = *fields.places;
        for (std::size_t i = 0; i < layout.text.size(); ++i)
            at = PutField(at, look.unpadded({fields.placed + places.offset[i],
                                             static_cast<std::size_t>(places.width[i])}));
    } else {
        for (std::size_t i = 0; i < layout.text.size(); ++i) {
            const InvoiceFields::Text text = fields.text(static_cast<int>(i));
            at = PutField(at, Unpadded({text.at, static_cast<std::size_t>(text.length)}));
        }
    }
    const std::size_t values = layout.numbers.size() - 1;
    for (std::size_t i = 0; i < values; ++i) at = PutNumber(at, fields.values[i]);
    const InvoiceAmounts a = ComputeAmounts(layout, fields.values);
    for (std::int64_t amount : {a.material, a.rate, a.labour, a.tax, a.total, a.paid, a.balance})
        at = PutCents(at, amount);
    out.endRow(at);
}

bool ExportInvoices(const InvoiceLayout& layout, CsvOut& out, std::string& error) {
    std::vector<std::string_view> names = {"NUMBER"};
    for (const TextFieldLayout& field : layout.text) names.emplace_back(field.name);
    for (std::size_t i = 0; i + 1 < layout.numbers.size(); ++i)
        names.emplace_back(layout.numbers[i].name);
    for (const char* column : kAmountColumns) names.emplace_back(column);
    out.header(names);

    InvoiceScan scan(layout);
    FileProblem problem;
    if (!scan.open(problem)) {
        error = problem.text;
        return false;
    }
    InvoiceFields fields;
    std::int32_t number = 0;
    const auto span = static_cast<std::size_t>(TextBytesOf(layout));
    while (scan.next(fields, number, problem)) ExportInvoiceRow(layout, fields, number, span, out);
    if (problem.text[0] != 0) {
        error = problem.text;
        return false;
    }
    return true;
}

bool Export(const std::string& what, CsvOut& out, std::string& error) {
    if (what == "workorders") return ExportWorkOrders(out, error);
    // Whatever is not service gets the stand-alone layout, so the kind has to be checked before
    // this call, as RunExportTool() does.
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
    // For out.csv the template is .out.csv.XXXXXX.tmp, and 4 is the length of .tmp. mkstemps()
    // writes the chosen name into temporary, which rename() and unlink() use later. Lying in the
    // target's folder keeps the file on the same file system, as rename() needs.
    const int fd = ::mkstemps(temporary.data(), 4);
    if (fd < 0) return ToolFailure("export", (file + ": " + std::strerror(errno)).c_str());
    // umask() tells the mask only by setting another, so it is set to 0 and put straight back.
    // mkstemps() creates the file for its owner alone; with a mask of 022 the fchmod() below opens
    // it to 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::string error;
    CsvOut out(fd);
    // Rows, mode and sync all come before the rename, so FILE is replaced only after they have
    // succeeded.
    bool done = Export(what, out, error) && out.flush();
    if (done && (::fchmod(fd, 0666 & ~mask) != 0 || ::fsync(fd) != 0)) done = false;
    // A read failure has already filled error. Otherwise the reason is the write error kept in out
    // or, when there is none, the errno of fchmod() or fsync().
    if (error.empty() && !done)
        error = file + ": " + std::strerror(out.error() ? out.error() : errno);
    // The descriptor is closed on success and failure alike, but an earlier reason is not
    // overwritten by this one.
    if (::close(fd) != 0 && done) {
        done = false;
        error = file + ": " + std::strerror(errno);
    }
    if (done && ::rename(temporary.c_str(), file.c_str()) != 0) {
        done = false;
        error = file + ": " + std::strerror(errno);
    }
    // Whichever step failed, the temporary file is removed and FILE keeps what it held.
    if (!done) {
        ::unlink(temporary.c_str());
        return ToolFailure("export", error.c_str());
    }
    return 0;
}

int ExportToStandardOutput(const std::string& what) {
    std::string error;
    CsvOut out(STDOUT_FILENO);
    // Pieces written before a read error stay on standard output; the rows still in the buffer are
    // dropped.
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
        // The names are relative, so the installation has to be the current directory by now. They
        // are looked up whichever kind is exported, so a missing one ends the export unless an
        // earlier name matched.
        if (::stat(name, &record) != 0) {
            error = std::string(name) + ": " + std::strerror(errno);
            return false;
        }
        // Device and inode identify the file itself, so another path, a symbolic link or a hard
        // link to a record file is recognised too.
        if (record.st_dev == output.st_dev && record.st_ino == output.st_ino) {
            recordFile = true;
            return true;
        }
    }
    return true;
}

}  // namespace

void AppendCsvField(std::string& line, std::string_view value) {
    const std::size_t at = line.size();
    const std::size_t comma = at == 0 ? 0 : 1;
    line.resize(at + comma + 2 * value.size() + 2);
    if (comma != 0) line[at] = ',';
    line.resize(at + comma + WriteField(line.data() + at + comma, value));
}

int RunExportTool(int argc, char** argv) {
    enum { kOutput };
    constexpr OptionRow kOptions[] = {{"-o", nullptr, "a file"}};
    ToolArguments arguments;
    if (const int status =
            ReadToolArguments("export", kOptions, kExportUsage, argc, argv, arguments);
        status != kGoOn)
        return status;
    const std::size_t operands = arguments.operands.size();
    if (operands > 2) return ToolUsageError("export", "more than a directory and a kind given");
    const std::string directory = operands > 0 ? arguments.operands[0] : "";
    const std::string what = operands > 1 ? arguments.operands[1] : "";
    const bool fileGiven = arguments.given[kOutput];
    std::string file = arguments.values[kOutput];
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
