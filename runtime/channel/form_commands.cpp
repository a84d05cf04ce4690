#include "runtime/channel/form_commands.h"

#include "runtime/channel/arguments.h"
#include "runtime/channel/form_runtime.h"
#include "runtime/screen/file_services.h"
#include "runtime/screen/form_file.h"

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
    runtime.variables().dropLevels();
    InputState& input = runtime.input();
    input.currentFieldPosition = 0;
    input.suspendedEditFilled = false;
    input.timedKeyQuota = 0;
    LoadWith(runtime, position, LoadMode::Use);
}

void CommandMerge(FormRuntime& runtime, int position) {
    runtime.input().timedKeyQuota = 0;
    LoadWith(runtime, position, LoadMode::Merge);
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
