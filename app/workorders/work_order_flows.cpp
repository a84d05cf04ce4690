// SPDX-License-Identifier: Apache-2.0
#include "app/workorders/work_order_flows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "app/common/question.h"
#include "app/common/session.h"
#include "app/workorders/job_sheet.h"
#include "app/workorders/work_order_file.h"
#include "app/workorders/work_order_search.h"

namespace wrench::app {

namespace {

// The form's values are taken only when F10 ended it.
bool TookValues(const runtime::ReplyRecord& reply) {
    return std::strncmp(reply.EndKeyName, "FK0", 3) == 0;
}

void ShowWorkOrderProblem(Session& session, const WorkOrderProblem& problem) {
    char text[81];
    DescribeWorkOrderProblem(problem, text, sizeof text);
    session.showProblem(text);
}

// The number typed, truncated toward zero; false when it is no work-order
// number, with the number as the message can show it.
bool WorkOrderNumberOf(float value, std::int32_t& number, long long& shown) {
    const double truncated = std::trunc(static_cast<double>(value));
    // Kept inside what a long long holds; not a number shows as 0.
    shown = std::isnan(truncated) ? 0 : static_cast<long long>(std::clamp(truncated, -1e18, 1e18));
    if (!IsWorkOrderNumber(shown)) return false;
    number = static_cast<std::int32_t>(shown);
    return true;
}

// The number's record, read; false (said on row 25) when the file cannot be
// read or no work order stands there. Only New makes records.
bool ReadStoredWorkOrder(Session& session, std::int32_t number, WorkOrder& order) {
    WorkOrderProblem problem;
    std::int32_t last = 0;
    if (!ReadLastWorkOrderNumber(last, problem) || !ReadWorkOrder(number, order, problem)) {
        ShowWorkOrderProblem(session, problem);
        return false;
    }
    if (number <= last && !IsNeverWritten(order)) return true;
    order.clearFields();
    char text[81];
    std::snprintf(text, sizeof text, "Work order %ld does not exist; the last is %ld",
                  static_cast<long>(number), static_cast<long>(last));
    session.showProblem(text);
    return false;
}

void KeepMatch(void* context, const RecordMatch& match) {
    static_cast<MatchList*>(context)->add(match);
}

bool SearchWorkOrdersInto(const TextNeedle& needle, MatchList& matches, char (&problem)[96]) {
    WorkOrderProblem failed;
    if (SearchWorkOrders(needle, KeepMatch, &matches, failed)) return true;
    DescribeWorkOrderProblem(failed, problem, sizeof problem);
    return false;
}

constexpr SearchKind kWorkOrderSearch = {"work orders", SearchWorkOrdersInto};

// The look-up form until a number is typed and accepted (F10) or picked in
// the search window (F2); false for Esc. The number shown is the last used.
bool TypedOrPicked(Session& session, std::int32_t shown, float& number) {
    for (;;) {
        session.use(Form::WorkOrderLookUp);
        session.sendFormatted("display,WOREAD,=%ld", static_cast<long>(shown));
        session.endKeys(EndKeys::LookUp);
        const runtime::ReplyRecord& reply = session.send("screen");
        if (TookValues(reply)) {
            number = session.send("recover,WOREAD").RealValue;
            return true;
        }
        if (std::strncmp(reply.EndKeyName, "FK2", 3) != 0) return false;
        const std::int32_t picked = RunSearchWindow(session, kWorkOrderSearch);
        if (picked != 0) {
            number = static_cast<float>(picked);
            return true;
        }
    }
}

// The look-up form; true when a stored work order was read. Esc, a number
// outside the layout's range, one with no record and a record that could
// not be read all end the flow with nothing read, and the number as it was.
bool LookUpWorkOrder(Session& session, WorkOrder& order) {
    order.clearFields();
    float typed = 0;
    if (!TypedOrPicked(session, order.number, typed)) return false;
    std::int32_t number = 0;
    WorkOrderProblem problem;
    if (!WorkOrderNumberOf(typed, number, problem.number)) {
        problem.fault = WorkOrderFault::NotANumber;
        ShowWorkOrderProblem(session, problem);
        return false;
    }
    if (!ReadStoredWorkOrder(session, number, order)) return false;
    order.number = number;
    return true;
}

// The work-order form; F10 takes every text field back, Esc keeps the
// order as it was. The number is only shown.
void RunWorkOrderForm(Session& session, WorkOrder& order) {
    session.use(Form::WorkOrder);
    session.send("first,NAME");
    for (int i = 0; i < kWorkOrderFieldCount; ++i)
        session.display(kWorkOrderFields[i].variable, order.fields[i].view());
    session.sendFormatted("display,WONUM,=%ld", static_cast<long>(order.number));
    session.endKeys(EndKeys::RecordForm);
    if (!TookValues(session.send("screen"))) return;
    for (int i = 0; i < kWorkOrderFieldCount; ++i)
        order.set(static_cast<WorkOrderField>(i), session.recover(kWorkOrderFields[i].variable));
}

// The offer comes only for a completed call; true when it was taken and
// the service invoice flow ran in place of the rest.
bool InvoiceOfferTaken(Session& session, const WorkOrder& order, const InvoiceOffer& offer) {
    if (order.fields[kWoClass].view() != "C" || offer.run == nullptr) return false;
    return offer.run(offer.context, session, order);
}

// A new work order goes only where no record stands; an edit replaces its own.
using WorkOrderWriter = bool (*)(const WorkOrder& order, WorkOrderProblem& problem);

// Steps 2 to 6 of a new or edited work order: the form, the save question,
// the write, the invoice offer and the printout. A save that failed ends the
// flow with its message. One written whose flush could not be confirmed is
// in the file all the same: the message says so and the flow goes on, so
// that nobody types it in again.
void EnterAndSave(Session& session, WorkOrder& order, const InvoiceOffer& offer,
                  WorkOrderWriter write) {
    RunWorkOrderForm(session, order);
    if (!AskYesNo(session, kSaveQuestion)) return;
    WorkOrderProblem problem;
    const bool saved = write(order, problem);
    if (problem.fault != WorkOrderFault::None) ShowWorkOrderProblem(session, problem);
    if (!saved) return;
    char text[40];
    std::snprintf(text, sizeof text, "Work order %ld saved", static_cast<long>(order.number));
    session.note(text);
    if (!InvoiceOfferTaken(session, order, offer)) PrintWorkOrder(session, order);
    session.showNotes();
}

}  // namespace

void RunNewWorkOrder(Session& session, WorkOrder& order, const InvoiceOffer& offer) {
    WorkOrderProblem problem;
    if (!TakeNextWorkOrderNumber(order, problem)) {
        ShowWorkOrderProblem(session, problem);
        return;
    }
    order.set(kWoDate, session.today());
    EnterAndSave(session, order, offer, WriteNewWorkOrder);
}

void RunEditWorkOrder(Session& session, WorkOrder& order, const InvoiceOffer& offer) {
    if (!LookUpWorkOrder(session, order)) return;
    EnterAndSave(session, order, offer, WriteWorkOrder);
}

void RunViewWorkOrder(Session& session, WorkOrder& order) {
    if (!LookUpWorkOrder(session, order)) return;
    RunWorkOrderForm(session, order);
    PrintWorkOrder(session, order);
}

}  // namespace wrench::app
