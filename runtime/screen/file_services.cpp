// SPDX-License-Identifier: Apache-2.0
#include "runtime/screen/file_services.h"

#include "platform/ascii_case.h"
#include "runtime/command/arguments.h"

namespace wrench::runtime {

namespace {

// Turns a file name argument into an open handle, and a failure into a chirp, a message and a
// status digit. ReadFileName cuts the name out of the command line, OpenByName maps the platform's
// errors to FileFailure, and ReportFileFailure looks the failure up in a constant table. The digit
// travels in state.statusDigit, so FinishFileCommand has to come last to put the final value in
// the reply.
enum class Display : std::uint8_t { None, WithChirp, WithoutChirp };

// Everything about how one failure is reported, in one row.
struct FailureReport {
    FileFailure failure;
    Message message;
    char digit;       // 0: the digit stays as it is
    bool chirpFirst;  // a chirp of its own before the display
    Display display;
    bool evenWithReturnCode;  // shown although the return-code argument was given
};

constexpr FailureReport kFailureReports[] = {
    {FileFailure::NoFreeHandle, Message::IncreaseFiles, '1', true, Display::WithoutChirp, true},
    {FileFailure::NotFound, Message::FileNotFound, '1', true, Display::WithoutChirp, false},
    {FileFailure::IncorrectType, Message::IncorrectFileType, '2', true, Display::WithoutChirp,
     false},
    // A form whose fields did not fit was not loaded: with the return-code
    // argument it must not answer "0", so it answers the digit of an unusable form.
    {FileFailure::SpaceFull, Message::VariableSpaceFull, '2', false, Display::WithChirp, true},
    {FileFailure::NotALibrary, Message::IncorrectFileType, '2', true, Display::WithChirp, false},
    {FileFailure::LibraryTooLarge, Message::LibraryMemoryInsufficient, '5', false,
     Display::WithChirp, false},
};

bool EndsFileName(std::uint8_t c) {
    return c == kEndMark || c == ',' || c == ' ';
}

}  // namespace

// An overlong name is still scanned to its end, so the returned position is right for the next
// argument. A name of 85 characters keeps its first 79 in text and becomes unusable. An empty name
// stays usable here.
int ReadFileName(CommandState& state, int position, FileName& name) {
    FoldToUpper(state, position);
    name = FileName{};
    int p = position;
    while (p < kCommandLineSize - 1 && !EndsFileName(state.line[p])) {
        const std::uint8_t c = platform::AsciiUpper(state.line[p]);
        if (c == 0) name.usable = false;
        if (name.length < kMaxFileNameLength) {
            name.text[name.length++] = static_cast<char>(c);
        } else {
            name.usable = false;
        }
        ++p;
    }
    // length never passes kMaxFileNameLength, and the array has one more place, so the NUL fits
    // even after a name of full length.
    name.text[name.length] = 0;
    return p;
}

FileFailure OpenByName(platform::Files& files, const FileName& name, int& handle) {
    // Set before anything can fail, so that a caller holds -1 unless the open worked.
    handle = -1;
    if (!name.usable) return FileFailure::NotFound;
    const platform::FileResult result = files.openRead(name.text);
    switch (result.error) {
        case platform::FileError::None:
            handle = result.value;
            return FileFailure::None;
        case platform::FileError::NoFreeHandle:
            return FileFailure::NoFreeHandle;
        case platform::FileError::Failed:
            return FileFailure::NotFound;
        case platform::FileError::GaveUp:
            return FileFailure::GaveUp;
    }
    return FileFailure::NotFound;
}

// The digit and the row's own chirp come before the return-code test. A missing file with that
// argument therefore still sets '1' and chirps, and only the message is left out. A failure
// without a row leaves the digit alone.
void ReportFileFailure(Device& device, CommandState& state, FileFailure failure) {
    for (const FailureReport& row : kFailureReports) {
        if (row.failure != failure) continue;
        if (row.digit != 0) state.statusDigit = row.digit;
        if (row.chirpFirst) device.soundChirp();
        if (state.flags.returnCode && !row.evenWithReturnCode) return;
        const std::string_view text = MessageText(row.message);
        // For a row with chirpFirst this adds a second chirp, which sets NotALibrary apart from
        // IncorrectType, although both show the same text.
        if (row.display == Display::WithChirp) device.ShowError(text);
        if (row.display == Display::WithoutChirp) device.ShowErrorNoChirp(text);
        return;
    }
}

// Without the return-code argument the reply is left untouched.
void FinishFileCommand(CommandState& state) {
    if (!state.flags.returnCode) return;
    state.reply.append(state.statusDigit);
    state.reply.append(static_cast<char>(kCarriageReturn));
}

}  // namespace wrench::runtime
