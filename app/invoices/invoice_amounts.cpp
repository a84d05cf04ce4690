#include "app/invoices/invoice_amounts.h"

namespace wrench::app {

namespace {

constexpr AmountFields kServiceAmounts = {
    service::kMaterialLines, service::Qty,   service::Dollars, service::Cents, service::Hours,
    service::RateD,          service::RateC, service::Tax,     service::PaidD, service::PaidC,
};
constexpr AmountFields kStandaloneAmounts = {
    standalone::kMaterialLines, standalone::Qty,  standalone::Dollars,
    standalone::Cents,          standalone::Hrs,  standalone::LabD,
    standalone::LabC,           standalone::STax, standalone::PaidD,
    standalone::PaidC,
};

double Money(std::int32_t dollars, std::int32_t cents) {
    return cents / 100.0 + dollars;
}

}  // namespace

const AmountFields& AmountFieldsOf(const InvoiceLayout& layout) {
    return &layout == &kStandaloneInvoiceLayout ? kStandaloneAmounts : kServiceAmounts;
}

double UnitPrice(const InvoiceRecord& record, int line) {
    const AmountFields& fields = AmountFieldsOf(record.layout());
    return Money(record.value(fields.dollars(line)), record.value(fields.cents(line)));
}

double LinePrice(const InvoiceRecord& record, int line) {
    const AmountFields& fields = AmountFieldsOf(record.layout());
    return UnitPrice(record, line) * record.value(fields.quantity(line));
}

bool IsEmptyLine(const InvoiceRecord& record, int line) {
    const AmountFields& fields = AmountFieldsOf(record.layout());
    return record.value(fields.quantity(line)) == 0 && record.value(fields.dollars(line)) == 0 &&
           record.value(fields.cents(line)) == 0;
}

InvoiceAmounts ComputeAmounts(const InvoiceRecord& record) {
    const AmountFields& fields = AmountFieldsOf(record.layout());
    InvoiceAmounts amounts;
    double material = 0;
    for (int line = 1; line <= fields.lines; ++line) material += LinePrice(record, line);
    amounts.material = static_cast<float>(material);
    amounts.rate =
        static_cast<float>(Money(record.value(fields.rateDollars), record.value(fields.rateCents)));
    amounts.labour = static_cast<float>(record.value(fields.hours) / 100.0 * amounts.rate);
    amounts.tax = static_cast<float>((static_cast<double>(amounts.material) + amounts.labour) *
                                     (record.value(fields.tax) / 10000.0));
    amounts.total =
        static_cast<float>(static_cast<double>(amounts.material) + amounts.labour + amounts.tax);
    amounts.paid =
        static_cast<float>(Money(record.value(fields.paidDollars), record.value(fields.paidCents)));
    amounts.balance = static_cast<float>(static_cast<double>(amounts.total) - amounts.paid);
    return amounts;
}

}  // namespace wrench::app
