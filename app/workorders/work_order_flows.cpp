#include "app/workorders/work_order_flows.h"

#include "app/common/not_built.h"

namespace wrench::app {

void RunNewWorkOrder(Session& session, WorkOrder&, const InvoiceOffer&) {
    StepNotBuiltYet(session, "New work order");
}

void RunEditWorkOrder(Session& session, WorkOrder&, const InvoiceOffer&) {
    StepNotBuiltYet(session, "Edit work order");
}

void RunViewWorkOrder(Session& session, WorkOrder&) {
    StepNotBuiltYet(session, "View work order");
}

void BuildServiceCallReports(Session& session) {
    StepNotBuiltYet(session, "Building the service-call reports");
}

ReportAnswer ShowReport(Session& session, const char*) {
    StepNotBuiltYet(session, "The report display");
    return ReportAnswer::Screen;
}

}  // namespace wrench::app
