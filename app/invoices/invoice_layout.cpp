#include "app/invoices/invoice_layout.h"

#include <cstdio>
#include <cstring>

namespace wrench::app {

namespace {

constexpr TextFieldLayout kServiceText[] = {
    {"BILLNAME", 26},  {"BILLADDR", 26}, {"BILLCITY", 38}, {"SHIPNAME", 26}, {"SHIPADDR", 30},
    {"BILLPHONE", 16}, {"SHIPCITY", 38}, {"STATUS", 1},    {"REQ1", 42},     {"REQ2", 60},
    {"REQ3", 60},      {"REQ4", 60},     {"INVACT1", 49},  {"INVACT2", 60},  {"INVACT3", 60},
    {"REMEDY1", 50},   {"REMEDY2", 60},  {"REMEDY3", 60},  {"REMEDY4", 40},  {"PDDATE", 8},
    {"ORDATE", 8},     {"COMPDATE", 8},  {"INVDATE", 8},   {"ITEM1", 38},    {"PART1", 10},
    {"ITEM2", 38},     {"PART2", 10},    {"ITEM3", 38},    {"PART3", 10},    {"ITEM4", 38},
    {"PART4", 10},     {"ITEM5", 38},    {"PART5", 10},    {"ITEM6", 38},    {"PART6", 10},
    {"ITEM7", 38},     {"PART7", 10},
};
constexpr NumberFieldLayout kServiceNumbers[] = {
    {"WORKORD", NumberFormat::Int5},   {"QTY1", NumberFormat::Int5},
    {"UNITPR1D", NumberFormat::Long6}, {"UNITPR1C", NumberFormat::Int2},
    {"QTY2", NumberFormat::Int5},      {"UNITPR2D", NumberFormat::Long6},
    {"UNITPR2C", NumberFormat::Int2},  {"QTY3", NumberFormat::Int5},
    {"UNITPR3D", NumberFormat::Long6}, {"UNITPR3C", NumberFormat::Int2},
    {"QTY4", NumberFormat::Int5},      {"UNITPR4D", NumberFormat::Long6},
    {"UNITPR4C", NumberFormat::Int2},  {"QTY5", NumberFormat::Int5},
    {"UNITPR5D", NumberFormat::Long6}, {"UNITPR5C", NumberFormat::Int2},
    {"QTY6", NumberFormat::Int5},      {"UNITPR6D", NumberFormat::Long6},
    {"UNITPR6C", NumberFormat::Int2},  {"QTY7", NumberFormat::Int5},
    {"UNITPR7D", NumberFormat::Long6}, {"UNITPR7C", NumberFormat::Int2},
    {"HOURS", NumberFormat::Long6},    {"RATED", NumberFormat::Long4},
    {"RATEC", NumberFormat::Int2},     {"TAX", NumberFormat::Int4},
    {"PAIDD", NumberFormat::Long6},    {"PAIDC", NumberFormat::Int2},
    {"NUMBER", NumberFormat::Long5},
};
constexpr TextFieldLayout kStandaloneText[] = {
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
constexpr NumberFieldLayout kStandaloneNumbers[] = {
    {"4QTY1", NumberFormat::Int5},      {"4QTY2", NumberFormat::Int5},
    {"4QTY3", NumberFormat::Int5},      {"4QTY4", NumberFormat::Int5},
    {"4QTY5", NumberFormat::Int5},      {"4QTY6", NumberFormat::Int5},
    {"4QTY7", NumberFormat::Int5},      {"4QTY8", NumberFormat::Int5},
    {"4QTY9", NumberFormat::Int5},      {"4QTY10", NumberFormat::Int5},
    {"4QTY11", NumberFormat::Int5},     {"4QTY12", NumberFormat::Int5},
    {"4UPD1", NumberFormat::Int5},      {"4UPD2", NumberFormat::Int5},
    {"4UPD3", NumberFormat::Int5},      {"4UPD4", NumberFormat::Int5},
    {"4UPD5", NumberFormat::Int5},      {"4UPD6", NumberFormat::Int5},
    {"4UPD7", NumberFormat::Int5},      {"4UPD8", NumberFormat::Int5},
    {"4UPD9", NumberFormat::Int5},      {"4UPD10", NumberFormat::Int5},
    {"4UPD11", NumberFormat::Int5},     {"4UPD12", NumberFormat::Int5},
    {"4UPC1", NumberFormat::ZeroInt2},  {"4UPC2", NumberFormat::ZeroInt2},
    {"4UPC3", NumberFormat::ZeroInt2},  {"4UPC4", NumberFormat::ZeroInt2},
    {"4UPC5", NumberFormat::ZeroInt2},  {"4UPC6", NumberFormat::ZeroInt2},
    {"4UPC7", NumberFormat::ZeroInt2},  {"4UPC8", NumberFormat::ZeroInt2},
    {"4UPC9", NumberFormat::ZeroInt2},  {"4UPC10", NumberFormat::ZeroInt2},
    {"4UPC11", NumberFormat::ZeroInt2}, {"4UPC12", NumberFormat::ZeroInt2},
    {"4HRS", NumberFormat::Int5},       {"4LABD", NumberFormat::Int5},
    {"4LABC", NumberFormat::ZeroInt2},  {"4STAX", NumberFormat::Int5},
    {"4PAIDD", NumberFormat::Long5},    {"4PAIDC", NumberFormat::ZeroInt2},
    {"NUMBER", NumberFormat::Long5},
};

struct FormatRow {
    NumberFormat format;
    int digits;     // the printf field width
    bool zeroFill;  // "%02d" rather than "%2d"
};

constexpr FormatRow kFormats[] = {
    {NumberFormat::Int5, 5, false},    {NumberFormat::Long5, 5, false},
    {NumberFormat::Long6, 6, false},   {NumberFormat::Long4, 4, false},
    {NumberFormat::Int4, 4, false},    {NumberFormat::Int2, 2, false},
    {NumberFormat::ZeroInt2, 2, true},
};
constexpr int kLineEnd = 2;

const FormatRow& RowOf(NumberFormat format) {
    for (const FormatRow& row : kFormats)
        if (row.format == format) return row;
    return kFormats[0];
}

}  // namespace

const InvoiceLayout kServiceInvoiceLayout = {"inv.dat", 60000, 1353, kServiceText, kServiceNumbers};
const InvoiceLayout kStandaloneInvoiceLayout = {"40000.dat", 40000, 1293, kStandaloneText,
                                                kStandaloneNumbers};

int FieldWidth(NumberFormat format) {
    return RowOf(format).digits + kLineEnd;
}

int DigitLimit(NumberFormat format) {
    return RowOf(format).digits;
}

int FormatNumber(NumberFormat format, std::int32_t value, char* out) {
    const FormatRow& row = RowOf(format);
    char text[24];
    const int length = std::snprintf(text, sizeof text, row.zeroFill ? "%0*ld\r\n" : "%*ld\r\n",
                                     row.digits, static_cast<long>(value));
    if (length != row.digits + kLineEnd) return 0;
    std::memcpy(out, text, static_cast<std::size_t>(length));
    return length;
}

bool FormatInvoiceRecord(const InvoiceLayout& layout, std::span<const std::string_view> text,
                         std::span<const std::int32_t> numbers, char* out) {
    char record[1400];
    int at = 0;
    for (std::size_t i = 0; i < layout.text.size(); ++i) {
        const int width = layout.text[i].width;
        const std::string_view value = i < text.size() ? text[i] : std::string_view();
        const std::size_t used = value.size() < static_cast<std::size_t>(width)
                                     ? value.size()
                                     : static_cast<std::size_t>(width);
        if (used > 0) std::memcpy(record + at, value.data(), used);
        std::memset(record + at + used, ' ', static_cast<std::size_t>(width) - used);
        at += width;
    }
    for (std::size_t i = 0; i < layout.numbers.size(); ++i) {
        const std::int32_t value = i < numbers.size() ? numbers[i] : 0;
        char field[16];
        const int width = FormatNumber(layout.numbers[i].format, value, field);
        if (width == 0) return false;
        std::memcpy(record + at, field, static_cast<std::size_t>(width));
        at += width;
    }
    std::memcpy(out, record, static_cast<std::size_t>(layout.recordLength));
    return at == layout.recordLength;
}

}  // namespace wrench::app
