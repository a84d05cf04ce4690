// SPDX-License-Identifier: Apache-2.0
// The forms the benchmarks load: a full screen whose attribute changes every
// third cell, with 20 fields and a help text each (about 4 KB), alone or as
// the one member of a library. Built once, before anything is measured.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "runtime/screen/form_format.h"

namespace wrench::bench {

inline constexpr int kFormWidth = 80;
inline constexpr int kFormHeight = 24;
inline constexpr int kFormFields = 20;

// Works in file order except for the header, which is written after the image because it stores
// the image's length.
inline std::vector<std::uint8_t> FullScreenForm() {
    std::vector<platform::ScreenCell> cells;
    // Neighbouring cells never share a character, and the attribute cycles through 0x10-0x16: cell
    // 20 is 'U' in 0x16, cell 21 is 'V' back in 0x10.
    for (int i = 0; i < kFormWidth * kFormHeight; ++i)
        cells.push_back({static_cast<std::uint8_t>('A' + i % 26),
                         static_cast<std::uint8_t>(0x10 + (i / 3) % 7)});
    // Sized to the read limit as scratch space for the encoder; the first 17 bytes stay free for
    // the header.
    std::vector<std::uint8_t> form(runtime::kFormReadLimit);
    const runtime::ImageEncoding image = runtime::EncodeImage(
        cells.data(), kFormWidth, kFormHeight, form.data() + 17, runtime::kFormReadLimit - 17);
    runtime::FormHeader header;
    header.type = 3;
    header.width = kFormWidth;
    header.height = kFormHeight;
    // The extent counts from the start of the form, so it includes the 17 bytes before the image.
    header.imageExtent = static_cast<std::uint16_t>(17 + image.length);
    runtime::EncodeFormHeader(header, form.data());
    // Cuts off the unused scratch space, so that the inserts below, which append at the end, put
    // the first entry exactly at EntriesOffset.
    form.resize(static_cast<std::size_t>(runtime::EntriesOffset(header.imageExtent)), 0);
    for (int f = 0; f < kFormFields; ++f) {
        runtime::FieldEntry field;
        const std::string name = "FIELD" + std::to_string(f);
        std::copy(name.begin(), name.end(), field.name);
        field.length = 20;
        // Rows run from 2 to 21, one field to a row, so no two fields overlap and all stay within
        // the 24 rows.
        field.row = static_cast<std::uint8_t>(f + 2);
        field.column = 10;
        // One entry length for the field, then two for its help text.
        std::uint8_t entries[3 * runtime::kVariableEntryLength];
        runtime::EncodeFieldEntry(field, entries);
        runtime::EncodeHelpText("Help for this field", entries + runtime::kVariableEntryLength);
        form.insert(form.end(), entries, entries + sizeof entries);
    }
    form.push_back(0);
    return form;
}

inline std::vector<std::uint8_t> LibraryOf(const std::vector<std::uint8_t>& form,
                                           std::string_view memberName) {
    // The form is appended after these 48 bytes, so the member starts at offset 48; the magic and
    // directory entry overwrite part of the zeros.
    std::vector<std::uint8_t> library(48, 0);
    std::copy(std::begin(runtime::kLibraryMagic), std::end(runtime::kLibraryMagic),
              library.begin());
    runtime::EncodeDirectoryEntry(memberName, 3, library.data() + runtime::kDirectoryStart);
    library.insert(library.end(), form.begin(), form.end());
    return library;
}

// Replaces an existing file of that name; a relative name lands in the current folder.
inline void WriteBytes(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

}  // namespace wrench::bench
