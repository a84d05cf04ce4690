#include "app/workorders/work_order.h"

#include <cstdio>
#include <cstring>

namespace wrench::app {

void WorkOrder::clearFields() {
    for (int i = 0; i < kWorkOrderFieldCount; ++i) fields[i].clear(kWorkOrderFields[i].width);
}

bool FormatWorkOrderRecord(const WorkOrder& order, char* out) {
    if (order.number < kFirstWorkOrder || order.number > kLastWorkOrder) return false;
    int at = 0;
    for (int i = 0; i < kWorkOrderFieldCount; ++i) {
        order.fields[i].writePadded(out + at, kWorkOrderFields[i].width);
        at += kWorkOrderFields[i].width;
    }
    char number[12];  // checked above to take five characters
    std::snprintf(number, sizeof number, "%5ld", static_cast<long>(order.number));
    std::memcpy(out + at, number, kWorkOrderNumberWidth);
    return true;
}

}  // namespace wrench::app
