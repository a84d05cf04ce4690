#include "app/common/not_built.h"
#include "app/invoices/invoices.h"

namespace wrench::app {

void RunNewStandaloneInvoice(Session& session, StandaloneInvoice&) {
    StepNotBuiltYet(session, "New stand-alone invoice");
}

void RunEditStandaloneInvoice(Session& session, StandaloneInvoice&) {
    StepNotBuiltYet(session, "Edit stand-alone invoice");
}

void RunViewStandaloneInvoice(Session& session, StandaloneInvoice&) {
    StepNotBuiltYet(session, "View stand-alone invoice");
}

void RunNewServiceInvoice(Session& session, ServiceInvoice&) {
    StepNotBuiltYet(session, "New service invoice");
}

void RunEditServiceInvoice(Session& session, ServiceInvoice&) {
    StepNotBuiltYet(session, "Edit service invoice");
}

void RunViewServiceInvoice(Session& session, ServiceInvoice&) {
    StepNotBuiltYet(session, "View service invoice");
}

bool OfferServiceInvoice(Session& session, ServiceInvoice&, const WorkOrder&) {
    StepNotBuiltYet(session, "The invoice offer");
    return false;
}

void BuildInvoiceReports(Session& session) {
    StepNotBuiltYet(session, "Building the invoice reports");
}

}  // namespace wrench::app
