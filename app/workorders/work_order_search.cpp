// SPDX-License-Identifier: Apache-2.0
#include "app/workorders/work_order_search.h"

namespace wrench::app {

namespace {

// Reports work orders that hold a text, each at most once. SearchWorkOrders packs the needle and
// the caller's callback into a Search, and the scan passes it back to SearchRecord with each
// record. A field sought here must lie below kFieldsRead, and so must the date and class, which
// are reported but not sought.
constexpr WorkOrderField kSoughtFields[] = {
    kWoName,  kWoAddress, kWoCity,  kWoPhone, kWoMake, kWoModel, kWoDesc1,
    kWoDesc2, kWoDesc3,   kWoDesc4, kWoAct1,  kWoAct2, kWoAct3,
};
// The scan reads as far as the last field sought.
constexpr int kFieldsRead = kWoAct3 + 1;

struct Search {
    const TextNeedle& needle;
    RecordMatchStep step;
    void* context;
};

void SearchRecord(void* context, const ScannedWorkOrder& record) {
    const Search& search = *static_cast<const Search*>(context);
    for (WorkOrderField field : kSoughtFields) {
        const std::string_view value = record.fields[field];
        if (!(record.plain ? search.needle.foundInPlain(value) : search.needle.foundIn(value)))
            continue;
        search.step(search.context, RecordMatch(record.number, record.fields[kWoDate],
                                                record.fields[kWoClass], record.fields[kWoName]));
        // Without this return, a text in both name and address would report the order twice.
        return;
    }
}

}  // namespace

bool SearchWorkOrders(const TextNeedle& needle, RecordMatchStep step, void* context,
                      WorkOrderProblem& problem) {
    Search search{needle, step, context};
    return ScanWorkOrders(SearchRecord, &search, problem, kFieldsRead);
}

}  // namespace wrench::app
