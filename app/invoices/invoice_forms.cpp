// SPDX-License-Identifier: Apache-2.0
#include "app/invoices/invoice_forms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/common/session.h"
#include "app/invoices/invoice_file.h"
#include "app/invoices/invoice_search.h"

namespace wrench::app {

namespace {

// The flag matters because the two kinds are indexed separately: in the service layout Text(0) is
// BILLNAME and Number(0) is WORKORD.
constexpr FieldRef Text(int index) {
    return {true, index};
}
constexpr FieldRef Number(int index) {
    return {false, index};
}

// ---- inv.dat: VEL12 and VEL12A ---------------------------------------------

constexpr auto kServicePage1Shown = [] {
    // Text fields 0 to 22 and the work-order number make 24 rows. One row too many stops the
    // compilation, but a row left unfilled would compile and stand for number field 0.
    std::array<ShowRow, service::InvDate + 2> rows{};
    int n = 0;
    for (int f = service::BillName; f <= service::InvDate; ++f) rows[n++] = {Text(f), Shown::Text};
    rows[n++] = {Number(service::WorkOrd), Shown::Decimal};
    return rows;
}();

constexpr auto kServicePage1Taken = [] {
    std::array<TakeRow, service::InvDate + 2> rows{};
    int n = 0;
    for (int f = service::BillName; f <= service::InvDate; ++f) rows[n++] = {Text(f), Taken::Text};
    // Work-order numbers run to 99999: a real, kept in 32 bits.
    rows[n++] = {Number(service::WorkOrd), Taken::Real32};
    return rows;
}();

// Each material line has five rows (quantity, item, part, dollars, cents), so 5 * 7 + 6 = 41.
constexpr int kServicePage2Rows = 5 * service::kMaterialLines + 6;

constexpr auto kServicePage2Shown = [] {
    using namespace service;
    std::array<ShowRow, kServicePage2Rows> rows{};
    int n = 0;
    for (int k = 1; k <= kMaterialLines; ++k) {
        rows[n++] = {Number(Qty(k)), Shown::Decimal};
        rows[n++] = {Text(Item(k)), Shown::Text};
        rows[n++] = {Text(Part(k)), Shown::Text};
        rows[n++] = {Number(Dollars(k)), Shown::Decimal};
        rows[n++] = {Number(Cents(k)), Shown::TwoDigits};
    }
    rows[n++] = {Number(Hours), Shown::Decimal};
    rows[n++] = {Number(RateD), Shown::Decimal};
    rows[n++] = {Number(RateC), Shown::Decimal};
    rows[n++] = {Number(Tax), Shown::Decimal};
    rows[n++] = {Number(PaidD), Shown::Decimal};
    rows[n++] = {Number(PaidC), Shown::TwoDigits};
    return rows;
}();

constexpr auto kServicePage2Taken = [] {
    using namespace service;
    std::array<TakeRow, kServicePage2Rows> rows{};
    int n = 0;
    for (int k = 1; k <= kMaterialLines; ++k) {
        rows[n++] = {Number(Qty(k)), Taken::Integer};
        rows[n++] = {Text(Item(k)), Taken::Text};
        rows[n++] = {Text(Part(k)), Taken::Text};
        // Dollars take up to six digits in the file, and 999999 does not fit the 16-bit IntValue,
        // so they come through RealValue.
        rows[n++] = {Number(Dollars(k)), Taken::Real32};
        rows[n++] = {Number(Cents(k)), Taken::Real16};
    }
    rows[n++] = {Number(Hours), Taken::Real32};
    rows[n++] = {Number(RateD), Taken::Real32};
    rows[n++] = {Number(RateC), Taken::Real16};
    rows[n++] = {Number(Tax), Taken::Real32};
    rows[n++] = {Number(PaidD), Taken::Real32};
    rows[n++] = {Number(PaidC), Taken::Real16};
    return rows;
}();

// ---- 40000.dat: 40000 and 40000A -------------------------------------------

constexpr auto kStandalonePage1Shown = [] {
    // Text enumerators run without gaps from 0 to PoNum, so a field's index is also its row.
    std::array<ShowRow, standalone::PoNum + 1> rows{};
    for (int f = standalone::BillName; f <= standalone::PoNum; ++f)
        rows[f] = {Text(f), Shown::Text};
    return rows;
}();

constexpr auto kStandalonePage1Taken = [] {
    std::array<TakeRow, standalone::PoNum + 1> rows{};
    for (int f = standalone::BillName; f <= standalone::PoNum; ++f)
        rows[f] = {Text(f), Taken::Text};
    return rows;
}();

constexpr int kStandalonePage2Rows = 5 * standalone::kMaterialLines + 6;

// The twelve quantities first, then line by line, then the rest.
constexpr auto kStandalonePage2Shown = [] {
    using namespace standalone;
    std::array<ShowRow, kStandalonePage2Rows> rows{};
    int n = 0;
    for (int k = 1; k <= kMaterialLines; ++k) rows[n++] = {Number(Qty(k)), Shown::Decimal};
    for (int k = 1; k <= kMaterialLines; ++k) {
        rows[n++] = {Text(Desc(k)), Shown::Text};
        rows[n++] = {Text(Part(k)), Shown::Text};
        rows[n++] = {Number(Dollars(k)), Shown::Decimal};
        rows[n++] = {Number(Cents(k)), Shown::TwoDigits};
    }
    for (int f : {Hrs, LabD, LabC, STax, PaidD, PaidC}) rows[n++] = {Number(f), Shown::Decimal};
    return rows;
}();

constexpr auto kStandalonePage2Taken = [] {
    using namespace standalone;
    std::array<TakeRow, kStandalonePage2Rows> rows{};
    int n = 0;
    for (int k = 1; k <= kMaterialLines; ++k) {
        rows[n++] = {Number(Qty(k)), Taken::Integer};
        rows[n++] = {Text(Desc(k)), Taken::Text};
        rows[n++] = {Text(Part(k)), Taken::Text};
        rows[n++] = {Number(Dollars(k)), Taken::Integer};
        rows[n++] = {Number(Cents(k)), Taken::Integer};
    }
    for (int f : {Hrs, LabD, LabC, STax}) rows[n++] = {Number(f), Taken::Integer};
    // The one 32-bit field taken from this page: 40000 dollars would not fit a signed 16-bit
    // integer.
    rows[n++] = {Number(PaidD), Taken::Real32};
    rows[n++] = {Number(PaidC), Taken::Integer};
    return rows;
}();

const char* NameOf(const InvoiceRecord& record, FieldRef field) {
    return field.text ? record.layout().text[field.index].name
                      : record.layout().numbers[field.index].name;
}

// The field's kind decides first, so row.how matters only for numbers: 5 in PAIDC is sent as
// "display,PAIDC,=05" with TwoDigits.
void Show(Session& session, const InvoiceRecord& record, const ShowRow& row) {
    const char* name = NameOf(record, row.field);
    if (row.field.text) {
        session.display(name, record.text(row.field.index).view());
        return;
    }
    const long value = record.value(row.field.index);
    if (row.how == Shown::TwoDigits) {
        session.sendFormatted("display,%s,=%02ld", name, value);
    } else {
        session.sendFormatted("display,%s,=%ld", name, value);
    }
}

// Recovers the variable first, then reads the reply that holds its numbers. The switch goes by
// row.how alone, so a table row must pair a text field with Taken::Text and a number with one of
// the others, or the index would be used on the wrong kind of field.
void Take(Session& session, InvoiceRecord& record, const TakeRow& row) {
    const char* text = session.recover(NameOf(record, row.field));
    const runtime::ReplyRecord& reply = session.reply();
    switch (row.how) {
        case Taken::Text:
            record.setText(row.field.index, text);
            break;
        case Taken::Integer:
            record.setValue(row.field.index, reply.IntValue);
            break;
        case Taken::Real32:
            record.setValue(row.field.index, TruncateReal(reply.RealValue));
            break;
        // The cast keeps the low 16 bits: 70000 is stored as 70000 - 65536 = 4464.
        case Taken::Real16:
            record.setValue(row.field.index,
                            static_cast<std::int16_t>(TruncateReal(reply.RealValue)));
            break;
    }
}

// Compares three characters, the length of the key names used here; anything after them in
// EndKeyName is ignored.
bool EndedWith(const Session& session, const char* key) {
    return std::strncmp(session.reply().EndKeyName, key, 3) == 0;
}

// Shows the page and runs its input; true when it ended with its accepting key.
bool RunPage(Session& session, const InvoiceRecord& record, const FormPage& page) {
    session.use(page.form);
    session.send(page.first);
    for (const ShowRow& row : page.shown) Show(session, record, row);
    session.sendFormatted("display,%s,=%ld", page.numberVariable, static_cast<long>(record.number));
    session.endKeys(page.endKeys);
    session.send("screen");
    return EndedWith(session, page.acceptKey);
}

// The number's record; false (said on row 25, the record cleared and its
// number as it was) when the file cannot be read or no invoice stands
// there: past the last one, or a hole that was never written.
bool ReadStoredInvoice(Session& session, InvoiceRecord& record, std::int32_t number) {
    const std::int32_t before = record.number;
    FileProblem problem;
    std::int32_t last = 0;
    if (!ReadLastInvoiceNumber(record.layout(), last, problem) ||
        !ReadInvoice(record, number, problem)) {
        session.showProblem(problem.text);
        return false;
    }
    if (number <= last && !IsNeverWrittenInvoice(record)) return true;
    record.clear();
    record.number = before;
    char text[81];
    std::snprintf(text, sizeof text, "Invoice %ld does not exist; the last is %ld",
                  static_cast<long>(number), static_cast<long>(last));
    session.showProblem(text);
    return false;
}

}  // namespace

bool IsNeverWrittenInvoice(const InvoiceRecord& record) {
    for (int f = 0; f < record.textCount(); ++f)
        if (!HoldsNothingWritten(record.text(f).view())) return false;
    const std::int32_t* values = record.values();
    return std::all_of(values, values + record.valueCount(), [](std::int32_t v) { return v == 0; });
}

namespace {

// The search windows of the look-ups: the invoices of one file each.
void KeepMatch(void* context, const RecordMatch& match, const InvoiceFields&) {
    static_cast<MatchList*>(context)->add(match);
}

bool SearchInto(const InvoiceLayout& layout, const TextNeedle& needle, MatchList& matches,
                char (&problem)[96]) {
    FileProblem failed;
    if (SearchInvoices(layout, needle, KeepMatch, &matches, failed)) return true;
    std::snprintf(problem, sizeof problem, "%s", failed.text);
    return false;
}

bool SearchServiceInvoices(const TextNeedle& needle, MatchList& matches, char (&problem)[96]) {
    return SearchInto(kServiceInvoiceLayout, needle, matches, problem);
}

bool SearchStandaloneInvoices(const TextNeedle& needle, MatchList& matches, char (&problem)[96]) {
    return SearchInto(kStandaloneInvoiceLayout, needle, matches, problem);
}

}  // namespace

const InvoiceForms kServiceInvoiceForms = {
    {Form::ServiceLookUp, "INVREAD", {"service invoices", SearchServiceInvoices}},
    {{Form::ServicePage1, "first,BILLNAME", EndKeys::InvoicePage1, "PGD", kServicePage1Shown,
      "INVNUM", kServicePage1Taken},
     {Form::ServicePage2, "first,QTY1", EndKeys::RecordForm, "FK0", kServicePage2Shown, "INVNUM2",
      kServicePage2Taken}},
};

const InvoiceForms kStandaloneInvoiceForms = {
    {Form::StandaloneLookUp, "4READ", {"stand-alone invoices", SearchStandaloneInvoices}},
    {{Form::StandalonePage1, "first,4BILLNAME", EndKeys::StandalonePage1, "PGD",
      kStandalonePage1Shown, "4RECNUM", kStandalonePage1Taken},
     {Form::StandalonePage2, "first,4QTY1", EndKeys::RecordForm, "FK0", kStandalonePage2Shown,
      "4RECNUM2", kStandalonePage2Taken}},
};

// The range is tested before the cast because converting an out-of-range float to an integer is
// undefined. In range, the cast drops the fraction: -12.9 gives -12.
std::int32_t TruncateReal(float value) {
    if (std::isnan(value)) return 0;
    // As a float this constant rounds up to 2147483648; the next lower float, 2147483520, fits in
    // 32 bits.
    if (value >= 2147483647.0F) return 2147483647;
    if (value <= -2147483648.0F) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

LookUpResult RunInvoiceLookUp(Session& session, InvoiceRecord& record, const InvoiceForms& forms) {
    record.clear();
    const LookUpForm& lookUp = forms.lookUp;
    for (;;) {
        session.use(lookUp.form);
        session.sendFormatted("display,%s,=%ld", lookUp.variable, static_cast<long>(record.number));
        session.endKeys(EndKeys::LookUp);
        session.send("screen");
        std::int32_t number = 0;
        if (EndedWith(session, "FK0")) {
            session.recover(lookUp.variable);
            number = TruncateReal(session.reply().RealValue);
        } else if (EndedWith(session, "FK2")) {
            number = RunSearchWindow(session, lookUp.search);
            if (number == 0) continue;
        } else {
            return LookUpResult::Cancelled;
        }
        return ReadStoredInvoice(session, record, number) ? LookUpResult::Read
                                                          : LookUpResult::Refused;
    }
}

// Page 1's values are in the record before page 2 is displayed, so leaving page 2 by another key
// keeps them and drops only what was entered on page 2.
void RunInvoiceForms(Session& session, InvoiceRecord& record, const InvoiceForms& forms) {
    for (const FormPage& page : forms.pages) {
        if (!RunPage(session, record, page)) return;
        for (const TakeRow& row : page.taken) Take(session, record, row);
    }
}

}  // namespace wrench::app
