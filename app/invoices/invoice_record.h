// SPDX-License-Identifier: Apache-2.0
// One invoice in memory, of either kind: its text fields, its numbers and
// its record number, kept as the layout of its file says (each text field
// at most its width, each 16-bit number within 16 bits). The bytes of a
// record become an invoice here and an invoice becomes the bytes of its
// record here, nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/common/record_flaw.h"
#include "app/common/text_field.h"
#include "app/invoices/invoice_layout.h"

namespace wrench::app {

class InvoiceRecord {
  public:
    // The lifetime of the layout must exceed that of the record.
    explicit InvoiceRecord(const InvoiceLayout& layout) : layout_(&layout) { clear(); }

    const InvoiceLayout& layout() const { return *layout_; }
    int textCount() const { return static_cast<int>(layout_->text.size()); }
    // The numbers in memory: every number field but the record number.
    int valueCount() const { return static_cast<int>(layout_->numbers.size()) - 1; }

    // Every text field blank, exactly its width; every number 0. The record
    // number stays.
    void clear();

    const TextField& text(int field) const { return text_[field]; }
    // The value as it is given, cut to the field's width.
    void setText(int field, std::string_view value);
    // The value cut or padded with blanks to exactly the field's width.
    void setPadded(int field, std::string_view value);

    std::int32_t value(int field) const { return values_[field]; }
    const std::int32_t* values() const { return values_; }
    // Stores value as the field's memory holds it: a 16-bit field keeps the
    // low 16 bits, as a signed 16-bit integer.
    void setValue(int field, std::int64_t value);

    std::int32_t number = 0;  // 0 until an invoice of the kind is handled in this run

  private:
    const InvoiceLayout* layout_;
    TextField text_[kMostInvoiceTextFields];
    std::int32_t values_[kMostInvoiceNumberFields] = {};
};

// The current invoices of the run, one of each kind.
struct ServiceInvoice : InvoiceRecord {
    ServiceInvoice() : InvoiceRecord(kServiceInvoiceLayout) {}
};
struct StandaloneInvoice : InvoiceRecord {
    StandaloneInvoice() : InvoiceRecord(kStandaloneInvoiceLayout) {}
};

// What the bytes of one record hold (size of them; fewer at the end of the
// file), read as a text stream reads them: CR LF is one line end; each text
// field takes its width in characters, or fewer up to and with a line end;
// each number skips white space and takes an optional sign and digits, at
// most its format's width in characters. A field the bytes do not reach,
// and a number without a digit, stay cleared; the next read goes on where
// that one stopped, so a stray character stops every number after it.
// Nothing past size is read, and the record number is not read.
struct InvoiceFields {
    struct Text {
        const char* at;  // into the bytes, or blanks for a field they do not reach
        int length;      // without the line end
        bool lineEnd;    // the value ends in a line end, "\n"
    };
    // Where each text field of a layout starts when all stand at their places.
    struct TextPlaces {
        int offset[kMostInvoiceTextFields];
        int width[kMostInvoiceTextFields];
    };

    Text text(int field) const {
        return placed != nullptr ? Text{placed + places->offset[field], places->width[field], false}
                                 : read[field];
    }

    std::int32_t values[kMostInvoiceNumberFields];  // as the fields' memory holds them
    // Either every text field stands at its place in placed, or read holds them.
    const char* placed = nullptr;
    const TextPlaces* places = nullptr;
    Text read[kMostInvoiceTextFields];
};
void ReadInvoiceFields(const InvoiceLayout& layout, const char* bytes, std::size_t size,
                       InvoiceFields& fields);

// The text fields alone, as ReadInvoiceFields gives them, for a search that
// needs the numbers only of the records it finds: true when they stand at
// their places and the numbers were not read (values holds what it held);
// false when the whole record was read as ReadInvoiceFields reads it.
bool ReadInvoiceTextFields(const InvoiceLayout& layout, const char* bytes, std::size_t size,
                           InvoiceFields& fields);

// The same reading, by the stream alone: what ReadInvoiceFields gives for
// every input (it takes a shorter way for records laid out as written).
void ReadInvoiceFieldsAsAStream(const InvoiceLayout& layout, const char* bytes, std::size_t size,
                                InvoiceFields& fields);

// Fills every field of record but its number from the bytes of one record,
// as ReadInvoiceFields reads them.
void ParseInvoiceRecord(const char* bytes, std::size_t size, InvoiceRecord& record);

// The bytes of record's file record (recordLength of them, into out). False,
// out untouched, when a value does not fit its field; refused then names
// the field (the record number being the last).
bool FormatRecordBytes(const InvoiceRecord& record, char* out, int* refused = nullptr);

// Checks one whole record of the layout (recordLength bytes) against what
// the writer makes of record number: no line end in a text field, every
// number field filled to its width with a number its memory holds and its
// CR LF at its place, the record's own number last. Each flaw found goes to
// step, at most one per field.
void FindInvoiceRecordFlaws(const InvoiceLayout& layout, const char* bytes, std::int32_t number,
                            RecordFlawStep step, void* context);

}  // namespace wrench::app
