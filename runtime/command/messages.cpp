// SPDX-License-Identifier: Apache-2.0
#include "runtime/command/messages.h"

namespace wrench::runtime {

namespace {

// Holds every message text in one constant table and hands out its rows by direct indexing, with
// no search. A row's index is the numeric value of its Message, while list and number give its
// place in one of the two printed lists, so the two differ: EndKeyLimit is row 16 but number 1 of
// list 2. Compile-time checks tie the table to the enum, because a misplaced row would give the
// wrong text without any other sign. The same wording may stand in both lists under separate ids,
// as "SYNTAX ERROR" does.
constexpr MessageEntry kMessages[] = {
    {Message::Command, 1, 1, "COMMAND"},
    {Message::ToRead, 1, 2, "TO READ"},
    {Message::NoWindowOpen, 1, 3, "NO WINDOW OPEN"},
    {Message::IncorrectFileType, 1, 4, "INCORRECT FILE TYPE"},
    {Message::IncreaseFiles, 1, 5, "Increase FILES=XX in CONFIG.SYS"},
    {Message::FileNotFound, 1, 6, "FILE NOT FOUND"},
    {Message::VariableSpaceFull, 1, 7, "VARIABLE ALLOCATION SPACE FULL"},
    {Message::UndefinedVariable, 1, 8, "UNDEFINED VARIABLE"},
    {Message::TooLong, 1, 9, "TOO LONG"},
    {Message::UnrecoverableDiskRead, 1, 10, "UNRECOVERABLE DISK READ ERROR"},
    {Message::VerifyDiskAndDrive, 1, 11,
     "VERIFY DISK AND DRIVE; strike any key when ready ([Esc]=QUIT)"},
    {Message::UndefinedFunction, 1, 12, "UNDEFINED FUNCTION"},
    {Message::WindowLimit, 1, 13, "NUMBER OF WINDOWS IS LIMITED TO 26"},
    {Message::LibraryMemoryInsufficient, 1, 14,
     "MEMORY SPACE RESERVED FOR LIBRARY IS INSUFFICIENT"},
    {Message::SyntaxError, 1, 15, "SYNTAX ERROR"},
    {Message::IllegalDirectory, 1, 16, "ILLEGAL DIRECTORY (OPTION R=)"},
    {Message::EndKeyLimit, 2, 1, "13 END-OF-INPUT KEYS ALLOWED"},
    {Message::InvalidEndKey, 2, 2, "INVALID END-OF-INPUT KEY"},
    {Message::InvalidEndCode, 2, 3, "INVALID END-OF-INPUT CODE"},
    {Message::InvalidParameter, 2, 4, "INVALID PARAMETER"},
    {Message::MissingSubscript, 2, 5, "MISSING SUBSCRIPT"},
    {Message::IllegalSubscript, 2, 6, "ILLEGAL SUBSCRIPT"},
    {Message::SubscriptOutOfRange, 2, 7, "SUBSCRIPT OUT OF RANGE"},
    {Message::SignMissing, 2, 8, "SIGN [=] MISSING"},
    {Message::InputRequested, 2, 9, "INPUT REQUESTED"},
    {Message::IllegalDate, 2, 10, "ILLEGAL DATE"},
    {Message::IllegalIntegerValue, 2, 11, "ILLEGAL INTEGER VALUE"},
    {Message::ValueOutOfRange, 2, 12, "VALUE OUT OF RANGE"},
    {Message::ValueSyntaxError, 2, 13, "SYNTAX ERROR"},
    {Message::NoActiveVariable, 2, 14, "NO ACTIVE VARIABLE FOR INPUT"},
    {Message::ExitKeyRequired, 2, 15, "EXIT KEY [V] OR [A] REQUIRED"},
};

// Counts on ExitKeyRequired being the last enumerator: its value 30 plus one gives 31 rows. A
// message added behind it needs this line changed too.
static_assert(std::size(kMessages) == static_cast<std::size_t>(Message::ExitKeyRequired) + 1);

// Compares each row's id with its index, which catches two swapped rows that the size check alone
// would let pass.
constexpr bool TableFollowsEnum() {
    for (std::size_t i = 0; i < std::size(kMessages); ++i) {
        if (static_cast<std::size_t>(kMessages[i].id) != i) return false;
    }
    return true;
}
static_assert(TableFollowsEnum(), "message rows must stand in the order of Message");

}  // namespace

// The id must be one of the enumerators, since nothing is range-checked here. The reference is to
// constant static data and stays valid for the whole run.
const MessageEntry& MessageInfo(Message id) {
    return kMessages[static_cast<std::size_t>(id)];
}

}  // namespace wrench::runtime
