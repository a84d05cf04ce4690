#include "app/common/question.h"
#include "app/common/session.h"
#include "app/invoices/invoice_file.h"
#include "app/invoices/invoice_forms.h"
#include "app/invoices/invoice_printout.h"
#include "app/invoices/invoices.h"

namespace wrench::app {

namespace {

// What the flows of one kind of invoice need besides the record.
struct InvoiceKind {
    const InvoiceForms& forms;
    const char* printQuestion;
    void (*print)(platform::Printer& printer, const CompanyInfo& company,
                  const InvoiceRecord& invoice);
};

const InvoiceKind kService = {kServiceInvoiceForms, kPrintServiceInvoiceQuestion,
                              PrintServiceInvoice};
const InvoiceKind kStandalone = {kStandaloneInvoiceForms, kPrintQuestion, PrintStandaloneInvoice};

// The status field of each layout.
int StatusFieldOf(const InvoiceRecord& invoice) {
    return &invoice.layout() == &kStandaloneInvoiceLayout ? static_cast<int>(standalone::Status)
                                                          : static_cast<int>(service::Status);
}

// The next number, the record cleared; a new invoice is open ("O") until
// somebody marks it paid, so that it counts in the receivables.
bool TakeNextNumber(Session& session, InvoiceRecord& invoice) {
    FileProblem problem;
    if (!TakeNextInvoiceNumber(invoice, problem)) {
        session.showProblem(problem.text);
        return false;
    }
    invoice.setPadded(StatusFieldOf(invoice), "O");
    return true;
}

// A new invoice goes only where no record stands; an edit replaces its own.
using InvoiceWriter = bool (*)(const InvoiceRecord& record, FileProblem& problem);

// The save question; true when the invoice was asked for and written. One
// written whose flush could not be confirmed is in the file all the same:
// the message says so and the flow goes on, so that nobody types it again.
bool Save(Session& session, const InvoiceRecord& invoice, InvoiceWriter write) {
    if (!AskYesNo(session, kSaveQuestion)) return false;
    FileProblem problem;
    const bool written = write(invoice, problem);
    if (problem.text[0] != '\0') session.showProblem(problem.text);
    return written;
}

void Printout(Session& session, const InvoiceKind& kind, const InvoiceRecord& invoice) {
    if (!AskYesNo(session, kind.printQuestion)) return;
    kind.print(session.printer(), session.company(), invoice);
    session.endPrintJob();
}

// The forms, the save question, the write and the printout. An invoice that
// was not written is not printed: its number is not taken yet.
void EditSaveAndPrint(Session& session, const InvoiceKind& kind, InvoiceRecord& invoice,
                      InvoiceWriter write) {
    RunInvoiceForms(session, invoice, kind.forms);
    if (!Save(session, invoice, write)) return;
    Printout(session, kind, invoice);
}

void RunNew(Session& session, const InvoiceKind& kind, InvoiceRecord& invoice) {
    if (!TakeNextNumber(session, invoice)) return;
    EditSaveAndPrint(session, kind, invoice, WriteNewInvoice);
}

// Only a stored invoice is edited: Esc on the look-up, or a number with no
// record, ends the flow with nothing written.
void RunEdit(Session& session, const InvoiceKind& kind, InvoiceRecord& invoice) {
    if (RunInvoiceLookUp(session, invoice, kind.forms) != LookUpResult::Read) return;
    EditSaveAndPrint(session, kind, invoice, WriteInvoice);
}

// Never writes: what the forms change is printed and stays in the record.
void RunView(Session& session, const InvoiceKind& kind, InvoiceRecord& invoice) {
    if (RunInvoiceLookUp(session, invoice, kind.forms) != LookUpResult::Read) return;
    RunInvoiceForms(session, invoice, kind.forms);
    Printout(session, kind, invoice);
}

struct CopiedField {
    int invoiceField;
    WorkOrderField from;
};

constexpr CopiedField kCopiedFields[] = {
    {service::BillName, kWoName},    {service::ShipName, kWoName}, {service::BillAddr, kWoAddress},
    {service::ShipAddr, kWoAddress}, {service::BillCity, kWoCity}, {service::ShipCity, kWoCity},
    {service::BillPhone, kWoPhone},  {service::OrDate, kWoDate},   {service::Req1, kWoDesc1},
    {service::Req2, kWoDesc2},       {service::Req3, kWoDesc3},    {service::Req4, kWoDesc4},
    {service::InvAct1, kWoAct1},     {service::InvAct2, kWoAct2},  {service::InvAct3, kWoAct3},
    {service::Remedy1, kWoSol1},     {service::Remedy2, kWoSol2},  {service::Remedy3, kWoSol3},
    {service::Remedy4, kWoSol4},
};

}  // namespace

void RunNewStandaloneInvoice(Session& session, StandaloneInvoice& invoice) {
    RunNew(session, kStandalone, invoice);
}

void RunEditStandaloneInvoice(Session& session, StandaloneInvoice& invoice) {
    RunEdit(session, kStandalone, invoice);
}

void RunViewStandaloneInvoice(Session& session, StandaloneInvoice& invoice) {
    RunView(session, kStandalone, invoice);
}

void RunNewServiceInvoice(Session& session, ServiceInvoice& invoice) {
    RunNew(session, kService, invoice);
}

void RunEditServiceInvoice(Session& session, ServiceInvoice& invoice) {
    RunEdit(session, kService, invoice);
}

void RunViewServiceInvoice(Session& session, ServiceInvoice& invoice) {
    RunView(session, kService, invoice);
}

void CopyWorkOrder(const WorkOrder& order, ServiceInvoice& invoice) {
    for (const CopiedField& field : kCopiedFields)
        invoice.setPadded(field.invoiceField, order.fields[field.from].view());
    invoice.setValue(service::WorkOrd, order.number);
}

void RunServiceInvoiceFromWorkOrder(Session& session, ServiceInvoice& invoice,
                                    const WorkOrder& order) {
    if (!TakeNextNumber(session, invoice)) return;
    CopyWorkOrder(order, invoice);
    EditSaveAndPrint(session, kService, invoice, WriteNewInvoice);
}

bool OfferServiceInvoice(Session& session, ServiceInvoice& invoice, const WorkOrder& order) {
    if (order.fields[kWoClass].view() != "C") return false;
    if (!AskYesNo(session, kInvoiceOfferQuestion)) return false;
    RunServiceInvoiceFromWorkOrder(session, invoice, order);
    return true;
}

}  // namespace wrench::app
