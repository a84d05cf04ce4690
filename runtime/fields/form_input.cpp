// SPDX-License-Identifier: Apache-2.0
#include "runtime/fields/form_input.h"

#include <cstdlib>
#include <cstring>

#include "runtime/screen/form_format.h"

namespace wrench::runtime {

namespace {

// The return-code argument at the end of the arguments starting at position
// (its "+" switches the timed wait on).
void RecogniseFinalReturnCode(CommandState& state, int position) {
    // The walk gives no result of its own; what counts is what NextArgument does to state on the
    // way. An argument is entered from the place before it, hence position - 1 and the test for 0.
    if (state.line[position] == kEndMark || position == 0) return;
    int p = position - 1;
    for (;;) {
        const int next = NextArgument(state, p);
        // No progress also ends the walk, which could otherwise loop for good.
        if (next == p || state.line[next] == kEndMark) return;
        p = next;
    }
}

void AppendName(ReplyText& reply, const char* name) {
    reply.append(std::string_view(name, 3));
    reply.append('\r');
}

}  // namespace

template <typename Visit>
void FormInput::forEachCandidate(Visit&& visit) const {
    const VariableTableView& table = parts_.values.table();
    const int columns = parts_.device.columns();
    int order = 0;
    for (int n = 0; n < table.count; ++n) {
        const EntryView field = table.entry(n);
        if (!field.is(EntryKind::Field) || !field.hasFlag(field_flag::kEnabled)) continue;
        const int occurrences = field.occurrences();
        // With no occurrences the loop runs once with index 0; with three it runs from 1 to 3.
        for (int index = occurrences == 0 ? 0 : 1; index <= occurrences; ++index) {
            const Occurrence at =
                LocateOccurrence(table, n, static_cast<std::uint16_t>(index), columns);
            if (!at.found) continue;
            Candidate c;
            c.entry = n;
            c.index = static_cast<std::uint16_t>(index);
            c.offset = at.cell * 2;
            // The column weighs more than the row, so this key runs down one column before the
            // next: row 3, column 10 gives 2563. offset counts two per cell and runs along the
            // rows.
            c.columnKey = (at.cell % columns + 1) * 256 + (at.cell / columns + 1);
            c.order = order++;
            visit(c);
        }
    }
}

Candidate FormInput::first(bool columnOrder) const {
    Candidate best;
    forEachCandidate([&](const Candidate& c) {
        // Row order: ties go to the later candidate; column order: to the earlier.
        if (!best.valid() || (columnOrder ? c.columnKey < best.columnKey : c.offset <= best.offset))
            best = c;
    });
    return best;
}

// In row order a tie goes to the later candidate and in column order to the earlier, as in first.
Candidate FormInput::last(bool columnOrder) const {
    Candidate best;
    forEachCandidate([&](const Candidate& c) {
        if (!best.valid() || (columnOrder ? c.columnKey > best.columnKey : c.offset >= best.offset))
            best = c;
    });
    return best;
}

// The comparisons with from are strict, so stepping forward without wrapping gets further each
// time and comes to an end; finalValidation relies on that. When there is no neighbour and no
// wrapping, from itself comes back, which hasAfter and hasBefore test for.
Candidate FormInput::neighbour(const Candidate& from, Neighbour which, bool wrapAround) const {
    const int columns = parts_.device.columns();
    const int row = from.offset / (2 * columns) + 1;
    const int column = (from.offset % (2 * columns)) / 2 + 1;
    Candidate best;
    int bestRowDistance = 0, bestColumnDistance = 0;
    forEachCandidate([&](const Candidate& c) {
        switch (which) {
            case Neighbour::Next:
                if (c.offset > from.offset && (!best.valid() || c.offset <= best.offset)) best = c;
                break;
            case Neighbour::Previous:
                if (c.offset < from.offset && (!best.valid() || c.offset >= best.offset)) best = c;
                break;
            case Neighbour::ColumnNext:
                if (c.columnKey > from.columnKey && (!best.valid() || c.columnKey < best.columnKey))
                    best = c;
                break;
            case Neighbour::ColumnPrevious:
                if (c.columnKey < from.columnKey && (!best.valid() || c.columnKey > best.columnKey))
                    best = c;
                break;
            case Neighbour::Up:
            case Neighbour::Down: {
                const int cRow = c.offset / (2 * columns) + 1;
                const int cColumn = (c.offset % (2 * columns)) / 2 + 1;
                const int rowDistance = which == Neighbour::Up ? row - cRow : cRow - row;
                if (rowDistance <= 0) break;
                const int columnDistance = std::abs(cColumn - column);
                // The nearest row wins before the nearest column: going down from row 5, column
                // 10, a field at row 6, column 60 is taken before one at row 7, column 10.
                if (!best.valid() || rowDistance < bestRowDistance ||
                    (rowDistance == bestRowDistance && columnDistance < bestColumnDistance)) {
                    best = c;
                    bestRowDistance = rowDistance;
                    bestColumnDistance = columnDistance;
                }
                break;
            }
        }
    });
    if (best.valid()) return best;
    if (wrapAround) {
        switch (which) {
            case Neighbour::Next:
                return first(false);
            case Neighbour::Previous:
                return last(false);
            case Neighbour::ColumnNext:
                return first(true);
            case Neighbour::ColumnPrevious:
                return last(true);
            default:
                break;
        }
    }
    return from;
}

// Finds the field at or after offset by stepping back and then forward, since one strict step
// forward would miss a field exactly at offset. In row order with wrapping and fields at 100 and
// 300, offset 300 goes back to 100 and on to 300; offset 400 goes back to 300 and wraps to 100.
// The result is invalid only when the form has no candidate.
Candidate FormInput::startField(int offset, bool wrapAround) const {
    const int columns = parts_.device.columns();
    Candidate x;
    x.offset = offset;
    x.columnKey = (offset % (2 * columns) / 2 + 1) * 256 + offset / (2 * columns) + 1;
    const bool columnOrder = vertical();
    const Candidate before =
        neighbour(x, columnOrder ? Neighbour::ColumnPrevious : Neighbour::Previous, wrapAround);
    const Candidate found =
        neighbour(before, columnOrder ? Neighbour::ColumnNext : Neighbour::Next, wrapAround);
    return found.valid() ? found : first(columnOrder);
}

Candidate FormInput::move(const Candidate& from, char action, bool wrapAround) const {
    const bool columnOrder = vertical();
    switch (action) {
        case 'N':
            return neighbour(from, Neighbour::Next, wrapAround);
        case 'P':
            return neighbour(from, Neighbour::Previous, wrapAround);
        case 'U':
            // In column order "U" and "D" follow the column sequence, which carries on into the
            // neighbouring column; otherwise they look for a field on another row and do not wrap.
            return neighbour(from, columnOrder ? Neighbour::ColumnPrevious : Neighbour::Up,
                             wrapAround);
        case 'D':
            return neighbour(from, columnOrder ? Neighbour::ColumnNext : Neighbour::Down,
                             wrapAround);
        default:
            return from;
    }
}

bool FormInput::hasAfter(const Candidate& current) const {
    const Candidate next =
        neighbour(current, vertical() ? Neighbour::ColumnNext : Neighbour::Next, false);
    return next.entry != current.entry || next.index != current.index;
}

bool FormInput::hasBefore(const Candidate& current) const {
    const Candidate previous =
        neighbour(current, vertical() ? Neighbour::ColumnPrevious : Neighbour::Previous, false);
    return previous.entry != current.entry || previous.index != current.index;
}

bool FormInput::inputField(int entry, std::uint16_t index, const EndKeyTable& table,
                           EditResult& result) {
    CommandState& state = parts_.state;
    Device& device = parts_.device;
    FieldValues& values = parts_.values;
    // Has to be off before decodeField, which takes up a suspended edit only then.
    parts_.input.commandValueFlag = false;
    if (!values.decodeField(entry, index)) return false;

    FieldValues::HelpBuffer help;
    std::string_view helpText;
    std::string_view helpWaiting;
    // A resumed edit goes on with the edit buffer as it is; reading the screen would overwrite it
    // and the undo image.
    if (!values.context().resumed) {
        helpText = values.shownHelpText(help);
        if (!helpText.empty()) {
            // A message that is up is not replaced: the help text is handed to the editor instead.
            if (device.messageUp()) {
                helpWaiting = helpText;
            } else {
                device.showHelpText(helpText);
            }
        }
        values.readFieldFromScreen();
    }

    result = editor_.editField(table, helpWaiting);
    if (!NamesTimeOut(result.name)) device.setCursorHidden();
    if (result.outcome == 'V') values.showFieldValue();
    if (result.outcome == 'V' || result.outcome == 'A') {
        if (!helpText.empty()) device.showHelpText("");
        // Gives the field's cells its own attribute and keeps their characters, also after "A",
        // when showFieldValue has not run.
        const FieldContext& c = values.context();
        ScreenCell cells[kFieldBufferSize];
        device.readCells(c.cell, c.length, cells);
        const std::uint8_t attribute = values.fieldAttribute();
        for (int i = 0; i < c.length; ++i) cells[i].attribute = attribute;
        device.writeCells(c.cell, c.length, cells);
    }
    // A single field answers here, the end-key name before the value; in a form commandScreen
    // appends only the final name.
    if (!parts_.input.formInputFlag) {
        if (state.flags.returnCode) {
            AppendName(state.reply, result.name);
            if (result.outcome == 'V') values.appendFieldValue();
        } else {
            values.appendFieldValue();
        }
    }
    return true;
}

void FormInput::waitForEndKey(const EndKeyTable& table) {
    CommandState& state = parts_.state;
    for (;;) {
        const std::optional<KeyEvent> key =
            parts_.device.readInputKey(state.flags.timedWait, parts_.input.timedKeyQuota);
        if (!key) {
            AppendName(state.reply, kTimedOutName.data());
            parts_.input.lastInputTimedOut = true;
            return;
        }
        // Passing true has the table searched whatever the return-code flag says. Keys that end
        // nothing are dropped, while Enter ends the wait even without an entry.
        const EndKeyMatch match = LookUpEndKey(MakeKeyCode(*key), true, table);
        if (match.isEndKey) {
            AppendName(state.reply, match.name);
            return;
        }
    }
}

void FormInput::commandInput(int position) {
    CommandState& state = parts_.state;
    parts_.input.lastInputTimedOut = false;
    // Only the return-code argument: wait for an end key without a field.
    if (position > 0 && state.line[position] != kEndMark) {
        // If a return code is found and nothing follows it, no field was named.
        const int after = NextArgument(state, position - 1);
        if (state.flags.returnCode && state.line[after] == kEndMark) {
            waitForEndKey(parts_.exitKeys);
            return;
        }
    }
    FieldRef ref;
    int p = position;
    if (!ParseFieldRef(state, p, parts_.variables, parts_.device, ref)) return;
    // Comes before the input because the return-code flag decides what inputField answers.
    RecogniseFinalReturnCode(state, p);
    EditResult result;
    inputField(ref.entry, ref.index, parts_.exitKeys, result);
    parts_.input.lastInputTimedOut = NamesTimeOut(result.name);
}

void FormInput::commandFirst(int position) {
    InputState& input = parts_.input;
    // Cleared first, so that with no argument, or one that fails, the form starts at its first
    // field.
    input.currentFieldPosition = 0;
    if (parts_.state.line[position] == kEndMark) return;
    FieldRef ref;
    int p = position;
    if (!ParseFieldRef(parts_.state, p, parts_.variables, parts_.device, ref)) return;
    if (!parts_.values.decodeField(ref.entry, ref.index)) return;
    input.currentFieldPosition = static_cast<std::uint16_t>(parts_.values.context().screenOffset());
}

// Walks the form from its start, without wrapping, and gives back the first field whose value is
// refused. Required fields left empty on the way are caught here, because the check is made with
// "V".
Candidate FormInput::finalValidation() {
    FieldValues& values = parts_.values;
    Candidate field = startField(0, true);
    for (;;) {
        if (!values.decodeField(field.entry, field.index)) return {};
        values.readFieldFromScreen();
        if (!values.checkFieldValue('V', 'V')) return field;
        values.showFieldValue();
        const Candidate next =
            neighbour(field, vertical() ? Neighbour::ColumnNext : Neighbour::Next, false);
        if (next.entry == field.entry && next.index == field.index) return {};
        field = next;
    }
}

const EndKeyTable* FormInput::commandScreen(int position) {
    CommandState& state = parts_.state;
    InputState& input = parts_.input;
    Device& device = parts_.device;
    input.formInputFlag = true;
    input.lastInputTimedOut = false;

    const EndKeyTable* table = &parts_.exitKeys;
    const bool builtIn = state.line[position] == '*';
    if (builtIn) table = vertical() ? &VerticalEndKeys() : &StandardEndKeys();
    const bool boundaryExit = state.line[position] == '+';
    // A table built by "EXIT" must offer a key that accepts or abandons; the built-in tables are
    // not tested.
    if (!builtIn && !parts_.exitKeys.hasAcceptOrAbandon()) {
        device.showError(Message::ExitKeyRequired);
        return table;
    }
    RecogniseFinalReturnCode(state, position);
    // LookUpEndKey searches a table only with this flag on.
    state.flags.returnCode = true;
    input.commandValueFlag = false;

    bool wrapAround = true;
    Candidate field = startField(input.currentFieldPosition, wrapAround);
    if (!field.valid()) {
        device.showError(Message::NoActiveVariable);
        return table;
    }
    // Turned off only now: the start field may still be found by wrapping, while later moves stop
    // at the form's ends.
    if (boundaryExit) wrapAround = false;

    EditResult result;
    for (;;) {
        input.currentFieldPosition = static_cast<std::uint16_t>(field.offset);
        input.currentFieldEntry = field.entry;
        input.currentFieldIndex = field.index;
        if (!inputField(field.entry, field.index, *table, result)) return table;

        char action = result.action;
        // These two leave the form at once, without the final check.
        if (action == 'I' || action == 'A') break;
        // With "+", going forward from the last field counts as accepting: "N" there sets the name
        // "DER" but still has to pass the final check. Going back from the first field answers
        // "PRE" and leaves without that check.
        if (boundaryExit && action != 'V' && action != 'P' && action != 'U' && !hasAfter(field)) {
            std::memcpy(result.name, kPastLastName.data(), 3);
            action = 'V';
        } else if (boundaryExit && (action == 'P' || action == 'U') && !hasBefore(field)) {
            std::memcpy(result.name, kBeforeFirstName.data(), 3);
            break;
        }
        if (action == 'V') {
            const Candidate failed = finalValidation();
            if (!failed.valid()) break;
            // Input goes on at the refused field, and its next result replaces the name set above.
            field = failed;
            continue;
        }
        field = move(field, action, wrapAround);
    }
    AppendName(state.reply, result.name);
    input.lastInputTimedOut = NamesTimeOut(result.name);
    return table;
}

}  // namespace wrench::runtime
