// SPDX-License-Identifier: Apache-2.0
// The job sheet: the current work order printed on one page under the
// company's name and address, with ruled space for what is filled in by
// hand.
#pragma once

#include "app/common/company.h"
#include "app/workorders/work_order.h"

namespace wrench::platform {
class Printer;
}

namespace wrench::app {

class Session;

// The sheet's bytes on the printer stream, exactly as listed, ending in a
// form feed; the caller ends the print job.
void WriteJobSheet(platform::Printer& printer, const WorkOrder& order, const CompanyInfo& company);

// The printout step of every work-order flow: the print question, and on
// yes the sheet as one print job.
void PrintWorkOrder(Session& session, const WorkOrder& order);

}  // namespace wrench::app
