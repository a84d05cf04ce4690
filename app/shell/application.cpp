// SPDX-License-Identifier: Apache-2.0
#include "app/shell/application.h"

#include <cstdio>
#include <cstring>

#include "app/common/company.h"
#include "app/common/file_names.h"
#include "app/common/report_display.h"
#include "app/common/session.h"
#include "app/workorders/work_order_flows.h"
#include "platform/ascii_case.h"

namespace wrench::app {

namespace {

using FlowStep = void (*)(Session& session, CurrentRecords& records);

// The context must be the CurrentRecords pointer that OfferOf stores; the cast has nothing to
// check it by.
bool OfferInvoice(void* context, Session& session, const WorkOrder& order) {
    auto& records = *static_cast<CurrentRecords*>(context);
    return OfferServiceInvoice(session, records.serviceInvoice, order);
}

// The offer keeps the address of records, not a copy, so an invoice made from a work order lands
// where the invoice flows look for it. The records must outlive the flow that gets the offer.
InvoiceOffer OfferOf(CurrentRecords& records) {
    return {OfferInvoice, &records};
}

// What a menu choice does.
struct Choice {
    enum class Kind : unsigned char {
        GoTo,
        RunFlow,
        BuildCallReports,
        BuildInvoiceReports,
        ShowReport,
        End
    };
    Kind kind;
    // Read after the two report builds as well, which go on to the menu listing what they built.
    Menu next = Menu::Main;        // GoTo
    FlowStep flow = nullptr;       // RunFlow
    const char* report = nullptr;  // ShowReport
};

constexpr Choice GoTo(Menu menu) {
    return {Choice::Kind::GoTo, menu};
}
// Menu::Main only fills the place before flow; runMenus goes to the main menu after a flow without
// reading next.
constexpr Choice Run(FlowStep flow) {
    return {Choice::Kind::RunFlow, Menu::Main, flow};
}
constexpr Choice Report(const char* file) {
    return {Choice::Kind::ShowReport, Menu::Main, nullptr, file};
}
constexpr Choice kBuildCallReports{Choice::Kind::BuildCallReports, Menu::CallReports};
constexpr Choice kBuildInvoiceReports{Choice::Kind::BuildInvoiceReports, Menu::InvoiceReports};
constexpr Choice kEnd{Choice::Kind::End};

// Places a shorter row leaves out are value-initialized to GoTo the main menu; the row's count
// keeps the loop from reaching them, so it must match the choices written.
constexpr int kMostChoices = 5;

struct MenuRow {
    Menu menu;
    Form form;  // loaded by "USE"
    int count;
    Choice choices[kMostChoices];  // choice n is choices[n - 1]
};

// The menu tree: every menu, its form and what each numbered choice runs.
constexpr MenuRow kMenus[] = {
    {Menu::Main,
     Form::MainMenu,
     5,
     {GoTo(Menu::NewRecord), GoTo(Menu::ViewAndPrint), GoTo(Menu::Edit), GoTo(Menu::Reports),
      kEnd}},
    {Menu::NewRecord,
     Form::NewMenu,
     4,
     {Run([](Session& s, CurrentRecords& r) { RunNewWorkOrder(s, r.workOrder, OfferOf(r)); }),
      Run([](Session& s, CurrentRecords& r) { RunNewStandaloneInvoice(s, r.standaloneInvoice); }),
      Run([](Session& s, CurrentRecords& r) { RunNewServiceInvoice(s, r.serviceInvoice); }),
      GoTo(Menu::Main)}},
    {Menu::ViewAndPrint,
     Form::ViewMenu,
     4,
     {Run([](Session& s, CurrentRecords& r) { RunViewWorkOrder(s, r.workOrder); }),
      Run([](Session& s, CurrentRecords& r) { RunViewStandaloneInvoice(s, r.standaloneInvoice); }),
      Run([](Session& s, CurrentRecords& r) { RunViewServiceInvoice(s, r.serviceInvoice); }),
      GoTo(Menu::Main)}},
    {Menu::Edit,
     Form::EditMenu,
     4,
     {Run([](Session& s, CurrentRecords& r) { RunEditWorkOrder(s, r.workOrder, OfferOf(r)); }),
      Run([](Session& s, CurrentRecords& r) { RunEditStandaloneInvoice(s, r.standaloneInvoice); }),
      Run([](Session& s, CurrentRecords& r) { RunEditServiceInvoice(s, r.serviceInvoice); }),
      GoTo(Menu::Main)}},
    {Menu::Reports,
     Form::ReportsMenu,
     3,
     {kBuildCallReports, kBuildInvoiceReports, GoTo(Menu::Main)}},
    {Menu::CallReports,
     Form::CallReportsMenu,
     4,
     {Report(kOpenCallsReport), Report(kAssignedCallsReport), Report(kCompletedCallsReport),
      GoTo(Menu::Main)}},
    {Menu::InvoiceReports,
     Form::InvoiceReportsMenu,
     3,
     {Report(kOpenInvoicesReport), Report(kPaidInvoicesReport), GoTo(Menu::Main)}},
};

// Every Menu value has a row, so the fallback to the first row, the main menu, only completes the
// function.
const MenuRow& RowOf(Menu menu) {
    for (const MenuRow& row : kMenus)
        if (row.menu == menu) return row;
    return kMenus[0];
}

// What the status digit of a menu form's "USE" that failed tells.
struct UseFailure {
    int status;
    const char* reason;
    MenuEnd end;
};

constexpr UseFailure kUseFailures[] = {
    {1, "not found", MenuEnd::FormMissing},
    {2, "not a form the program can use", MenuEnd::FormMissing},
    {3, "the disk could not be read", MenuEnd::FormUnreadable},
    {4, "the drive was not ready", MenuEnd::FormUnreadable},
    {5, "too large for the memory", MenuEnd::FormMissing},
};

constexpr UseFailure kUnknownUseFailure = {0, "it could not be loaded", MenuEnd::FormMissing};

const UseFailure& UseFailureOf(int status) {
    for (const UseFailure& row : kUseFailures)
        if (row.status == status) return row;
    return kUnknownUseFailure;
}

}  // namespace

int ExitStatusOf(MenuEnd end) {
    return end == MenuEnd::FormUnreadable ? 2 : 0;
}

int Application::run() {
    startUp();
    return ExitStatusOf(runMenus());
}

// Loads a menu's form, asking for its status: a form that failed to load
// leaves the screen without the menu's items (or with the last menu's), so
// its choice would mean nothing. The runtime says nothing of a failure
// asked for so; the problem is said here, on row 25 until a key.
bool Application::useMenuForm(Form form, MenuEnd& end) {
    const int status = session_.useAsking(form).FileStatus;
    if (status == 0) return true;
    const UseFailure& failure = UseFailureOf(status);
    std::snprintf(problem_, sizeof problem_, "menu form %s cannot be used: %s", FormFile(form),
                  failure.reason);
    char shown[sizeof problem_];
    std::memcpy(shown, problem_, sizeof shown);
    shown[0] = platform::AsciiUpper(shown[0]);
    session_.showProblem(shown);
    end = failure.end;
    return false;
}

void Application::startUp() {
    session_.runCommandLine("cls");
    session_.runCommandLine("type readme.txt|more");
    session_.runCommandLine("pause");
    session_.writeNewLines(23);
    session_.sendFormatted("LIBRARY,%s", kFormLibrary);
    session_.send("KEYB,REPLACE");  // the first key typed in a field replaces its value
    session_.use(Form::Banner);
    session_.waitForKey();  // the banner asks for the key itself
    RunCompanyStep(session_);
}

MenuEnd Application::runMenus() {
    Menu menu = Menu::Main;
    for (;;) {
        const MenuRow& row = RowOf(menu);
        MenuEnd failed = MenuEnd::Chosen;
        if (!useMenuForm(row.form, failed)) return failed;
        const int number = session_.send("MENU,1").MenuChoice;
        // A choice the menu does not list ends the program, as "end" does.
        if (number < 1 || number > row.count) return MenuEnd::Chosen;
        const Choice& choice = row.choices[number - 1];
        switch (choice.kind) {
            case Choice::Kind::End:
                return MenuEnd::Chosen;
            case Choice::Kind::GoTo:
                menu = choice.next;
                break;
            case Choice::Kind::RunFlow:
                choice.flow(session_, records_);
                menu = Menu::Main;
                break;
            case Choice::Kind::BuildCallReports:
                BuildServiceCallReports(session_);
                menu = choice.next;
                break;
            case Choice::Kind::BuildInvoiceReports:
                BuildInvoiceReports(session_);
                menu = choice.next;
                break;
            case Choice::Kind::ShowReport:
                // An answer other than screen or printer goes back to the reports.
                menu = ShowReport(session_, choice.report) == ReportAnswer::Other ? Menu::Reports
                                                                                  : Menu::Main;
                break;
        }
    }
}

}  // namespace wrench::app
