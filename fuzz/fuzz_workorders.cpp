// SPDX-License-Identifier: Apache-2.0
// Any wo.dat, short or long, with any tail and line ends or NULs inside its
// fields, given to the look-up's read, the next number, the scan, the report
// build and a save. Nothing may crash; a read, the next number, the scan and
// the reports leave wo.dat as it was; a save changes only the 830 bytes of
// its record (a record past the end extends the file with zeros before it);
// what is read never exceeds a field's width.
//
// Input: two bytes that pick the work-order number, then the file.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/workorders/call_reports.h"
#include "app/workorders/work_order.h"
#include "app/workorders/work_order_file.h"

namespace {

using namespace wrench;

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz_workorders: %s\n", what);
    std::abort();
}

std::string ReadAll(const char* name) {
    std::string bytes;
    const int fd = ::open(name, O_RDONLY);
    if (fd < 0) return bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

void WriteAll(const char* name, std::string_view bytes) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Check(fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
          "the test cannot write wo.dat");
    ::close(fd);
}

// Mostly numbers the layout holds, now and then one it does not.
std::int32_t NumberOf(std::uint16_t pick) {
    constexpr std::int32_t kOutside[] = {0, -1, 9999, 100000, 123456};
    if (pick % 16 == 0) return kOutside[(pick / 16) % 5];
    return app::kFirstWorkOrder + pick % 32;  // near the start, where the files are
}

// The last number as the file's tail gives it, or 0.
std::int32_t TailNumber(const std::string& file) {
    if (file.size() < 5) return 0;
    const std::string tail = file.substr(file.size() - 5);
    std::size_t at = tail.find_first_not_of(' ');
    if (at == std::string::npos) return 0;
    std::int32_t value = 0;
    for (; at < 5; ++at) {
        if (tail[at] < '0' || tail[at] > '9') return 0;
        value = value * 10 + (tail[at] - '0');
    }
    return app::IsWorkOrderNumber(value) ? value : 0;
}

void CheckFieldWidths(const app::WorkOrder& order) {
    for (int i = 0; i < app::kWorkOrderFieldCount; ++i)
        Check(order.fields[i].length <= app::kWorkOrderFields[i].width, "a field past its width");
}

struct ScanCount {
    std::int32_t next = app::kFirstWorkOrder + 1;
};

void CountRecord(void* context, const app::ScannedWorkOrder& record) {
    ScanCount& count = *static_cast<ScanCount*>(context);
    Check(record.number == count.next++, "the scan skipped or repeated a record");
    for (int i = 0; i < app::kScannedFieldCount; ++i)
        Check(
            !record.fields[i].empty() &&
                record.fields[i].size() <= static_cast<std::size_t>(app::kWorkOrderFields[i].width),
            "a scanned field empty or past its width");
}

// A folder of this process's own, so that runs side by side do not meet;
// each input works in it and goes back to where libFuzzer keeps its files.
class OwnFolder {
  public:
    OwnFolder() : previous_(::open(".", O_RDONLY | O_DIRECTORY)) {
        static char folder[] = "/tmp/fuzz-workorders-XXXXXX";
        static const bool made = [] {
            Check(mkdtemp(folder) != nullptr, "no folder to work in");
            std::atexit([] { std::filesystem::remove_all(folder); });
            return true;
        }();
        (void)made;
        Check(previous_ >= 0 && ::chdir(folder) == 0, "cannot enter the folder");
    }
    ~OwnFolder() {
        Check(::fchdir(previous_) == 0, "cannot go back");
        ::close(previous_);
    }
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;

  private:
    int previous_;
};

// A tail that names a record far past the end makes the scan list thousands
// of blank records, all alike; such inputs stop after the look-up, so that
// the fuzzer keeps its pace.
constexpr std::size_t kMostBlankRecords = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const OwnFolder folder;
    const std::int32_t number = NumberOf(static_cast<std::uint16_t>(data[0] | data[1] << 8));
    const std::string file(reinterpret_cast<const char*>(data) + 2, size - 2);
    WriteAll(app::kWorkOrderFile, file);
    const std::size_t position = static_cast<std::size_t>(app::WorkOrderOffset(number));

    // The look-up's read.
    app::WorkOrder order;
    order.clearFields();
    app::WorkOrderProblem problem;
    const bool read = app::ReadWorkOrder(number, order, problem);
    Check(read == app::IsWorkOrderNumber(number), "a read refused or allowed wrongly");
    CheckFieldWidths(order);
    if (read && position >= file.size())
        for (int i = 0; i < app::kWorkOrderFieldCount; ++i)
            Check(order.fields[i].view() ==
                      std::string(static_cast<std::size_t>(app::kWorkOrderFields[i].width), ' '),
                  "a record past the end did not read blank");

    // The next number.
    app::WorkOrder next;
    const std::int32_t last = TailNumber(file);
    const bool took = app::TakeNextWorkOrderNumber(next, problem);
    Check(took == (last != 0 && last != app::kLastWorkOrder), "the next number taken wrongly");
    if (took) Check(next.number == last + 1, "the next number is not the one after the last");

    // The scan and the reports.
    if (last != 0 && static_cast<std::size_t>(last - app::kFirstWorkOrder) >
                         file.size() / app::kWorkOrderStride + kMostBlankRecords)
        return 0;
    ScanCount count;
    const bool scanned = app::ScanWorkOrders(CountRecord, &count, problem);
    Check(scanned == (last != 0), "the scan ran or refused wrongly");
    if (scanned) Check(count.next == last + 1, "the scan did not reach the last record");
    for (const char* name : {"open.rep", "assigned.rep", "complete.rep"}) std::remove(name);
    char text[81];
    Check(app::WriteServiceCallReports(text, sizeof text) == scanned, "the reports' answer");
    // A scan that could not be made puts no report in place; one made, all three whole.
    for (const char* name : {"open.rep", "assigned.rep", "complete.rep"})
        Check(std::filesystem::exists(name) == scanned, "a report there or not wrongly");
    if (scanned)
        Check(ReadAll("open.rep").starts_with("\r\n\t\t\tReport of Open Calls\r\n\r\n"),
              "open.rep lacks its heading");
    Check(ReadAll(app::kWorkOrderFile) == file, "reading changed wo.dat");

    // A save of what was read, at the number asked for.
    order.number = number;
    const bool saved = app::WriteWorkOrder(order, problem);
    Check(saved == app::IsWorkOrderNumber(number), "a save refused or allowed wrongly");
    const std::string after = ReadAll(app::kWorkOrderFile);
    if (!saved) {
        Check(after == file, "a refused save changed wo.dat");
        return 0;
    }
    char record[app::kWorkOrderContent];
    app::FormatWorkOrderRecord(order, record);
    const std::size_t end = position + app::kWorkOrderContent;
    Check(after.size() == (file.size() > end ? file.size() : end), "a save left a wrong length");
    Check(after.compare(position, app::kWorkOrderContent, record, sizeof record) == 0,
          "the record saved is not the record's bytes");
    const std::size_t kept = file.size() < position ? file.size() : position;
    Check(after.compare(0, kept, file, 0, kept) == 0, "a save changed what lies before its record");
    for (std::size_t at = kept; at < position; ++at)
        Check(after[at] == 0, "a save put something between the old end and its record");
    if (file.size() > end)
        Check(after.compare(end, std::string::npos, file, end) == 0,
              "a save changed what lies after its record");
    return 0;
}
