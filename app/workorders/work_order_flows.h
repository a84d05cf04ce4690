// SPDX-License-Identifier: Apache-2.0
// The work-order flows of the menu tree, and the report display that the
// invoice reports share.
#pragma once

#include "app/workorders/work_order.h"

namespace wrench::app {

class Session;

// What follows the save of a completed work order: the invoice flows plug
// in here, so that work orders need not know about invoices. run asks the
// offer's question; true when it was taken and the service invoice flow ran
// in place of the rest of the work-order flow.
struct InvoiceOffer {
    bool (*run)(void* context, Session& session, const WorkOrder& order) = nullptr;
    void* context = nullptr;
};

void RunNewWorkOrder(Session& session, WorkOrder& order, const InvoiceOffer& offer);
void RunEditWorkOrder(Session& session, WorkOrder& order, const InvoiceOffer& offer);
void RunViewWorkOrder(Session& session, WorkOrder& order);

// The three service-call report files, built anew.
void BuildServiceCallReports(Session& session);

}  // namespace wrench::app
