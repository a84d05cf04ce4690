// SPDX-License-Identifier: Apache-2.0
// The current invoices of both kinds and the invoice flows of the menu tree.
#pragma once

#include "app/invoices/invoice_record.h"
#include "app/workorders/work_order.h"

namespace wrench::app {

class Session;

void RunNewStandaloneInvoice(Session& session, StandaloneInvoice& invoice);
void RunEditStandaloneInvoice(Session& session, StandaloneInvoice& invoice);
void RunViewStandaloneInvoice(Session& session, StandaloneInvoice& invoice);

void RunNewServiceInvoice(Session& session, ServiceInvoice& invoice);
void RunEditServiceInvoice(Session& session, ServiceInvoice& invoice);
void RunViewServiceInvoice(Session& session, ServiceInvoice& invoice);

// The invoice offer after a completed work order was saved: for a work
// order whose CLASS is "C" it asks, and when the answer is yes runs the flow
// *service invoice from work order* in place of the rest of the work-order
// flow. True when it ran.
bool OfferServiceInvoice(Session& session, ServiceInvoice& invoice, const WorkOrder& order);
// The flow *service invoice from work order*.
void RunServiceInvoiceFromWorkOrder(Session& session, ServiceInvoice& invoice,
                                    const WorkOrder& order);
// The work order's name, address, city, telephone, date, service request,
// diagnosis, solution and number into invoice, each text cut or padded with
// blanks to its invoice field; the rest of invoice as it is.
void CopyWorkOrder(const WorkOrder& order, ServiceInvoice& invoice);

// The open-invoices and paid-invoices report files, built anew.
void BuildInvoiceReports(Session& session);

}  // namespace wrench::app
