// SPDX-License-Identifier: Apache-2.0
#include "runtime/channel/form_commands.h"

#include "runtime/channel/form_runtime.h"
#include "runtime/command/arguments.h"
#include "runtime/screen/file_services.h"
#include "runtime/screen/form_file.h"
#include "runtime/screen/window_stack.h"

namespace wrench::runtime {

namespace {

// Every file command marks its recovery point before it touches the disk.
void BeginFileCommand(FormRuntime& runtime) {
    runtime.state().flags.fileCommand = true;
    runtime.device().beginFileCommand();
}

FormLoader LoaderOf(FormRuntime& runtime) {
    return {runtime.device(), runtime.state(), runtime.variables(), runtime.library(),
            runtime.loadScratch()};
}

void LoadWith(FormRuntime& runtime, int position, LoadMode mode) {
    BeginFileCommand(runtime);
    const FormRequest request = ReadFormRequest(runtime.state(), position, mode);
    FormLoader loader = LoaderOf(runtime);
    LoadForm(loader, request);
    FinishFileCommand(runtime.state());
}

// A form of its own on the level (a new one, or the one below come back):
// no edit, current field or timed-wait quota of the one before carries over.
void StartLevelInput(InputState& input) {
    input.suspendedEditFilled = false;
    input.timedKeyQuota = 0;
    input.currentFieldEntry = -1;
}

// How a refused push is told: its message (none after a disk error, whose
// own handling has spoken) and the status digit, 0 where it stays.
struct PushRefusal {
    PushOutcome outcome;
    bool shown;
    Message message;
    char digit;
};

constexpr PushRefusal kPushRefusals[] = {
    {PushOutcome::NoRoom, true, Message::VariableSpaceFull, '2'},
    {PushOutcome::NoSaveFile, true, Message::IllegalDirectory, '1'},
    {PushOutcome::GaveUp, false, Message::IllegalDirectory, 0},
};

// How a pop that did not simply succeed is told.
struct PopReport {
    PopOutcome outcome;
    Message message;
};

constexpr PopReport kPopReports[] = {
    {PopOutcome::NoWindow, Message::NoWindowOpen},
    {PopOutcome::LevelsLost, Message::FileNotFound},
};

void ReportRefusal(FormRuntime& runtime, PushOutcome outcome) {
    for (const PushRefusal& row : kPushRefusals) {
        if (row.outcome != outcome) continue;
        if (row.digit != 0) runtime.state().statusDigit = row.digit;
        if (row.shown) runtime.device().showError(row.message);
    }
}

// The push at the start of "OPEN". False when the command is refused and
// nothing has changed; at 26 levels the form goes onto the 26th instead.
bool PushLevel(FormRuntime& runtime, const FormRequest& request) {
    WindowStack& windows = runtime.windows();
    if (windows.full()) {
        runtime.device().showError(Message::WindowLimit);
        return true;
    }
    // The room check needs the size of the new form's entries before anything moves.
    FormLoader loader = LoaderOf(runtime);
    const FormMeasure measure = MeasureForm(loader, request);
    if (measure.failure == FileFailure::GaveUp) return false;
    WindowParts parts{runtime.device(), runtime.variables(), runtime.loadScratch()};
    const PushOutcome outcome =
        windows.push(parts, runtime.input().currentFieldPosition, measure.entryPlaces);
    ReportRefusal(runtime, outcome);
    return outcome == PushOutcome::Pushed;
}

// The library name of "LIBR" and "MEMO", and the return-code argument behind it.
FileName ReadLibraryName(CommandState& state, int position) {
    FileName name;
    NextArgument(state, ReadFileName(state, position, name));
    return name;
}

}  // namespace

void CommandUse(FormRuntime& runtime, int position) {
    // Window levels are dropped (their save files stay on disk); the base
    // block becomes current, and nothing of the last form's input survives.
    runtime.windows().dropLevels(runtime.variables());
    runtime.input().currentFieldPosition = 0;
    StartLevelInput(runtime.input());
    LoadWith(runtime, position, LoadMode::Use);
}

void CommandMerge(FormRuntime& runtime, int position) {
    runtime.input().timedKeyQuota = 0;
    LoadWith(runtime, position, LoadMode::Merge);
}

void CommandOpen(FormRuntime& runtime, int position) {
    BeginFileCommand(runtime);
    const FormRequest request = ReadFormRequest(runtime.state(), position, LoadMode::Open);
    if (PushLevel(runtime, request)) {
        StartLevelInput(runtime.input());
        FormLoader loader = LoaderOf(runtime);
        LoadForm(loader, request);
        // Loaded or not, the new level has no field position of its own yet.
        runtime.input().currentFieldPosition = 0;
    }
    FinishFileCommand(runtime.state());
}

void CommandClose(FormRuntime& runtime, int) {
    WindowParts parts{runtime.device(), runtime.variables(), runtime.loadScratch()};
    std::uint16_t fieldPosition = 0;
    const PopOutcome outcome = runtime.windows().pop(parts, fieldPosition);
    if (outcome != PopOutcome::NoWindow) {
        runtime.input().currentFieldPosition = fieldPosition;
        StartLevelInput(runtime.input());
    }
    for (const PopReport& row : kPopReports) {
        if (row.outcome == outcome) runtime.device().showError(row.message);
    }
}

void CommandLibrary(FormRuntime& runtime, int position) {
    BeginFileCommand(runtime);
    const FileName name = ReadLibraryName(runtime.state(), position);
    FormLibrary& library = runtime.library();
    FileFailure failure = library.closeFile();
    if (failure == FileFailure::None && !name.empty()) failure = library.openFile(name);
    ReportFileFailure(runtime.device(), runtime.state(), failure);
    FinishFileCommand(runtime.state());
}

void CommandMemory(FormRuntime& runtime, int position) {
    BeginFileCommand(runtime);
    const FileName name = ReadLibraryName(runtime.state(), position);
    FormLibrary& library = runtime.library();
    FileFailure failure = library.closeFile();
    if (failure == FileFailure::None && !name.empty()) {
        // Whatever was held is overwritten by this library, or by nothing.
        library.forgetMemory();
        failure = library.openFile(name);
        if (failure == FileFailure::None) failure = library.readIntoMemory();
    }
    ReportFileFailure(runtime.device(), runtime.state(), failure);
    FinishFileCommand(runtime.state());
}

}  // namespace wrench::runtime
