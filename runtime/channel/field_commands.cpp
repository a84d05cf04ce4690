// SPDX-License-Identifier: Apache-2.0
#include "runtime/channel/field_commands.h"

#include <cstdio>

#include "runtime/channel/form_runtime.h"
#include "runtime/command/arguments.h"
#include "runtime/screen/form_format.h"

namespace wrench::runtime {

namespace {

// The field layer reads the table of the block in force now.
FieldValues& FieldsOf(FormRuntime& runtime) {
    // The field layer holds a plain pointer and count, so a handler must come through here before
    // using it, or it could work on the table of another block.
    FieldValues& values = runtime.fieldValues();
    VariableTable table = runtime.variables().table();
    values.useTable({table[0].data(), table.count()});
    return values;
}

// Finds the field a command names; shows the error and gives false otherwise.
bool FindField(FormRuntime& runtime, int& position, FieldRef& ref) {
    return ParseFieldRef(runtime.state(), position, runtime.variables(), runtime.device(), ref);
}

void AppendNumber(ReplyText& reply, int number) {
    char digits[16];
    // Pads to at least two digits: 5 gives "05", while 123 keeps all three.
    std::snprintf(digits, sizeof digits, "%02d", number);
    reply.append(digits);
}

void AppendName(ReplyText& reply, EntryView field) {
    reply.append(field.name());
}

}  // namespace

void CommandDisplay(FormRuntime& runtime, int position) {
    runtime.input().commandValueFlag = true;
    FieldValues& values = FieldsOf(runtime);
    FieldRef ref;
    // FindField moves position past the reference, and decodeField settles which field the later
    // call works on, since displayValue is given only the text.
    if (!FindField(runtime, position, ref) || !values.decodeField(ref.entry, ref.index)) return;
    // Tested after the field is found, so a bad field reference is reported ahead of a missing
    // sign.
    if (runtime.state().line[position] != '=') {
        runtime.device().showError(Message::SignMissing);
        return;
    }
    values.displayValue(runtime.state().lineFrom(position + 1));
}

void CommandRecover(FormRuntime& runtime, int position) {
    runtime.input().commandValueFlag = true;
    FieldValues& values = FieldsOf(runtime);
    FieldRef ref;
    if (!FindField(runtime, position, ref) || !values.decodeField(ref.entry, ref.index)) return;
    values.recoverValue();
}

void CommandInput(FormRuntime& runtime, int position) {
    // Called for its effect alone: the table must be in place before the input starts.
    FieldsOf(runtime);
    runtime.formInput().commandInput(position);
    runtime.setInputTimedOut(runtime.input().lastInputTimedOut);
}

void CommandFirst(FormRuntime& runtime, int position) {
    FieldsOf(runtime);
    runtime.formInput().commandFirst(position);
}

void CommandScreen(FormRuntime& runtime, int position) {
    FieldsOf(runtime);
    runtime.putEndKeysInForce(*runtime.formInput().commandScreen(position));
    // Copied only after commandScreen has run as the argument above, so the flag tells of this
    // input.
    runtime.setInputTimedOut(runtime.input().lastInputTimedOut);
}

void CommandCurrentField(FormRuntime& runtime, int) {
    CommandState& state = runtime.state();
    const InputState& input = runtime.input();
    state.flags.currentField = true;
    // The remembered entry is an index from an earlier input, so both its range and its kind are
    // checked against the present table before it is used.
    VariableTable table = runtime.variables().table();
    // Before any input, or once its form is gone, no field is named.
    if (input.currentFieldEntry >= 0 && input.currentFieldEntry < table.count() &&
        table[input.currentFieldEntry].is(EntryKind::Field)) {
        AppendName(state.reply, table[input.currentFieldEntry]);
        state.reply.append('\r');
        AppendNumber(state.reply, input.currentFieldIndex);
    } else {
        // Blanks and index 00 keep the same layout as an answer that names a field.
        state.reply.append("          \r00");
    }
    state.reply.append('\r');
}

void CommandCoordinates(FormRuntime& runtime, int position) {
    runtime.input().commandValueFlag = true;
    FieldValues& values = FieldsOf(runtime);
    FieldRef ref;
    if (!FindField(runtime, position, ref)) return;
    const EntryView field = values.table().entry(ref.entry);
    int row = field.row();
    int column = field.column();
    if (field.isArray()) {
        // An array answers where its indexed occurrence stands.
        const Occurrence at =
            LocateOccurrence(values.table(), ref.entry, ref.index, runtime.device().columns());
        if (!at.found) {
            runtime.device().showError(at.error);
            return;
        }
        // The cell counts from 0 along the rows, the answer from 1: with 80 columns, cell 165
        // gives row 3, column 6, sent as "03,06".
        row = at.cell / runtime.device().columns() + 1;
        column = at.cell % runtime.device().columns() + 1;
    }
    ReplyText& reply = runtime.state().reply;
    AppendNumber(reply, row);
    reply.append(',');
    AppendNumber(reply, column);
    reply.append('\r');
}

// Scans the table in order and answers with the first field that starts exactly at the saved
// cursor, as its name and its type in brackets. Without a match the reply is the carriage return
// alone.
void CommandVariableAtCursor(FormRuntime& runtime, int) {
    const FieldValues& values = FieldsOf(runtime);
    const platform::CursorPosition cursor = runtime.device().savedCursor();
    // The fields' positions count from 1, the cursor's from 0.
    const int row = cursor.row + 1;
    const int column = cursor.column + 1;
    const VariableTableView& table = values.table();
    ReplyText& reply = runtime.state().reply;
    for (int n = 0; n < table.count; ++n) {
        const EntryView field = table.entry(n);
        if (!field.is(EntryKind::Field)) continue;
        bool match = false;
        if (field.isArray()) {
            for (int k = 0; k < field.occurrences() && !match; ++k) {
                // An array's positions lie in the entries right behind its own, several pairs to
                // an entry. With 4 pairs per entry, say, occurrence 9 would be pair 1 of entry n +
                // 3.
                const int pairEntry = n + 1 + k / kPairsPerPositionsEntry;
                // Stops where the run of position entries ends, so that another field's entry is
                // not read as pairs.
                if (pairEntry >= table.count || !table.entry(pairEntry).is(EntryKind::Positions))
                    break;
                const PositionPair pair =
                    table.entry(pairEntry).position(k % kPairsPerPositionsEntry);
                match = pair.row == row && pair.column == column;
            }
        } else {
            match = field.row() == row && field.column() == column;
        }
        if (!match) continue;
        AppendName(reply, field);
        reply.append(" [");
        reply.append(static_cast<char>(field.type()));
        reply.append(']');
        break;
    }
    reply.append('\r');
}

void CommandHasVariables(FormRuntime& runtime, int) {
    // Counts table entries of whatever kind, not just fields.
    runtime.state().reply.append(runtime.variables().table().count() > 0 ? "1\r" : "0\r");
}

void CommandSelect(FormRuntime& runtime, int position) {
    CommandState& state = runtime.state();
    const std::uint8_t sign = state.line[position];
    if (sign != '+' && sign != '-') {
        runtime.device().showError(Message::ValueSyntaxError);
        return;
    }
    VariableTable table = runtime.variables().table();
    auto apply = [&](EntryRef field) {
        // Minus disables a field even when it is protected; plus passes over a protected one
        // without an error.
        if (sign == '-') {
            field.setFlags(field.flags() & ~field_flag::kEnabled);
        } else if (!field.hasFlag(field_flag::kProtected)) {
            field.setFlags(field.flags() | field_flag::kEnabled);
        }
    };
    int p = position + 1;
    if (state.line[p] == ',') p = NextArgument(state, p);
    // The star applies the sign to all fields and ends the command; anything behind it is not
    // read.
    if (state.line[p] == '*') {
        for (int n = 0; n < table.count(); ++n) {
            if (table[n].is(EntryKind::Field)) apply(table[n]);
        }
        return;
    }
    // Names are applied one by one, so those ahead of an undefined name keep their change when the
    // error ends the command.
    while (state.line[p] != kEndMark) {
        FoldToUpper(state, p);
        char name[kFieldNameLength];
        const int end = TokenEnd(state, p);
        // The lookup takes a name of fixed length: a shorter one is filled with blanks, a longer
        // one cut.
        for (int i = 0; i < kFieldNameLength; ++i)
            name[i] = p + i < end ? static_cast<char>(state.line[p + i]) : ' ';
        const int entry = runtime.variables().findVariable(name);
        if (entry < 0) {
            runtime.device().showError(Message::UndefinedVariable);
            return;
        }
        apply(table[entry]);
        const int next = NextArgument(state, p);
        // A position that did not move means there is no further argument; without this test the
        // loop would repeat the same name forever.
        if (next == p) return;
        p = next;
    }
}

}  // namespace wrench::runtime
