// The application's top level: the start-up sequence, then the menu tree
// until the user ends the program. It holds the current record of each kind
// and its number for the whole run.
#pragma once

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

class Application {
  public:
    // The lifetime of the session must exceed that of the application.
    explicit Application(Session& session) : session_(session) {}

    // Start-up, then the menus; returns when the program ends.
    void run();

    void startUp();
    void runMenus();

    CurrentRecords& records() { return records_; }

  private:
    Session& session_;
    CurrentRecords records_;
};

}  // namespace wrench::app
