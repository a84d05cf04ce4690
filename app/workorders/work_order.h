// SPDX-License-Identifier: Apache-2.0
// The current work order: twenty text fields and its number, and the bytes
// of its record in wo.dat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/common/file_names.h"
#include "app/common/record_flaw.h"
#include "app/common/text_field.h"

namespace wrench::app {

enum WorkOrderField {
    kWoName,
    kWoClass,
    kWoDate,
    kWoAddress,
    kWoPhone,
    kWoCity,
    kWoMake,
    kWoModel,
    kWoTech,
    kWoDesc1,
    kWoDesc2,
    kWoDesc3,
    kWoDesc4,
    kWoAct1,
    kWoAct2,
    kWoAct3,
    kWoSol1,
    kWoSol2,
    kWoSol3,
    kWoSol4,
    kWorkOrderFieldCount
};

// In record and form order; the widths are the record layout.
inline constexpr TextFieldRow kWorkOrderFields[kWorkOrderFieldCount] = {
    {"NAME", 30},  {"CLASS", 1},  {"DATE", 8},   {"ADDR", 30}, {"PHONE", 16},
    {"CITY", 45},  {"MAKE", 22},  {"MODEL", 12}, {"TECH", 8},  {"DESC1", 44},
    {"DESC2", 63}, {"DESC3", 63}, {"DESC4", 63}, {"ACT1", 52}, {"ACT2", 63},
    {"ACT3", 63},  {"SOL1", 53},  {"SOL2", 63},  {"SOL3", 63}, {"SOL4", 63},
};

inline constexpr std::int32_t kFirstWorkOrder = 10000;
inline constexpr std::int32_t kLastWorkOrder = 99999;
inline constexpr int kWorkOrderNumberWidth = 5;

// The bytes the first count fields of a record take, none cut short.
constexpr int FieldBytesOf(int count) {
    int bytes = 0;
    for (int i = 0; i < count; ++i) bytes += kWorkOrderFields[i].width;
    return bytes;
}

// What a record writes: its fields, then its number.
inline constexpr int kWorkOrderContent = FieldBytesOf(kWorkOrderFieldCount) + kWorkOrderNumberWidth;
static_assert(kWorkOrderContent == 830);
// From one record to the next: the files have always left 13 bytes of each
// place unwritten after the record.
inline constexpr int kWorkOrderStride = kWorkOrderContent + 13;

// Where record number starts in wo.dat.
constexpr std::int64_t WorkOrderOffset(std::int32_t number) {
    return static_cast<std::int64_t>(number - kFirstWorkOrder) * kWorkOrderStride;
}

struct WorkOrder {
    TextField fields[kWorkOrderFieldCount];
    std::int32_t number = 0;  // 0 until a work order is handled in this run

    // Every text field blank, exactly its width; the number stays.
    void clearFields();
    void set(WorkOrderField field, std::string_view value) {
        fields[field].assign(value, kWorkOrderFields[field].width);
    }
};

// The fields the reports list, NAME to TECH: the first nine of a record.
inline constexpr int kScannedFieldCount = kWoTech + 1;
inline constexpr int kScannedBytes = FieldBytesOf(kScannedFieldCount);
static_assert(kScannedBytes == 172);

// The record's 830 bytes: the fields padded to their widths, back to back,
// then the number right-aligned in five characters. False (out untouched)
// for a number the five characters cannot hold.
// Whether the record holds nothing but NULs and blanks: a hole before the
// last record, or the unread bytes of a short file, where no work order was
// ever written.
bool IsNeverWritten(const WorkOrder& order);

bool FormatWorkOrderRecord(const WorkOrder& order, char* out);

// Where the first count fields lie in a record's bytes, as a text stream
// reads them: each takes at most its width, and a read stops early after a
// line end (which stays in the field) or at the end of the bytes. A field
// that finds no byte left gets an empty view. True when every field lay
// whole at its place, with no line end among them.
bool SliceWorkOrderFields(std::string_view bytes, std::string_view* fields, int count);

// Reads the first count fields into order as SliceWorkOrderFields finds
// them; a field that finds no byte left is left as it was.
void ReadWorkOrderFields(std::string_view bytes, WorkOrder& order, int count);

// The five characters of a record number as "%5ld" writes it: blanks,
// then digits up to the last. False for anything else.
bool ParseWorkOrderNumber(std::string_view five, std::int32_t& number);

// Checks the 830 bytes of record number against what the writer makes of
// it: no line end in any field, and the record's own number at its end.
// Each flaw found goes to step, at most one per field.
void FindWorkOrderFlaws(std::string_view record, std::int32_t number, RecordFlawStep step,
                        void* context);

}  // namespace wrench::app
