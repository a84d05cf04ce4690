// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "app/common/question.h"
#include "app/common/session.h"
#include "app/invoices/invoice_file.h"
#include "app/invoices/invoice_forms.h"
#include "app/invoices/invoice_printout.h"
#include "app/invoices/invoices.h"
#include "app/workorders/work_order_file.h"

namespace wrench::app {

namespace {

// What the flows of one kind of invoice need besides the record.
struct InvoiceKind {
    const InvoiceForms& forms;
    const char* printQuestion;
    void (*print)(platform::Printer& printer, const CompanyInfo& company,
                  const InvoiceRecord& invoice);
    bool namesAWorkOrder;  // its WORKORD field can fill it from a work order
};

const InvoiceKind kService = {kServiceInvoiceForms, kPrintServiceInvoiceQuestion,
                              PrintServiceInvoice, true};
const InvoiceKind kStandalone = {kStandaloneInvoiceForms, kPrintQuestion, PrintStandaloneInvoice,
                                 false};

// The next number, the record cleared; a new invoice is open ("O") until
// somebody marks it paid, so that it counts in the receivables, and is
// ordered and invoiced today (a work order's own date replaces the order
// date when the invoice is made from it).
bool TakeNextNumber(Session& session, InvoiceRecord& invoice) {
    FileProblem problem;
    if (!TakeNextInvoiceNumber(invoice, problem)) {
        session.showProblem(problem.text);
        return false;
    }
    const TextRoles& roles = invoice.layout().textRoles;
    invoice.setPadded(roles.status, "O");
    invoice.setPadded(roles.invoiceDate, session.today());
    invoice.setPadded(roles.orderDate, session.today());
    return true;
}

void NoteSaved(Session& session, const InvoiceRecord& invoice) {
    char text[40];
    std::snprintf(text, sizeof text, "Invoice %ld saved", static_cast<long>(invoice.number));
    session.note(text);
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
    if (written) NoteSaved(session, invoice);
    return written;
}

void Printout(Session& session, const InvoiceKind& kind, const InvoiceRecord& invoice) {
    if (!AskYesNo(session, kind.printQuestion)) return;
    // The print function only fills the printer stream; endPrintJob then sends it and reports a
    // failure itself, so its result is not needed here.
    kind.print(session.printer(), session.company(), invoice);
    session.endPrintJob();
}

// The forms, the save question, the write and the printout. An invoice that
// was not written is not printed: its number is not taken yet.
void EditSaveAndPrint(Session& session, const InvoiceKind& kind, InvoiceRecord& invoice,
                      InvoiceWriter write) {
    RunInvoiceForms(session, invoice, kind.forms);
    if (Save(session, invoice, write)) Printout(session, kind, invoice);
    session.showNotes();
}

void CopyInto(const WorkOrder& order, InvoiceRecord& invoice);

// The stored work order that the typed WORKORD names; false when it names
// none, a place never written included. A wo.dat that cannot be read is
// said, and names none.
bool WorkOrderNamed(Session& session, const InvoiceRecord& invoice, WorkOrder& order) {
    const std::int32_t number = invoice.value(service::WorkOrd);
    if (!IsWorkOrderNumber(number)) return false;
    WorkOrderProblem problem;
    std::int32_t last = 0;
    order.clearFields();
    if (!ReadLastWorkOrderNumber(last, problem) ||
        (number <= last && !ReadWorkOrder(number, order, problem))) {
        char text[81];
        DescribeWorkOrderProblem(problem, text, sizeof text);
        session.showProblem(text);
        return false;
    }
    order.number = number;
    return number <= last && !IsNeverWritten(order);
}

// A new service invoice typed from scratch whose WORKORD names a stored work
// order: the offer to take its customer and job, then the forms again to
// show them before the save.
void OfferFillFromWorkOrder(Session& session, const InvoiceKind& kind, InvoiceRecord& invoice) {
    WorkOrder order;
    if (!kind.namesAWorkOrder || !WorkOrderNamed(session, invoice, order)) return;
    char question[100];
    std::snprintf(question, sizeof question,
                  "  Fill in the customer and the job from work order %ld? (Y)es, (N)o: ",
                  static_cast<long>(order.number));
    if (!AskYesNo(session, question)) return;
    CopyInto(order, invoice);
    RunInvoiceForms(session, invoice, kind.forms);
}

void RunNew(Session& session, const InvoiceKind& kind, InvoiceRecord& invoice) {
    if (!TakeNextNumber(session, invoice)) return;
    RunInvoiceForms(session, invoice, kind.forms);
    OfferFillFromWorkOrder(session, kind, invoice);
    if (Save(session, invoice, WriteNewInvoice)) Printout(session, kind, invoice);
    session.showNotes();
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

// Name, address and city go to both the Bill and the Ship fields, the phone to the Bill field
// only. To copy a further text, add a row here.
constexpr CopiedField kCopiedFields[] = {
    {service::BillName, kWoName},    {service::ShipName, kWoName}, {service::BillAddr, kWoAddress},
    {service::ShipAddr, kWoAddress}, {service::BillCity, kWoCity}, {service::ShipCity, kWoCity},
    {service::BillPhone, kWoPhone},  {service::OrDate, kWoDate},   {service::Req1, kWoDesc1},
    {service::Req2, kWoDesc2},       {service::Req3, kWoDesc3},    {service::Req4, kWoDesc4},
    {service::InvAct1, kWoAct1},     {service::InvAct2, kWoAct2},  {service::InvAct3, kWoAct3},
    {service::Remedy1, kWoSol1},     {service::Remedy2, kWoSol2},  {service::Remedy3, kWoSol3},
    {service::Remedy4, kWoSol4},
};

void CopyInto(const WorkOrder& order, InvoiceRecord& invoice) {
    for (const CopiedField& field : kCopiedFields)
        invoice.setPadded(field.invoiceField, order.fields[field.from].view());
    invoice.setValue(service::WorkOrd, order.number);
}

// The first service invoice made from the work order, or 0 when there is
// none. When inv.dat cannot be read that is said before the question, which
// can then not say whether one exists.
std::int32_t InvoiceOfWorkOrder(Session& session, const WorkOrder& order) {
    ServiceInvoice stored;  // the number as the WORKORD field keeps it
    stored.setValue(service::WorkOrd, order.number);
    InvoiceScan scan(kServiceInvoiceLayout);
    FileProblem problem;
    InvoiceFields fields;
    std::int32_t number = 0;
    if (scan.open(problem))
        while (scan.next(fields, number, problem))
            if (fields.values[service::WorkOrd] == stored.value(service::WorkOrd)) return number;
    if (problem.text[0] != '\0') session.showProblem(problem.text);
    return 0;
}

// The offer's question; for a work order already invoiced it names the
// invoice, so that a second one is made only when asked for.
bool InvoiceWanted(Session& session, const WorkOrder& order) {
    const std::int32_t invoiced = InvoiceOfWorkOrder(session, order);
    if (invoiced == 0) return AskYesNo(session, kInvoiceOfferQuestion);
    char question[100];
    std::snprintf(question, sizeof question,
                  "  Work order %ld already has invoice %ld. Create another? (Y)es, (N)o: ",
                  static_cast<long>(order.number), static_cast<long>(invoiced));
    return AskYesNo(session, question);
}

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
    CopyInto(order, invoice);
}

void RunServiceInvoiceFromWorkOrder(Session& session, ServiceInvoice& invoice,
                                    const WorkOrder& order) {
    if (!TakeNextNumber(session, invoice)) return;
    CopyWorkOrder(order, invoice);
    EditSaveAndPrint(session, kService, invoice, WriteNewInvoice);
}

bool OfferServiceInvoice(Session& session, ServiceInvoice& invoice, const WorkOrder& order) {
    if (order.fields[kWoClass].view() != "C") return false;
    if (!InvoiceWanted(session, order)) return false;
    RunServiceInvoiceFromWorkOrder(session, invoice, order);
    return true;
}

}  // namespace wrench::app
