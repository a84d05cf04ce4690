// SPDX-License-Identifier: Apache-2.0
#include "runtime/screen/device_commands.h"

#include "runtime/command/arguments.h"

namespace wrench::runtime {

namespace {

// Handles the commands that change how the device layer behaves, mostly by writing into
// DeviceSettings, where a value stays until another command sets it. CommandColour walks a list of
// options, finding each letter in a constant table that names the setting to change. The break,
// trace and vertical commands look at one letter of their argument, folded to upper case in
// state.line first. CommandFlush touches no setting and only writes out the files.
enum class ColourTarget { None, Input, Display, Message };

struct ColourOption {
    char letter;
    ColourTarget target;
};

constexpr ColourOption kColourOptions[] = {
    {'O', ColourTarget::None},    {'Y', ColourTarget::None},    {'N', ColourTarget::None},
    {'S', ColourTarget::Input},   {'I', ColourTarget::Input},   {'A', ColourTarget::Display},
    {'D', ColourTarget::Display}, {'M', ColourTarget::Message},
};

// Null means the letter is no colour option, which CommandColour takes as the quiet end of its
// list.
const ColourOption* FindColourOption(std::uint8_t letter) {
    for (const ColourOption& option : kColourOptions) {
        if (option.letter == letter) return &option;
    }
    return nullptr;
}

void SetColour(DeviceSettings& settings, ColourTarget target, std::uint8_t attribute) {
    switch (target) {
        case ColourTarget::Input:
            settings.inputAttribute = attribute;
            break;
        case ColourTarget::Display:
            settings.displayAttribute = attribute;
            break;
        case ColourTarget::Message:
            // A word switches an override off; the message colour has none.
            if (attribute != 0) settings.messageAttribute = attribute;
            break;
        case ColourTarget::None:
            break;
    }
}

// Only N means off; every other byte at that position counts as on.
bool ArgumentBeginsWithN(CommandState& state, int position) {
    FoldToUpper(state, position);
    return state.line[position] == 'N';
}

}  // namespace

// Options take effect one by one, so those before a syntax error stay set. O, Y and N change
// nothing here and are passed over.
void CommandColour(CommandState& state, Device& device, int position) {
    for (;;) {
        FoldToUpper(state, position);
        const ColourOption* option = FindColourOption(state.line[position]);
        if (option == nullptr) return;
        if (option->target != ColourTarget::None) {
            if (state.line[position + 1] != '=') {
                device.showError(Message::SyntaxError);
                return;
            }
            // Steps over the letter and the equals sign: in "I=E" the value starts two places on,
            // and its E stores 0, which turns the input override off. "M=E" is accepted but leaves
            // the message colour as it was.
            position += 2;
            FoldToUpper(state, position);
            const std::uint8_t first = state.line[position];
            if (first == 'E' || first == 'S') {
                SetColour(device.settings(), option->target, 0);
            } else {
                const auto attribute = static_cast<std::uint8_t>(ParseNumber(state, position));
                if (attribute == 0) {
                    device.showError(Message::SyntaxError);
                    return;
                }
                SetColour(device.settings(), option->target, attribute);
            }
        }
        position = NextArgument(state, position);
    }
}

void CommandBreak(CommandState& state, Device& device, int position) {
    const bool off = ArgumentBeginsWithN(state, position);
    // The handlers to install depend on systemBreakChecking, so they are removed under the old
    // setting and installed again under the new one.
    device.removeCommandHandlers();
    device.settings().systemBreakChecking = !off;
    device.installCommandHandlers();
}

void CommandTrace(CommandState& state, Device& device, int position) {
    device.settings().traceMode = !ArgumentBeginsWithN(state, position);
}

void CommandVertical(CommandState& state, Device& device, int position) {
    device.settings().verticalNavigation = !ArgumentBeginsWithN(state, position);
}

void CommandFlush(CommandState&, Device& device, int) {
    device.beginFileCommand();
    // A critical error given up ends the command here; it answers no digit.
    device.platform().files.flushAll();
}

}  // namespace wrench::runtime
