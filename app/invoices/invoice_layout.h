// SPDX-License-Identifier: Apache-2.0
// The byte layout of the two invoice files, as tables: every field of a
// record in file order, text fields first, then the numeric fields, each
// written with its format and a CR LF line end, the record's number last.
// The invoice files are read and written through these tables alone; the
// field names are also the names of the form variables that show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/common/file_names.h"

namespace wrench::app {

enum class NumberFormat : std::uint8_t {
    Int5,      // "%5d"
    Long5,     // "%5ld"
    Long6,     // "%6ld"
    Long4,     // "%4ld"
    Int4,      // "%4d", the tax rate of inv.dat, written as four characters
    Int2,      // "%2d"   cents padded with a blank
    ZeroInt2,  // "%02d"  cents padded with a zero
};

// How many bits a number has in memory; a 16-bit field keeps the low 16
// bits of whatever is stored into it, as a 16-bit integer does.
enum class Memory : std::uint8_t { Bits16, Bits32 };

struct TextFieldLayout {
    const char* name;
    int width;
};

struct NumberFieldLayout {
    const char* name;
    NumberFormat format;
    Memory memory;
};

// Where a kind keeps the fields of its arithmetic: the numbers of its
// material lines, labour, tax and payment.
struct AmountFields {
    int lines;                        // material lines, numbered from 1
    int quantity1, dollars1, cents1;  // line 1's fields
    int lineStep;                     // from one line's fields to the next's
    int hours;                        // times 100
    int rateDollars;
    int rateCents;
    int tax;  // percent times 100
    int paidDollars;
    int paidCents;
};
constexpr int QuantityField(const AmountFields& fields, int line) {
    return fields.quantity1 + fields.lineStep * (line - 1);
}
constexpr int DollarsField(const AmountFields& fields, int line) {
    return fields.dollars1 + fields.lineStep * (line - 1);
}
constexpr int CentsField(const AmountFields& fields, int line) {
    return fields.cents1 + fields.lineStep * (line - 1);
}

// What the text fields of a kind are for, wherever the program needs a
// field by its meaning rather than by its name: the reports, the aging,
// the searches, a new invoice's defaults.
struct TextRoles {
    int status;
    int orderDate, completedDate, invoiceDate, paidDate;
    int billName;
    int part1, partStep;  // material line k's part number: part1 + partStep * (k - 1)
    // Besides the part numbers, what a search looks at: names, addresses,
    // cities, telephone, and the problem, diagnosis and purchase order
    // lines the kind has.
    std::span<const int> sought;
};
constexpr int PartField(const TextRoles& roles, int line) {
    return roles.part1 + roles.partStep * (line - 1);
}

// Which of the two invoice files a layout is, for the caches kept per kind.
enum class InvoiceKind : std::uint8_t { Standalone, Service };

struct InvoiceLayout {
    const char* fileName;
    const char* kind;  // for messages: "service invoice"
    std::int32_t base;
    int recordLength;
    std::span<const TextFieldLayout> text;
    std::span<const NumberFieldLayout> numbers;  // the record number is the last
    InvoiceKind which;
    TextRoles textRoles;
    AmountFields amounts;
    int workOrder;  // the number field naming the work order invoiced; -1: none
};

inline constexpr std::int32_t kLastInvoiceNumber = 99999;
inline constexpr int kLongestInvoiceRecord = 1353;
inline constexpr int kMostInvoiceTextFields = 44;
inline constexpr int kMostInvoiceNumberFields = 43;  // the record number included

// ---- inv.dat ---------------------------------------------------------------

namespace service {

enum Text : int {
    BillName,
    BillAddr,
    BillCity,
    ShipName,
    ShipAddr,
    BillPhone,
    ShipCity,
    Status,
    Req1,
    Req2,
    Req3,
    Req4,
    InvAct1,
    InvAct2,
    InvAct3,
    Remedy1,
    Remedy2,
    Remedy3,
    Remedy4,
    PdDate,
    OrDate,
    CompDate,
    InvDate,
    Item1,
    Part1,  // then ITEMk and PARTk for k = 2 to 7
    TextCount = Item1 + 2 * 7
};
constexpr int Item(int k) {
    return Item1 + 2 * (k - 1);
}
constexpr int Part(int k) {
    return Part1 + 2 * (k - 1);
}

enum Number : int {
    WorkOrd,
    Qty1,
    UnitPr1D,
    UnitPr1C,  // then QTYk, UNITPRkD, UNITPRkC for k = 2 to 7
    Hours = Qty1 + 3 * 7,
    RateD,
    RateC,
    Tax,
    PaidD,
    PaidC,
    RecordNumber,
    NumberCount
};
constexpr int Qty(int k) {
    return Qty1 + 3 * (k - 1);
}
constexpr int Dollars(int k) {
    return UnitPr1D + 3 * (k - 1);
}
constexpr int Cents(int k) {
    return UnitPr1C + 3 * (k - 1);
}
inline constexpr int kMaterialLines = 7;

}  // namespace service

inline constexpr TextFieldLayout kServiceText[] = {
    {"BILLNAME", 26},  {"BILLADDR", 26}, {"BILLCITY", 38}, {"SHIPNAME", 26}, {"SHIPADDR", 30},
    {"BILLPHONE", 16}, {"SHIPCITY", 38}, {"STATUS", 1},    {"REQ1", 42},     {"REQ2", 60},
    {"REQ3", 60},      {"REQ4", 60},     {"INVACT1", 49},  {"INVACT2", 60},  {"INVACT3", 60},
    {"REMEDY1", 50},   {"REMEDY2", 60},  {"REMEDY3", 60},  {"REMEDY4", 40},  {"PDDATE", 8},
    {"ORDATE", 8},     {"COMPDATE", 8},  {"INVDATE", 8},   {"ITEM1", 38},    {"PART1", 10},
    {"ITEM2", 38},     {"PART2", 10},    {"ITEM3", 38},    {"PART3", 10},    {"ITEM4", 38},
    {"PART4", 10},     {"ITEM5", 38},    {"PART5", 10},    {"ITEM6", 38},    {"PART6", 10},
    {"ITEM7", 38},     {"PART7", 10},
};

inline constexpr NumberFieldLayout kServiceNumbers[] = {
    // Work-order numbers run to 99999: 32 bits in memory, five digits in the file.
    {"WORKORD", NumberFormat::Int5, Memory::Bits32},
    {"QTY1", NumberFormat::Int5, Memory::Bits16},
    {"UNITPR1D", NumberFormat::Long6, Memory::Bits32},
    {"UNITPR1C", NumberFormat::Int2, Memory::Bits16},
    {"QTY2", NumberFormat::Int5, Memory::Bits16},
    {"UNITPR2D", NumberFormat::Long6, Memory::Bits32},
    {"UNITPR2C", NumberFormat::Int2, Memory::Bits16},
    {"QTY3", NumberFormat::Int5, Memory::Bits16},
    {"UNITPR3D", NumberFormat::Long6, Memory::Bits32},
    {"UNITPR3C", NumberFormat::Int2, Memory::Bits16},
    {"QTY4", NumberFormat::Int5, Memory::Bits16},
    {"UNITPR4D", NumberFormat::Long6, Memory::Bits32},
    {"UNITPR4C", NumberFormat::Int2, Memory::Bits16},
    {"QTY5", NumberFormat::Int5, Memory::Bits16},
    {"UNITPR5D", NumberFormat::Long6, Memory::Bits32},
    {"UNITPR5C", NumberFormat::Int2, Memory::Bits16},
    {"QTY6", NumberFormat::Int5, Memory::Bits16},
    {"UNITPR6D", NumberFormat::Long6, Memory::Bits32},
    {"UNITPR6C", NumberFormat::Int2, Memory::Bits16},
    {"QTY7", NumberFormat::Int5, Memory::Bits16},
    {"UNITPR7D", NumberFormat::Long6, Memory::Bits32},
    {"UNITPR7C", NumberFormat::Int2, Memory::Bits16},
    {"HOURS", NumberFormat::Long6, Memory::Bits32},
    {"RATED", NumberFormat::Long4, Memory::Bits32},
    {"RATEC", NumberFormat::Int2, Memory::Bits16},
    {"TAX", NumberFormat::Int4, Memory::Bits32},
    {"PAIDD", NumberFormat::Long6, Memory::Bits32},
    {"PAIDC", NumberFormat::Int2, Memory::Bits16},
    {"NUMBER", NumberFormat::Long5, Memory::Bits32},
};

// ---- 40000.dat -------------------------------------------------------------

namespace standalone {

enum Text : int {
    BillName,
    Phone,
    BillAddr,
    BillCity,
    ShipName,
    ShipAddr,
    ShipCity,
    ShipVia,
    Terms,
    Comm1,
    Comm2,
    Comm3,
    Comm4,
    Comm5,
    OrDate,
    CompDate,
    InvDate,
    Status,
    PdDate,
    PoNum,
    Desc1,               // then 4DESCk for k = 2 to 12
    Part1 = Desc1 + 12,  // then 4PARTk for k = 2 to 12
    TextCount = Part1 + 12
};
constexpr int Desc(int k) {
    return Desc1 + k - 1;
}
constexpr int Part(int k) {
    return Part1 + k - 1;
}
constexpr int Comment(int k) {
    return Comm1 + k - 1;
}

enum Number : int {
    Qty1,              // then 4QTYk for k = 2 to 12
    Upd1 = Qty1 + 12,  // unit-price dollars
    Upc1 = Upd1 + 12,  // unit-price cents
    Hrs = Upc1 + 12,
    LabD,
    LabC,
    STax,
    PaidD,
    PaidC,
    RecordNumber,
    NumberCount
};
constexpr int Qty(int k) {
    return Qty1 + k - 1;
}
constexpr int Dollars(int k) {
    return Upd1 + k - 1;
}
constexpr int Cents(int k) {
    return Upc1 + k - 1;
}
inline constexpr int kMaterialLines = 12;

}  // namespace standalone

inline constexpr TextFieldLayout kStandaloneText[] = {
    {"4BILLNAME", 30}, {"4PHONE", 16},    {"4BILLADDR", 50}, {"4BILLCITY", 41}, {"4SHIPNAME", 50},
    {"4SHIPADDR", 50}, {"4SHIPCITY", 41}, {"4SHIPVIA", 17},  {"4TERMS", 23},    {"COMM1", 22},
    {"COMM2", 32},     {"COMM3", 32},     {"COMM4", 32},     {"COMM5", 32},     {"4ORDATE", 8},
    {"4COMPDATE", 8},  {"4INVDATE", 8},   {"4STATUS", 1},    {"4PDDATE", 8},    {"4PONUM", 17},
    {"4DESC1", 33},    {"4DESC2", 33},    {"4DESC3", 33},    {"4DESC4", 33},    {"4DESC5", 33},
    {"4DESC6", 33},    {"4DESC7", 33},    {"4DESC8", 33},    {"4DESC9", 33},    {"4DESC10", 33},
    {"4DESC11", 33},   {"4DESC12", 33},   {"4PART1", 10},    {"4PART2", 10},    {"4PART3", 10},
    {"4PART4", 10},    {"4PART5", 10},    {"4PART6", 10},    {"4PART7", 10},    {"4PART8", 10},
    {"4PART9", 10},    {"4PART10", 10},   {"4PART11", 10},   {"4PART12", 10},
};

inline constexpr NumberFieldLayout kStandaloneNumbers[] = {
    {"4QTY1", NumberFormat::Int5, Memory::Bits16},
    {"4QTY2", NumberFormat::Int5, Memory::Bits16},
    {"4QTY3", NumberFormat::Int5, Memory::Bits16},
    {"4QTY4", NumberFormat::Int5, Memory::Bits16},
    {"4QTY5", NumberFormat::Int5, Memory::Bits16},
    {"4QTY6", NumberFormat::Int5, Memory::Bits16},
    {"4QTY7", NumberFormat::Int5, Memory::Bits16},
    {"4QTY8", NumberFormat::Int5, Memory::Bits16},
    {"4QTY9", NumberFormat::Int5, Memory::Bits16},
    {"4QTY10", NumberFormat::Int5, Memory::Bits16},
    {"4QTY11", NumberFormat::Int5, Memory::Bits16},
    {"4QTY12", NumberFormat::Int5, Memory::Bits16},
    {"4UPD1", NumberFormat::Int5, Memory::Bits16},
    {"4UPD2", NumberFormat::Int5, Memory::Bits16},
    {"4UPD3", NumberFormat::Int5, Memory::Bits16},
    {"4UPD4", NumberFormat::Int5, Memory::Bits16},
    {"4UPD5", NumberFormat::Int5, Memory::Bits16},
    {"4UPD6", NumberFormat::Int5, Memory::Bits16},
    {"4UPD7", NumberFormat::Int5, Memory::Bits16},
    {"4UPD8", NumberFormat::Int5, Memory::Bits16},
    {"4UPD9", NumberFormat::Int5, Memory::Bits16},
    {"4UPD10", NumberFormat::Int5, Memory::Bits16},
    {"4UPD11", NumberFormat::Int5, Memory::Bits16},
    {"4UPD12", NumberFormat::Int5, Memory::Bits16},
    {"4UPC1", NumberFormat::ZeroInt2, Memory::Bits16},
    {"4UPC2", NumberFormat::ZeroInt2, Memory::Bits16},
    {"4UPC3", NumberFormat::ZeroInt2, Memory::Bits16},
    {"4UPC4", NumberFormat::ZeroInt2, Memory::Bits16},
    {"4UPC5", NumberFormat::ZeroInt2, Memory::Bits16},
    {"4UPC6", NumberFormat::ZeroInt2, Memory::Bits16},
    {"4UPC7", NumberFormat::ZeroInt2, Memory::Bits16},
    {"4UPC8", NumberFormat::ZeroInt2, Memory::Bits16},
    {"4UPC9", NumberFormat::ZeroInt2, Memory::Bits16},
    {"4UPC10", NumberFormat::ZeroInt2, Memory::Bits16},
    {"4UPC11", NumberFormat::ZeroInt2, Memory::Bits16},
    {"4UPC12", NumberFormat::ZeroInt2, Memory::Bits16},
    {"4HRS", NumberFormat::Int5, Memory::Bits16},
    {"4LABD", NumberFormat::Int5, Memory::Bits16},
    {"4LABC", NumberFormat::ZeroInt2, Memory::Bits16},
    {"4STAX", NumberFormat::Int5, Memory::Bits16},
    {"4PAIDD", NumberFormat::Long5, Memory::Bits32},
    {"4PAIDC", NumberFormat::ZeroInt2, Memory::Bits16},
    {"NUMBER", NumberFormat::Long5, Memory::Bits32},
};

inline constexpr int kServiceSought[] = {
    service::BillName, service::ShipName,  service::BillAddr, service::ShipAddr, service::BillCity,
    service::ShipCity, service::BillPhone, service::Req1,     service::Req2,     service::Req3,
    service::Req4,     service::InvAct1,   service::InvAct2,  service::InvAct3,
};
inline constexpr int kStandaloneSought[] = {
    standalone::BillName, standalone::ShipName, standalone::BillAddr, standalone::ShipAddr,
    standalone::BillCity, standalone::ShipCity, standalone::Phone,    standalone::PoNum,
};

inline constexpr InvoiceLayout kServiceInvoiceLayout = {
    .fileName = kServiceInvoiceFile,
    .kind = "service invoice",
    .base = 60000,
    .recordLength = 1353,
    .text = kServiceText,
    .numbers = kServiceNumbers,
    .which = InvoiceKind::Service,
    .textRoles = {.status = service::Status,
                  .orderDate = service::OrDate,
                  .completedDate = service::CompDate,
                  .invoiceDate = service::InvDate,
                  .paidDate = service::PdDate,
                  .billName = service::BillName,
                  .part1 = service::Part(1),
                  .partStep = service::Part(2) - service::Part(1),
                  .sought = kServiceSought},
    .amounts = {.lines = service::kMaterialLines,
                .quantity1 = service::Qty(1),
                .dollars1 = service::Dollars(1),
                .cents1 = service::Cents(1),
                .lineStep = service::Qty(2) - service::Qty(1),
                .hours = service::Hours,
                .rateDollars = service::RateD,
                .rateCents = service::RateC,
                .tax = service::Tax,
                .paidDollars = service::PaidD,
                .paidCents = service::PaidC},
    .workOrder = service::WorkOrd,
};
inline constexpr InvoiceLayout kStandaloneInvoiceLayout = {
    .fileName = kStandaloneInvoiceFile,
    .kind = "stand-alone invoice",
    .base = 40000,
    .recordLength = 1293,
    .text = kStandaloneText,
    .numbers = kStandaloneNumbers,
    .which = InvoiceKind::Standalone,
    .textRoles = {.status = standalone::Status,
                  .orderDate = standalone::OrDate,
                  .completedDate = standalone::CompDate,
                  .invoiceDate = standalone::InvDate,
                  .paidDate = standalone::PdDate,
                  .billName = standalone::BillName,
                  .part1 = standalone::Part(1),
                  .partStep = standalone::Part(2) - standalone::Part(1),
                  .sought = kStandaloneSought},
    .amounts = {.lines = standalone::kMaterialLines,
                .quantity1 = standalone::Qty(1),
                .dollars1 = standalone::Dollars(1),
                .cents1 = standalone::Cents(1),
                .lineStep = standalone::Qty(2) - standalone::Qty(1),
                .hours = standalone::Hrs,
                .rateDollars = standalone::LabD,
                .rateCents = standalone::LabC,
                .tax = standalone::STax,
                .paidDollars = standalone::PaidD,
                .paidCents = standalone::PaidC},
    .workOrder = -1,
};

// Both layouts, indexed by InvoiceKind.
inline constexpr const InvoiceLayout* kInvoiceLayouts[] = {&kStandaloneInvoiceLayout,
                                                           &kServiceInvoiceLayout};

// The bytes a record's text fields take, laid out as written: they come
// first, one after the other.
constexpr int TextBytesOf(const InvoiceLayout& layout) {
    int bytes = 0;
    for (const TextFieldLayout& field : layout.text) bytes += field.width;
    return bytes;
}

// Characters a value may take before its line end: the most a read takes.
constexpr int DigitLimit(NumberFormat format) {
    switch (format) {
        case NumberFormat::Long6:
            return 6;
        case NumberFormat::Int5:
        case NumberFormat::Long5:
            return 5;
        case NumberFormat::Long4:
        case NumberFormat::Int4:
            return 4;
        case NumberFormat::Int2:
        case NumberFormat::ZeroInt2:
            return 2;
    }
    return 0;
}
// Characters a value takes in the file, its CR LF line end included.
constexpr int FieldWidth(NumberFormat format) {
    return DigitLimit(format) + 2;
}
// The value as the format writes it, with its line end, into out (at least
// FieldWidth characters); the count written. A value wider than its field
// is refused (0): it would shift every field after it.
int FormatNumber(NumberFormat format, std::int32_t value, char* out);

// Builds one record of the layout into out (recordLength bytes) from the
// text values (one per text field, padded with blanks to its width) and the
// numbers (one per number field, the record number last). False, with out
// untouched, when a number does not fit its field; refused then names the
// index of the first such number.
bool FormatInvoiceRecord(const InvoiceLayout& layout, std::span<const std::string_view> text,
                         std::span<const std::int32_t> numbers, char* out, int* refused = nullptr);

// Whether number is one the file can place: base to 99999.
constexpr bool IsInvoiceNumber(const InvoiceLayout& layout, std::int64_t number) {
    return number >= layout.base && number <= kLastInvoiceNumber;
}

// Where record number starts in the file (number checked by IsInvoiceNumber).
constexpr std::int64_t RecordOffset(const InvoiceLayout& layout, std::int32_t number) {
    return static_cast<std::int64_t>(number - layout.base) * layout.recordLength;
}

}  // namespace wrench::app
