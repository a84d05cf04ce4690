// SPDX-License-Identifier: Apache-2.0
// The form runtime: its whole workspace and the one entry that runs a command.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "runtime/channel/menu.h"
#include "runtime/command/command_state.h"
#include "runtime/command/end_keys.h"
#include "runtime/fields/field_value.h"
#include "runtime/fields/form_input.h"
#include "runtime/fields/input_state.h"
#include "runtime/screen/device.h"
#include "runtime/screen/form_file.h"
#include "runtime/screen/form_library.h"
#include "runtime/screen/variable_space.h"
#include "runtime/screen/window_stack.h"

namespace wrench::runtime {

class FormRuntime {
  public:
    // The lifetime of the platform's services must exceed that of the runtime.
    explicit FormRuntime(const platform::Platform& platform);

    // Runs the request in buffer (size bytes available) and writes the reply
    // over it. Never re-entered.
    void execute(std::uint8_t* buffer, std::size_t size);

    // The parts of the workspace the command handlers work on.
    CommandState& state() { return state_; }
    const CommandState& state() const { return state_; }
    Device& device() { return device_; }
    const platform::Platform& platform() const { return platform_; }

    // The table "EXIT" built, and the one in force for this command (the
    // "EXIT" table unless form input chose a built-in one).
    EndKeyTable& exitKeys() { return exitKeys_; }
    const EndKeyTable& endKeysInForce() const { return *endKeysInForce_; }
    void putEndKeysInForce(const EndKeyTable& table) { endKeysInForce_ = &table; }

    // The loaded form's entries, the form libraries and the work buffers of a load.
    VariableSpace& variables() { return variables_; }
    const VariableSpace& variables() const { return variables_; }
    FormLibrary& library() { return library_; }
    FormLoadScratch& loadScratch() { return loadScratch_; }
    // The window levels over the base form.
    WindowStack& windows() { return windows_; }
    const WindowStack& windows() const { return windows_; }

    // ScreenSnapshot: one whole screen, all zero until the first "SAVE".
    platform::ScreenCell* screenSnapshot() { return snapshot_; }

    MenuState& menu() { return menu_; }
    InputState& input() { return input_; }
    // The one field being worked on, and form input over the loaded form.
    FieldValues& fieldValues() { return fieldValues_; }
    FormInput& formInput() { return formInput_; }
    // Records how the last input ended: after a time-out the next command
    // keeps the geometry and the cursor where the input left them.
    void setInputTimedOut(bool timedOut) {
        input_.lastInputTimedOut = timedOut;
        device_.setKeepGeometry(timedOut);
    }

  private:
    void firstCallSetUp();
    bool receive(const std::uint8_t* buffer, std::size_t size);
    void runInFrame();
    void dispatch();
    void writeReply(std::uint8_t* buffer, std::size_t size) const;
    std::uint8_t statusCharacter() const;
    std::uint8_t typeLetter() const;

    platform::Platform platform_;
    CommandState state_;
    Device device_;
    EndKeyTable exitKeys_;
    const EndKeyTable* endKeysInForce_ = &exitKeys_;
    VariableSpace variables_;
    FormLibrary library_{platform_.files};
    FormLoadScratch loadScratch_;
    WindowStack windows_;
    MenuState menu_;
    InputState input_;
    FieldValues fieldValues_{state_, device_, input_};
    FormInput formInput_{{state_, device_, input_, fieldValues_, variables_, exitKeys_}};
    platform::ScreenCell snapshot_[platform::kMaxCells];
    bool setUpDone_ = false;
};

// The process's runtime behind the single entry point (nullptr: none).
// Programs bind it through a RuntimeBinding or RuntimeSession, for a scope.
void BindFormRuntime(FormRuntime* runtime);
FormRuntime* BoundFormRuntime();

// The only entry of the form runtime: buffer (size bytes) holds a request
// ended by the end-of-command mark, and receives the reply.
void ExecuteCommand(std::uint8_t* buffer, std::size_t size);

}  // namespace wrench::runtime
