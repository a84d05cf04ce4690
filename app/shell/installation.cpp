// SPDX-License-Identifier: Apache-2.0
#include "app/shell/installation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/common/company.h"
#include "app/common/file_names.h"
#include "app/invoices/invoice_layout.h"
#include "app/workorders/work_order.h"
#include "platform/descriptor.h"
#include "platform/folder_sync.h"
#include "platform/io.h"

namespace wrench::app {

// Builds the content of a new installation in memory and then puts it on disk. Small builders lay
// out the company fields, the base records and, for a demo, the sample records in byte vectors,
// and MakeInstallation gathers these with the form library and the readme in one table. It makes
// the folder, looks for names already taken, creates the files in table order and syncs the
// folder. A failure hands the number of files made so far to a clean-up. Errors share one string:
// the first failure sets it, clean-up trouble is appended.
extern const unsigned char kGraphicsLibrary[];
// The array is declared without a bound, so sizeof cannot tell its length; MakeInstallation copies
// exactly this many bytes.
extern const std::size_t kGraphicsLibrarySize;

namespace {

using Bytes = std::vector<char>;

// Written from begin() to end(), so readme.txt gets the text without the literal's closing zero.
// Every line ends in CR LF; a line added here needs both.
constexpr std::string_view kReadme =
    "wrench - work orders and invoices for a repair and service shop\r\n"
    "\r\n"
    "What it keeps, in this directory:\r\n"
    "  co_info.dat   your company's name, address and telephone number\r\n"
    "  wo.dat        work orders (service calls), numbered from 10001\r\n"
    "  inv.dat       service invoices, numbered from 60001\r\n"
    "  40000.dat     stand-alone invoices, numbered from 40001\r\n"
    "\r\n"
    "Keys:\r\n"
    "  Menus         arrow keys to choose, Enter to take the choice\r\n"
    "  Forms         Tab or Enter next field, Shift-Tab previous field\r\n"
    "                F10 accept the form, Esc leave it (the company form\r\n"
    "                keeps what it shows)\r\n"
    "                PgDn on an invoice's first page goes on to its second\r\n"
    "  Look-ups      F2 finds a record by name, telephone, city or make\r\n"
    "  Questions     Y and Enter for yes, anything else for no\r\n"
    "\r\n"
    "The company form that follows shows the details printed on every job\r\n"
    "sheet and invoice; changes made there hold until the program ends.\r\n"
    "To change them for good, run wrench company with this folder: F10\r\n"
    "there writes them to co_info.dat, Esc leaves it as it was.\r\n"
    "\r\n"
    "Printouts go to the print/ folder unless --printer says otherwise.\r\n";

// One value for each entry of kCompanyFields, matched by index alone. When a field is added there,
// both tables below need a value in the same place, or the new entry is a null pointer.
struct CompanyText {
    const char* values[kCompanyFieldCount];
};

constexpr CompanyText kPlaceholderCompany = {
    {"Your Company Name", "Street Address", "City", "ST", "00000", "(000) 000-0000"}};
constexpr CompanyText kDemoCompany = {{"Riverside Appliance & TV Repair", "1420 Mill Street",
                                       "Cedar Falls", "IA", "50613", "(319) 555-0147"}};

// The file has no separators: a field starts where the widths before it add up. With widths of 30
// and 25, the third value would start at byte 55, so a changed width moves everything after it.
Bytes CompanyFile(const CompanyText& company) {
    Bytes bytes;
    for (int i = 0; i < kCompanyFieldCount; ++i) {
        TextField field;
        field.assign(company.values[i], kCompanyFields[i].width);
        const std::size_t at = bytes.size();
        // Grown before data() is taken, since a resize may move the storage and leave an earlier
        // pointer dangling.
        bytes.resize(at + static_cast<std::size_t>(kCompanyFields[i].width));
        field.writePadded(bytes.data() + at, kCompanyFields[i].width);
    }
    return bytes;
}

// Places a record at its position; bytes between records stay zero, as a
// positioned write past the end leaves them.
void PlaceRecord(Bytes& file, long offset, const char* record, int length) {
    // The file only ever grows: a 100-byte record placed at 300 in a file of 100 bytes makes it
    // 400 long, with zeros from 100 to 299. A record that lies inside the file overwrites what is
    // there.
    if (file.size() < static_cast<std::size_t>(offset + length))
        file.resize(static_cast<std::size_t>(offset + length), 0);
    std::memcpy(file.data() + offset, record, static_cast<std::size_t>(length));
}

struct DemoWorkOrder {
    const char* name;
    const char* status;
    const char* date;
    const char* address;
    const char* phone;
    const char* city;
    const char* make;
    const char* model;
    const char* tech;
    const char* request;
    const char* diagnosis;
    const char* solution;
};

// The place in this table makes the number, as WorkOrderFile counts up row by row. The demo
// service invoices name 10001 for Margaret Olsen, the first row, and 10004 for Elaine Park, the
// fourth, so a row put in between would tie an invoice to the wrong order.
constexpr DemoWorkOrder kDemoWorkOrders[] = {
    {"Margaret Olsen", "C", "11/02/26", "88 Elm Court", "(319) 555-0121", "Cedar Falls, IA 50613",
     "Maytag", "MVW6230", "DAVE", "Washer will not spin",
     "Worn drive belt, lid switch intermittent", "Replaced drive belt and lid switch"},
    {"Harold Brandt", "A", "12/14/26", "2305 Union Road", "(319) 555-0188", "Waterloo, IA 50701",
     "Whirlpool", "WRF555SDF", "LUIS", "Refrigerator not cooling", "", ""},
    {"Corner Cafe", " ", "12/20/26", "301 Main Street", "(319) 555-0102", "Cedar Falls, IA 50613",
     "Bunn", "VPR-2GD", "", "Coffee brewer leaks at base", "", ""},
    {"Elaine Park", "C", "12/01/26", "57 Prairie View", "(319) 555-0163", "Hudson, IA 50643",
     "Sony", "KD-55X85K", "DAVE", "No picture, sound only", "Failed backlight strip",
     "Replaced LED backlight strips, tested 2 hours"},
};

Bytes WorkOrderFile(bool demo) {
    Bytes file;
    WorkOrder order;
    order.clearFields();
    // The base record is a blank order that carries kFirstWorkOrder at the start of the file. It
    // is written with or without the demo, and the sample orders begin one number later.
    order.number = kFirstWorkOrder;
    char record[kWorkOrderContent];
    FormatWorkOrderRecord(order, record);
    PlaceRecord(file, 0, record, kWorkOrderContent);
    if (!demo) return file;
    for (const DemoWorkOrder& demoOrder : kDemoWorkOrders) {
        // Counted up first, so that the base record's number is not used twice. clearFields then
        // drops the text of the row before; the loop relies on it leaving the number alone.
        ++order.number;
        order.clearFields();
        order.set(kWoName, demoOrder.name);
        order.set(kWoClass, demoOrder.status);
        order.set(kWoDate, demoOrder.date);
        order.set(kWoAddress, demoOrder.address);
        order.set(kWoPhone, demoOrder.phone);
        order.set(kWoCity, demoOrder.city);
        order.set(kWoMake, demoOrder.make);
        order.set(kWoModel, demoOrder.model);
        order.set(kWoTech, demoOrder.tech);
        order.set(kWoDesc1, demoOrder.request);
        order.set(kWoAct1, demoOrder.diagnosis);
        order.set(kWoSol1, demoOrder.solution);
        FormatWorkOrderRecord(order, record);
        // The offset follows from the number and not from the end of the file, so the records are
        // found again by the same rule even where they lie further apart than their content is
        // long.
        PlaceRecord(file, static_cast<long>(WorkOrderOffset(order.number)), record,
                    kWorkOrderContent);
    }
    return file;
}

// One demo invoice: named text and number values; every other field blank or 0.
struct NamedText {
    const char* name;
    const char* value;
};
struct NamedNumber {
    const char* name;
    std::int32_t value;
};
// Unused places are zeroed and so have a null name, which ends the list. The first service invoice
// fills all twelve texts but only nine numbers: its texts end with the array, its numbers at the
// tenth, null name.
struct DemoInvoice {
    NamedText text[12];
    NamedNumber numbers[12];
};

// The names must be spelled as in kServiceInvoiceLayout, because a name the layout does not have
// is passed over without a word.
constexpr DemoInvoice kDemoServiceInvoices[] = {
    {{{"BILLNAME", "Margaret Olsen"},
      {"BILLADDR", "88 Elm Court"},
      {"BILLCITY", "Cedar Falls, IA 50613"},
      {"BILLPHONE", "(319) 555-0121"},
      {"STATUS", "P"},
      {"REQ1", "Washer will not spin"},
      {"INVACT1", "Worn drive belt, lid switch intermittent"},
      {"REMEDY1", "Replaced drive belt and lid switch"},
      {"PDDATE", "11/09/26"},
      {"ORDATE", "11/02/26"},
      {"INVDATE", "11/04/26"},
      {"ITEM1", "Drive belt"}},
     {{"WORKORD", 10001},
      {"QTY1", 1},
      {"UNITPR1D", 24},
      {"UNITPR1C", 95},
      {"HOURS", 150},
      {"RATED", 65},
      {"TAX", 600},
      {"PAIDD", 124},
      {"PAIDC", 50}}},
    {{{"BILLNAME", "Elaine Park"},
      {"BILLADDR", "57 Prairie View"},
      {"BILLCITY", "Hudson, IA 50643"},
      {"BILLPHONE", "(319) 555-0163"},
      {"STATUS", "O"},
      {"REQ1", "No picture, sound only"},
      {"INVACT1", "Failed backlight strip"},
      {"REMEDY1", "Replaced LED backlight strips, tested 2 hours"},
      {"ORDATE", "12/01/26"},
      {"COMPDATE", "12/05/26"},
      {"INVDATE", "12/05/26"},
      {"ITEM1", "LED backlight strip set"}},
     {{"WORKORD", 10004},
      {"QTY1", 1},
      {"UNITPR1D", 89},
      {"UNITPR1C", 0},
      {"HOURS", 225},
      {"RATED", 65},
      {"TAX", 600}}},
};

// These names belong to kStandaloneInvoiceLayout and differ from the service ones, most by a
// leading 4; COMM1 has none.
constexpr DemoInvoice kDemoStandaloneInvoices[] = {
    {{{"4BILLNAME", "Cedar Valley Property Mgmt"},
      {"4PHONE", "(319) 555-0190"},
      {"4BILLADDR", "900 Commerce Drive"},
      {"4BILLCITY", "Waterloo, IA 50701"},
      {"4SHIPVIA", "Pick up"},
      {"4TERMS", "Net 30"},
      {"COMM1", "Filters for units 1-12"},
      {"4ORDATE", "12/10/26"},
      {"4INVDATE", "12/10/26"},
      {"4STATUS", "O"},
      {"4PONUM", "CV-2291"},
      {"4DESC1", "Water filter cartridge"}},
     {{"4QTY1", 12}, {"4UPD1", 38}, {"4UPC1", 50}, {"4STAX", 600}}},
    {{{"4BILLNAME", "Thomas Greer"},
      {"4PHONE", "(319) 555-0134"},
      {"4BILLADDR", "14 Birch Lane"},
      {"4BILLCITY", "Cedar Falls, IA 50613"},
      {"4SHIPVIA", "Counter"},
      {"4TERMS", "Cash"},
      {"4ORDATE", "12/15/26"},
      {"4INVDATE", "12/15/26"},
      {"4STATUS", "P"},
      {"4PDDATE", "12/15/26"},
      {"4DESC1", "Dryer vent kit"},
      {"4DESC2", "Replacement knob set"}},
     {{"4QTY1", 1},
      {"4UPD1", 19},
      {"4UPC1", 99},
      {"4QTY2", 1},
      {"4UPD2", 7},
      {"4UPC2", 25},
      {"4STAX", 600},
      {"4PAIDD", 29},
      {"4PAIDC", 51}}},
};

// The position of the first row with that name, or -1. The same search serves the text rows and
// the number rows, as both have a name member.
template <class Row, std::size_t N>
int IndexOf(std::span<const Row, N> rows, const char* name) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (std::strcmp(rows[i].name, name) == 0) return static_cast<int>(i);
    return -1;
}

// Fills one slot per layout row, by position, and leaves the formatting to FormatInvoiceRecord. A
// null demo gives the base record: blank texts, zeros and the number.
bool InvoiceRecord(const InvoiceLayout& layout, const DemoInvoice* demo, std::int32_t number,
                   char* out) {
    // A layout may have at most 64 rows of each kind; a larger one needs larger arrays here.
    std::string_view text[64] = {};
    std::int32_t numbers[64] = {};
    if (demo != nullptr) {
        for (const NamedText& named : demo->text) {
            if (named.name == nullptr) break;
            const int at = IndexOf(layout.text, named.name);
            if (at >= 0) text[at] = named.value;
        }
        for (const NamedNumber& named : demo->numbers) {
            if (named.name == nullptr) break;
            const int at = IndexOf(layout.numbers, named.name);
            if (at >= 0) numbers[at] = named.value;
        }
    }
    // The last number row of a layout holds the invoice's own number. It is set after the demo
    // values, so that none of them can take its place.
    numbers[layout.numbers.size() - 1] = number;
    return FormatInvoiceRecord(layout, {text, layout.text.size()}, {numbers, layout.numbers.size()},
                               out);
}

Bytes InvoiceFile(const InvoiceLayout& layout, std::span<const DemoInvoice> demos, bool demo) {
    Bytes file;
    // Must hold the longest recordLength of the layouts passed in, since PlaceRecord reads that
    // many bytes from it.
    char record[1400];
    InvoiceRecord(layout, nullptr, layout.base, record);
    PlaceRecord(file, 0, record, layout.recordLength);
    if (!demo) return file;
    std::int32_t number = layout.base;
    for (const DemoInvoice& invoice : demos) {
        // The base record keeps layout.base, so the first sample is base + 1 and the next base +
        // 2, in table order.
        ++number;
        InvoiceRecord(layout, &invoice, number, record);
        PlaceRecord(file, static_cast<long>(RecordOffset(layout, number)), record,
                    layout.recordLength);
    }
    return file;
}

struct InstallFile {
    const char* name;
    Bytes bytes;
};

// A file this run made, taken away again once the installation cannot be
// finished; one that stays is told after the failure, since the next run
// would find it in the way.
void RemoveHalfMade(const std::filesystem::path& path, std::string& error) {
    // A file that is already gone counts as removed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        error += "; " + path.string() + ": cannot be removed: " + std::strerror(errno);
}

// The same for a folder this run made, but only when it is empty: what
// someone else put there since stays, and so does the folder.
void RemoveMadeFolder(const std::filesystem::path& folder, std::string& error) {
    if (::rmdir(folder.c_str()) == 0) return;
    // POSIX lets rmdir report a folder that is not empty as either ENOTEMPTY or EEXIST, so both
    // mean that it stays without a complaint.
    if (errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST)
        error += "; " + folder.string() + ": cannot be removed: " + std::strerror(errno);
}

// Creates path with bytes, never replacing a file; flushed to disk.
bool CreateFile(const std::filesystem::path& path, const Bytes& bytes, std::string& error) {
    // O_EXCL makes the check and the creation one step: a file that appeared after
    // MakeInstallation looked is refused with EEXIST. Nothing is removed when the open fails, as
    // the file would then be someone else's.
    platform::Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (file.get() < 0) {
        error = path.string() + ": " + std::strerror(errno);
        return false;
    }
    // Holds the errno of the first step that failed, so that a later one cannot hide the real
    // cause.
    int failure = platform::WriteAll(file.get(), bytes.data(), bytes.size());
    if (failure == 0 && ::fsync(file.get()) != 0) failure = errno;
    // Once a write or the flush has failed, the close has nothing to add.
    if (!file.close() && failure == 0) failure = errno;
    if (failure == 0) return true;
    error = path.string() + ": " + std::strerror(failure);
    // The file cleans up after itself here, which is why the caller counts only the files before
    // it.
    RemoveHalfMade(path, error);
    return false;
}

// Makes folder and the folders above it that are missing, each by mkdir
// alone, so that no failure of the system is taken for a folder that is not
// there; made tells whether folder itself was new.
bool MakeFolders(const std::filesystem::path& folder, bool& made, std::string& error) {
    std::filesystem::path prefix;
    for (const std::filesystem::path& part : folder) {
        prefix /= part;
        if (part == "/" || part == "." || part == ".." || part.empty()) continue;
        // Overwritten at each part, so the last one decides: for a/b/c with a and a/b there, only
        // the third mkdir succeeds and made ends true. A closing slash gives an empty last part,
        // which is skipped and leaves made as it was.
        made = ::mkdir(prefix.c_str(), 0777) == 0;
        if (!made && errno != EEXIST) {
            error = prefix.string() + ": cannot make the directory: " + std::strerror(errno);
            return false;
        }
    }
    // EEXIST above may also have meant a plain file of that name. stat follows links, so a link to
    // a folder is accepted and a file ends as ENOTDIR.
    struct stat status {};
    const int failure = ::stat(folder.c_str(), &status) != 0 ? errno
                        : S_ISDIR(status.st_mode)            ? 0
                                                             : ENOTDIR;
    if (failure == 0) return true;
    error = folder.string() + ": cannot make the directory: " + std::strerror(failure);
    if (made) RemoveMadeFolder(folder, error);
    return false;
}

}  // namespace

bool MakeInstallation(const std::string& directory, bool demo, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path root(directory);
    std::error_code code;
    bool madeFolder = false;
    if (!MakeFolders(root, madeFolder, error)) return false;
    const InstallFile files[] = {
        {kFormLibrary, Bytes(kGraphicsLibrary, kGraphicsLibrary + kGraphicsLibrarySize)},
        {kReadmeFile, Bytes(kReadme.begin(), kReadme.end())},
        {kCompanyFile, CompanyFile(demo ? kDemoCompany : kPlaceholderCompany)},
        {kWorkOrderFile, WorkOrderFile(demo)},
        {kServiceInvoiceFile, InvoiceFile(kServiceInvoiceLayout, kDemoServiceInvoices, demo)},
        {kStandaloneInvoiceFile,
         InvoiceFile(kStandaloneInvoiceLayout, kDemoStandaloneInvoices, demo)},
    };
    // Nothing half-made stays behind: take back what this run created, the
    // folder too when this run made it.
    const auto takeBack = [&](std::size_t created) {
        // Files go before the folder, since rmdir takes only an empty one. If the fourth file
        // fails, created is 3 and the first three are removed.
        for (std::size_t j = 0; j < created; ++j) RemoveHalfMade(root / files[j].name, error);
        if (madeFolder) RemoveMadeFolder(root, error);
        return false;
    };
    for (const InstallFile& file : files) {
        // symlink_status does not follow links, so a link that points nowhere still counts as a
        // name taken. A missing name may set code too, which is why the next test lets that one
        // error pass.
        const bool there = fs::exists(fs::symlink_status(root / file.name, code));
        if (code && code != std::errc::no_such_file_or_directory) {
            error = (root / file.name).string() + ": " + code.message() + "; nothing was written";
            return takeBack(0);
        }
        if (there) {
            error = (root / file.name).string() + " already exists; nothing was written";
            return takeBack(0);
        }
    }
    // Starts only after all names were found free, so a clash with the last file is seen before
    // the first is written.
    for (std::size_t i = 0; i < std::size(files); ++i)
        if (!CreateFile(root / files[i].name, files[i].bytes, error)) return takeBack(i);
    // The fsync of each file covers its content, not its entry in the folder; without this a power
    // cut could lose the names.
    if (!platform::SyncFolder(root.c_str())) {
        // The text is made before the clean-up, whose own system calls may change errno.
        error = root.string() + ": " + std::strerror(errno);
        return takeBack(std::size(files));
    }
    return true;
}

}  // namespace wrench::app
