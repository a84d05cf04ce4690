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

std::size_t ReadWorkOrderFields(std::string_view bytes, WorkOrder& order, int count) {
    std::size_t at = 0;
    for (int i = 0; i < count && at < bytes.size(); ++i) {
        const std::size_t width = static_cast<std::size_t>(kWorkOrderFields[i].width);
        std::size_t length = bytes.size() - at < width ? bytes.size() - at : width;
        const void* lineEnd = std::memchr(bytes.data() + at, '\n', length);
        if (lineEnd != nullptr)
            length =
                static_cast<std::size_t>(static_cast<const char*>(lineEnd) - bytes.data()) - at + 1;
        order.fields[i].assign(bytes.substr(at, length), kWorkOrderFields[i].width);
        at += length;
    }
    return at;
}

}  // namespace wrench::app
