// SPDX-License-Identifier: Apache-2.0
// The program's screens and the end keys each takes, each named once: the
// flows say which form and which set of keys, and the session sends the
// commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace wrench::app {

enum class Form : std::uint8_t {
    Banner,
    Company,
    WorkOrderLookUp,
    WorkOrder,
    ServiceLookUp,
    ServicePage1,
    ServicePage2,
    StandaloneLookUp,
    StandalonePage1,
    StandalonePage2,
    Search,  // the search window, opened over a look-up
    MainMenu,
    NewMenu,
    ViewMenu,
    EditMenu,
    ReportsMenu,
    CallReportsMenu,
    InvoiceReportsMenu,
};

// The form file of each, in Form order.
inline constexpr const char* kFormFiles[] = {
    "VELMOBAN.AID", "VEL10.AID",    "WOREAD.AID",   "VEL11.AID",  "INVREAD.AID", "VEL12.AID",
    "VEL12A.AID",   "4READ.AID",    "40000.AID",    "40000A.AID", "SEARCH.AID",  "VELMAINW.AID",
    "VELMAIN1.AID", "VELMAIN2.AID", "VELMAIN3.AID", "VELREP.AID", "VELRPWO.AID", "VELRPIN.AID",
};
static_assert(std::size(kFormFiles) == static_cast<std::size_t>(Form::InvoiceReportsMenu) + 1);

constexpr const char* FormFile(Form form) {
    return kFormFiles[static_cast<int>(form)];
}

// What ends the input of a screen, and how (V takes the values, A leaves
// without them, P and N move back and on, U and D up and down).
enum class EndKeys : std::uint8_t {
    LookUp,           // F10 takes the number, F2 opens the search, Esc leaves
    RecordForm,       // F10 takes the form (or page 2); Esc leaves; arrows, Tab, Enter move
    InvoicePage1,     // PgDn takes page 1
    StandalonePage1,  // the same, with the arrows to the field above and below
    SearchTyping,     // Esc closes the window (Enter searches)
    SearchPicking,    // Esc closes, PgDn and PgUp page, F2 searches again
};

// The EXIT command of each, in EndKeys order.
inline constexpr const char* kEndKeyCommands[] = {
    "EXIT,FK0=V,ESC=A,FK2=A",
    "EXIT,FK0=V,ESC=A,UPA=P,DNA=N,TAB=N,BAT=P,RET=N",
    "EXIT,PGD=V,ESC=A,UPA=P,DNA=N,TAB=N,RET=N,BAT=P",
    "EXIT,PGD=V,ESC=A,UPA=U,DNA=D,TAB=N,RET=N,BAT=P",
    "EXIT,ESC=A",
    "EXIT,ESC=A,PGD=A,PGU=A,FK2=A",
};
static_assert(std::size(kEndKeyCommands) == static_cast<std::size_t>(EndKeys::SearchPicking) + 1);

constexpr const char* EndKeyCommand(EndKeys keys) {
    return kEndKeyCommands[static_cast<int>(keys)];
}

}  // namespace wrench::app
