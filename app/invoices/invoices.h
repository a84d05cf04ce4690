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
// In place of the rest of a work-order flow, when its invoice offer was taken.
void RunServiceInvoiceFromWorkOrder(Session& session, ServiceInvoice& invoice,
                                    const WorkOrder& order);

// The open-invoices and paid-invoices report files, built anew.
void BuildInvoiceReports(Session& session);

}  // namespace wrench::app
