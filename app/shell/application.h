// SPDX-License-Identifier: Apache-2.0
// The application's top level: the start-up sequence, then the menu tree
// until the user ends the program. It holds the current record of each kind
// and its number for the whole run.
#pragma once

#include "app/common/screens.h"
#include "app/invoices/invoices.h"
#include "app/workorders/work_order.h"

namespace wrench::app {

class Session;

struct CurrentRecords {
    WorkOrder workOrder;
    ServiceInvoice serviceInvoice;
    StandaloneInvoice standaloneInvoice;
};

enum class Menu : unsigned char {
    Main,
    NewRecord,
    ViewAndPrint,
    Edit,
    Reports,
    CallReports,
    InvoiceReports
};

// How the menus ended.
enum class MenuEnd : unsigned char {
    Chosen,  // "end", or a choice the menu does not list
    // A menu form was not there or not one the program can use; row 25
    // said so. The run ends as at a menu without items.
    FormMissing,
    // A menu form could not be read from the disk; row 25 said so until a
    // key was pressed. The run ends with exit status 2.
    FormUnreadable,
};

// The exit status of a program whose menus ended so: 0, or 2 when the
// disk failed it.
int ExitStatusOf(MenuEnd end);

class Application {
  public:
    // The lifetime of the session must exceed that of the application.
    explicit Application(Session& session) : session_(session) {}

    // Start-up, then the menus; returns when the program ends, with its exit
    // status (ExitStatusOf). Unless it is 0, problem() says why for stderr.
    int run();

    void startUp();
    MenuEnd runMenus();

    CurrentRecords& records() { return records_; }
    // The last menu form that could not be used, with the reason; empty
    // while every one could.
    const char* problem() const { return problem_; }

  private:
    bool useMenuForm(Form form, MenuEnd& end);

    Session& session_;
    CurrentRecords records_;
    char problem_[81] = {};
};

}  // namespace wrench::app
