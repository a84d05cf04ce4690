// The current invoices of both kinds and the invoice flows of the menu tree.
#pragma once

#include <cstdint>

#include "app/invoices/invoice_layout.h"
#include "app/workorders/work_order.h"

namespace wrench::app {

class Session;

struct ServiceInvoice {
    std::int32_t number = 0;  // 0 until one is handled in this run
};

struct StandaloneInvoice {
    std::int32_t number = 0;
};

void RunNewStandaloneInvoice(Session& session, StandaloneInvoice& invoice);
void RunEditStandaloneInvoice(Session& session, StandaloneInvoice& invoice);
void RunViewStandaloneInvoice(Session& session, StandaloneInvoice& invoice);

void RunNewServiceInvoice(Session& session, ServiceInvoice& invoice);
void RunEditServiceInvoice(Session& session, ServiceInvoice& invoice);
void RunViewServiceInvoice(Session& session, ServiceInvoice& invoice);
// The invoice offer after a completed work order was saved: asks, and when
// the answer is yes runs the flow *service invoice from work order* in place
// of the rest of the work-order flow. True when it ran.
bool OfferServiceInvoice(Session& session, ServiceInvoice& invoice, const WorkOrder& order);

// The open-invoices and paid-invoices report files, built anew.
void BuildInvoiceReports(Session& session);

}  // namespace wrench::app
