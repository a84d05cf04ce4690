// SPDX-License-Identifier: Apache-2.0
// The work orders that hold a text: what the find tool and the search
// window of the work-order look-up both search.
#pragma once

#include "app/common/record_search.h"
#include "app/workorders/work_order_file.h"

namespace wrench::app {

// Calls step for every work order from 10001 to the last whose name,
// address, city, telephone, make, model, problem or diagnosis holds the
// text, with its number, date, class and name; false (problem says why)
// when wo.dat cannot be scanned.
bool SearchWorkOrders(const TextNeedle& needle, RecordMatchStep step, void* context,
                      WorkOrderProblem& problem);

}  // namespace wrench::app
