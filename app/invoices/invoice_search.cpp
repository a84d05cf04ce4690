#include "app/invoices/invoice_search.h"

#include <memory>
#include <string_view>

namespace wrench::app {

namespace {

// Where a kind of invoice keeps what is sought and what is listed.
struct SoughtFields {
    const InvoiceLayout& layout;
    int date, status, name;
    int text[16];  // the text fields sought, -1 after the last
    int (*part)(int line);
    int parts;
};

constexpr int ServicePart(int line) {
    return service::Part(line);
}
constexpr int StandalonePart(int line) {
    return standalone::Part(line);
}

constexpr SoughtFields kSought[] = {
    {kServiceInvoiceLayout,
     service::InvDate,
     service::Status,
     service::BillName,
     {service::BillName, service::ShipName, service::BillAddr, service::ShipAddr, service::BillCity,
      service::ShipCity, service::BillPhone, service::Req1, service::Req2, service::Req3,
      service::Req4, service::InvAct1, service::InvAct2, service::InvAct3, -1},
     ServicePart,
     service::kMaterialLines},
    {kStandaloneInvoiceLayout,
     standalone::InvDate,
     standalone::Status,
     standalone::BillName,
     {standalone::BillName, standalone::ShipName, standalone::BillAddr, standalone::ShipAddr,
      standalone::BillCity, standalone::ShipCity, standalone::Phone, standalone::PoNum, -1},
     StandalonePart,
     standalone::kMaterialLines},
};

const SoughtFields& SoughtFieldsOf(const InvoiceLayout& layout) {
    return &layout == &kStandaloneInvoiceLayout ? kSought[1] : kSought[0];
}

std::string_view TextOf(const InvoiceFields& fields, int field) {
    const InvoiceFields::Text text = fields.text(field);
    return {text.at, static_cast<std::size_t>(text.length)};
}

bool Holds(const SoughtFields& sought, const InvoiceFields& fields, const TextNeedle& needle) {
    for (const int* field = sought.text; *field >= 0; ++field)
        if (needle.foundIn(TextOf(fields, *field))) return true;
    for (int line = 1; line <= sought.parts; ++line)
        if (needle.foundIn(TextOf(fields, sought.part(line)))) return true;
    return false;
}

}  // namespace

bool SearchInvoices(const InvoiceLayout& layout, const TextNeedle& needle, InvoiceMatchStep step,
                    void* context, FileProblem& problem) {
    const SoughtFields& sought = SoughtFieldsOf(layout);
    // The scan's buffer holds dozens of records: too much for the stack.
    const std::unique_ptr<InvoiceScan> scan = std::make_unique<InvoiceScan>(layout);
    if (!scan->open(problem)) return false;
    InvoiceFields fields;
    std::int32_t number = 0;
    while (scan->next(fields, number, problem)) {
        if (!Holds(sought, fields, needle)) continue;
        step(context,
             RecordMatch(number, TextOf(fields, sought.date), TextOf(fields, sought.status),
                         TextOf(fields, sought.name)),
             fields);
    }
    return problem.text[0] == '\0';
}

}  // namespace wrench::app
