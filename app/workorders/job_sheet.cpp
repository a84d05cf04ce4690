// SPDX-License-Identifier: Apache-2.0
#include "app/workorders/job_sheet.h"

#include "app/common/question.h"
#include "app/common/session.h"
#include "app/common/text_format.h"
#include "platform/printer/printer.h"

namespace wrench::app {

namespace {

// 78 underscores: a ruled line across the page.
#define WRENCH_RULE "______________________________________________________________________________"
// sizeof counts the terminating NUL as well, so 79 stands for 78 underscores; a rule edited to
// another length stops the build.
static_assert(sizeof(WRENCH_RULE) == 79);
// A carriage return and a rule: underlines the line just printed.
#define WRENCH_UNDERLINE "\r" WRENCH_RULE

// Where a conversion of a sheet write takes its value from.
struct SheetValue {
    // None is what the entries left out of a row's braces become, so a row of the table names just
    // the values its format uses.
    enum class From : unsigned char { None, Number, Order, Company };
    From from = From::None;
    // An index into the order's fields or the company's, depending on from; ValueOf does not look
    // at it for Number and None.
    int field = 0;
};

constexpr SheetValue Number() {
    return {SheetValue::From::Number};
}
constexpr SheetValue Order(WorkOrderField field) {
    return {SheetValue::From::Order, field};
}
constexpr SheetValue Company(CompanyField field) {
    return {SheetValue::From::Company, field};
}

// One row of the sheet: the values stand in the order of the format's conversions. The 3 here and
// the two in WriteJobSheet belong together, so a row with a fourth value means changing all of
// them.
struct SheetWrite {
    FormatPlan format;
    SheetValue values[3];
};

// The sheet, write by write.
constexpr SheetWrite kJobSheet[] = {
    {"\n\t\t\t\t    WORK ORDER                     %ld%s", {Number(), Order(kWoTech)}},
    {"\r\t\t\t\t    __________\n\n"},
    {"\n    %s\n\n", {Company(kCompanyName)}},
    {"    %s\n\n", {Company(kCompanyAddress)}},
    {"    %s %s %s", {Company(kCompanyCity), Company(kCompanyState), Company(kCompanyZip)}},
    {"\r\t\t\t\t\t\t\t%s", {Company(kCompanyPhone)}},
    {"\r\n" WRENCH_RULE},
    {"\nName: %s\r\t\t\t\t\t\t|Date: %s", {Order(kWoName), Order(kWoDate)}},
    {"\n\t\t\t\t\t\t|"},
    {"\nAddress: %s\r\t\t\t\t\t\t|Make: %s", {Order(kWoAddress), Order(kWoMake)}},
    {"\n\t\t\t\t\t\t|"},
    {"\nCity, State, Zip: %s\r\t\t\t\t\t\t|Model: %s", {Order(kWoCity), Order(kWoModel)}},
    {WRENCH_UNDERLINE},
    {"\nService Requested:\n  %s", {Order(kWoDesc1)}},
    {"\n\n %s", {Order(kWoDesc2)}},
    {"\n\n %s", {Order(kWoDesc3)}},
    {"\n\n %s", {Order(kWoDesc4)}},
    {WRENCH_UNDERLINE},
    {"\nDiagnosis:\n %s", {Order(kWoAct1)}},
    {WRENCH_UNDERLINE},
    {"\n\n %s", {Order(kWoAct2)}},
    {WRENCH_UNDERLINE},
    {"\n\n %s", {Order(kWoAct3)}},
    {WRENCH_UNDERLINE},
    {"\nSolution To Problem:\n %s", {Order(kWoSol1)}},
    {WRENCH_UNDERLINE},
    {"\n\n %s", {Order(kWoSol2)}},
    {WRENCH_UNDERLINE},
    {"\n\n %s", {Order(kWoSol3)}},
    {WRENCH_UNDERLINE},
    {"\n\n %s", {Order(kWoSol4)}},
    {WRENCH_UNDERLINE},
    {"\nMaterial Used: \n"},
    {WRENCH_UNDERLINE},
    {"\n\n" WRENCH_RULE},
    {"\n\n" WRENCH_RULE},
    {"\n\n" WRENCH_RULE},
    {"\n\n" WRENCH_RULE},
    {"\nBeginning Time:\r\t\t\t|Ending Time:\r\t\t\t\t\t\t|Date of Completion:"},
    {"\n\r\t\t\t|\r\t\t\t\t\t\t|"},
    {WRENCH_UNDERLINE},
    {"\nCustomer Signature: \r\t\t\t\t\t|Authorized Signature:"},
    {"\n\r\t\t\t\t\t|"},
    {WRENCH_UNDERLINE},
    {"\f"},
};

#undef WRENCH_UNDERLINE
#undef WRENCH_RULE

// The printer stream as a plan's sink: bytes go out unchanged.
struct PrinterSink {
    platform::Printer& printer;
    void put(const char* bytes, std::size_t size) { printer.write(bytes, size); }
    // Field values come this way and are cut by PrintedText first, while the bytes given to put go
    // out untouched.
    void putText(std::string_view text) {
        text = PrintedText(text);
        printer.write(text.data(), text.size());
    }
};

// Turns a table entry into the value to print: Order(kWoTech) carries index 8 and yields the view
// of order.fields[8]. The text is a view and not a copy, so order and company have to stay
// unchanged until the row is written.
FormatValue ValueOf(const SheetValue& value, const WorkOrder& order, const CompanyInfo& company) {
    switch (value.from) {
        case SheetValue::From::Number:
            return {{}, static_cast<long>(order.number)};
        case SheetValue::From::Order:
            return {order.fields[value.field].view()};
        case SheetValue::From::Company:
            return {company.fields[value.field].view()};
        case SheetValue::From::None:
            break;
    }
    // Reached by None: empty text and a zero number.
    return {};
}

}  // namespace

// Sends the rows strictly in table order. The order matters because many rows begin with a
// carriage return or a line feed and so are placed relative to the row before them; a row moved
// elsewhere would print over another line.
void WriteJobSheet(platform::Printer& printer, const WorkOrder& order, const CompanyInfo& company) {
    PrinterSink sink{printer};
    for (const SheetWrite& write : kJobSheet) {
        FormatValue values[3];
        // All three slots are filled for every row, also for one without conversions, so the
        // format never meets an unset value.
        for (int i = 0; i < 3; ++i) values[i] = ValueOf(write.values[i], order, company);
        write.format.write(sink, values);
    }
}

void PrintWorkOrder(Session& session, const WorkOrder& order) {
    // On a no the printer is not touched at all, and no job is ended either.
    if (!AskYesNo(session, kPrintQuestion)) return;
    WriteJobSheet(session.printer(), order, session.company());
    // WriteJobSheet leaves the job open after its form feed, so it has to be ended here, after the
    // last byte.
    session.endPrintJob();
}

}  // namespace wrench::app
