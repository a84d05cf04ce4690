// SPDX-License-Identifier: Apache-2.0
// Loading a form: the file name and placement of "USE", "MERG" and "OPEN",
// finding the form (library in memory, open library file, its own file),
// drawing its image and reading its variable entries into the current
// DefinitionBlock. What each command prepares (dropping window levels,
// pushing one, the field and input state) is its own business; the load is
// the same for all three.
#pragma once

#include <cstdint>

#include "platform/console.h"
#include "runtime/command/command_state.h"
#include "runtime/screen/device.h"
#include "runtime/screen/file_services.h"
#include "runtime/screen/form_format.h"
#include "runtime/screen/form_library.h"
#include "runtime/screen/variable_space.h"

namespace wrench::runtime {

// "MERG" keeps the current entries and the screen's menu markers; "USE" and
// "OPEN" start the current block afresh.
enum class LoadMode : std::uint8_t { Use, Merge, Open };

struct FormRequest {
    FileName name;
    // Where the form's top-left cell goes, counted from 1; placement applies
    // only when both are given and not 0.
    std::uint16_t row = 0;
    std::uint16_t column = 0;
    LoadMode mode = LoadMode::Use;
};

// The file header and image being read, the screen being drawn on, and the
// entries of a form measured before a window level is pushed for it.
struct FormLoadScratch {
    std::uint8_t bytes[kFormReadLimit] = {};
    platform::ScreenCell screen[platform::kMaxCells] = {};
    std::uint8_t entries[kEntriesReadLimit] = {};
};

// The parts of the workspace a load works on. Their lifetimes must exceed
// that of the loader.
struct FormLoader {
    Device& device;
    CommandState& state;
    VariableSpace& variables;
    FormLibrary& library;
    FormLoadScratch& scratch;
};

// Reads the name, then row and column, from the command's arguments; the
// return-code argument may follow the name or the column.
FormRequest ReadFormRequest(CommandState& state, int position, LoadMode mode);

// Loads the form, reporting any failure itself (message and status digit).
// What was drawn before a failure stays on the screen; the table is left
// well-formed: as it was, or emptied when a "USE" failed after emptying it.
FileFailure LoadForm(FormLoader& loader, const FormRequest& request);

// What "OPEN" must know before it pushes a level: the 18-byte places the
// form's entries take in the table, counted the way the load's room check
// counts them (an entry cut off where the bytes end takes one).
struct FormMeasure {
    FileFailure failure = FileFailure::None;
    int entryPlaces = 0;
};

// Reads the form as LoadForm would, without drawing, touching the table or
// reporting anything (a disk error's own handling aside); the file is closed
// and the library file put back at its start again.
FormMeasure MeasureForm(FormLoader& loader, const FormRequest& request);

// Where the form goes and how its fields move: the top-left cell index, the
// rows drawn, and the shifts added to the fields' rows and columns.
struct FormPlacement {
    long firstCell = 0;
    int height = 0;
    int rowShift = 0;
    int columnShift = 0;
};

FormPlacement PlaceForm(const FormHeader& header, int columns, std::uint16_t row,
                        std::uint16_t column);

}  // namespace wrench::runtime
