// SPDX-License-Identifier: Apache-2.0
// Fixture forms for the fuzz targets and the benchmarks: a table of fields
// becomes a full-screen type 3 form in memory, written into a directory of
// its own and loaded from there by "USE". Setting up allocates freely;
// nothing here runs inside a measured loop.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/console.h"
#include "runtime/channel/form_runtime.h"
#include "runtime/command/command_state.h"
#include "runtime/fields/numeric.h"
#include "runtime/screen/form_format.h"

namespace wrench::fixture {

inline constexpr int kFormWidth = 80;
inline constexpr int kFormHeight = 24;
inline constexpr std::uint8_t kBackgroundAttribute = 0x17;
inline constexpr std::uint8_t kFieldAttribute = 0x1F;

// One field and everything the form stores about it. Number fields carry a
// format; a real field's limits are texts, an integer field's are numbers.
struct FieldPlan {
    const char* name = "";
    char type = 'A';
    char justification = 'L';
    int length = 1;
    int row = 1;     // from 1; ignored for an array
    int column = 1;  // from 1
    std::uint8_t flags = 0;
    bool numeric = false;
    std::uint8_t signStyle = 0;
    char separator = 0;
    std::uint8_t integerDigits = 0;
    std::uint8_t decimals = 0;
    bool hasMinimum = false;
    bool hasMaximum = false;
    std::int16_t integerMinimum = 0;
    std::int16_t integerMaximum = 0;
    const char* realMinimum = "";
    const char* realMaximum = "";
    const char* allowed = nullptr;  // "C" fields
    const char* help = nullptr;
    std::vector<runtime::PositionPair> occurrences = {};  // non-empty: an array

    bool isArray() const { return !occurrences.empty(); }
    int occurrenceCount() const { return isArray() ? static_cast<int>(occurrences.size()) : 1; }
    // Where occurrence index (0 for a plain field, from 1 in an array) starts.
    int firstCell(int index) const {
        if (!isArray()) return (row - 1) * kFormWidth + (column - 1);
        const runtime::PositionPair at = occurrences[static_cast<std::size_t>(index - 1)];
        return (at.row - 1) * kFormWidth + (at.column - 1);
    }
};

// A field of the given shape, and the same field with a number format.
inline FieldPlan Field(const char* name, char type, char justification, int length, int row,
                       int column, std::uint8_t flags = 0) {
    FieldPlan f;
    f.name = name;
    f.type = type;
    f.justification = justification;
    f.length = length;
    f.row = row;
    f.column = column;
    f.flags = flags;
    return f;
}

inline FieldPlan Number(FieldPlan f, int signStyle, char separator, int integerDigits,
                        int decimals) {
    f.numeric = true;
    f.signStyle = static_cast<std::uint8_t>(signStyle);
    f.separator = separator;
    f.integerDigits = static_cast<std::uint8_t>(integerDigits);
    f.decimals = static_cast<std::uint8_t>(decimals);
    return f;
}

// The format as the number conversion sees it, built from the table rather
// than read back from the form, so that a checker built on it also checks the
// form's layout.
inline runtime::NumberFormat FormatOf(const FieldPlan& field) {
    runtime::NumberFormat format;
    format.signStyle = field.signStyle;
    format.thousandsSeparator = field.separator;
    format.integerDigits = field.integerDigits;
    format.decimals = field.decimals;
    format.minimumApplies = field.hasMinimum;
    format.maximumApplies = field.hasMaximum;
    if (field.type == 'R') {
        auto limit = [](const char* text) {
            runtime::LimitText l;
            l.given = true;
            l.length = static_cast<std::uint8_t>(std::strlen(text));
            std::memcpy(l.text, text, l.length);
            return l;
        };
        // The form carries both limit entries as soon as one applies.
        if (field.hasMinimum || field.hasMaximum) {
            format.realMaximum = limit(field.realMaximum);
            format.realMinimum = limit(field.realMinimum);
        }
    } else {
        format.integerMinimum = field.integerMinimum;
        format.integerMaximum = field.integerMaximum;
    }
    return format;
}

[[noreturn]] inline void FixtureFault(const char* what) {
    std::fprintf(stderr, "fixture form: %s\n", what);
    std::abort();
}

// The entries, 18 bytes each, in the order the loader reads them.
class EntryWriter {
  public:
    // A zeroed entry at the end; valid until the next call.
    std::uint8_t* next() { return grow(1); }
    // count zeroed entries at the end; valid until the next call.
    std::uint8_t* grow(int count) {
        bytes_.resize(
            bytes_.size() + static_cast<std::size_t>(count) * runtime::kVariableEntryLength, 0);
        return bytes_.data() + bytes_.size() -
               static_cast<std::size_t>(count) * runtime::kVariableEntryLength;
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

inline void WriteOccurrences(const FieldPlan& plan, EntryWriter& out) {
    const int count = static_cast<int>(plan.occurrences.size());
    for (int first = 0; first < count; first += runtime::kPairsPerPositionsEntry) {
        const runtime::EntryRef entry(out.next());
        entry.setKind(runtime::EntryKind::Positions);
        for (int k = first; k < count && k < first + runtime::kPairsPerPositionsEntry; ++k)
            entry.setPosition(k - first, plan.occurrences[static_cast<std::size_t>(k)]);
    }
}

inline void WriteNumberFormat(const FieldPlan& plan, EntryWriter& out) {
    using runtime::EntryKind;
    runtime::NumberFormatEntry format;
    format.signStyle = plan.signStyle;
    format.separator = static_cast<std::uint8_t>(plan.separator);
    format.integerDigits = plan.integerDigits;
    format.decimals = plan.decimals;
    format.minimumApplies = plan.hasMinimum;
    format.maximumApplies = plan.hasMaximum;
    if (plan.type != 'R') {
        format.minimum = plan.integerMinimum;
        format.maximum = plan.integerMaximum;
    }
    runtime::EncodeNumberFormatEntry(format, out.next());
    if (plan.type == 'R' && (plan.hasMinimum || plan.hasMaximum)) {
        runtime::EncodeTextEntry(EntryKind::RealMaximum, plan.realMaximum, runtime::kLimitTextEnd,
                                 out.next());
        runtime::EncodeTextEntry(EntryKind::RealMinimum, plan.realMinimum, runtime::kLimitTextEnd,
                                 out.next());
    }
}

inline void WriteField(const FieldPlan& plan, EntryWriter& out) {
    runtime::FieldEntry field;
    std::memcpy(field.name, plan.name, std::min<std::size_t>(std::strlen(plan.name), 10));
    field.flags = plan.flags;
    field.type = static_cast<std::uint8_t>(plan.type);
    field.justification = static_cast<std::uint8_t>(plan.justification);
    field.length = static_cast<std::uint8_t>(plan.length);
    field.row = plan.isArray() ? runtime::kArrayMark : static_cast<std::uint8_t>(plan.row);
    field.column = static_cast<std::uint8_t>(plan.isArray() ? plan.occurrenceCount() : plan.column);
    runtime::EncodeFieldEntry(field, out.next());
    WriteOccurrences(plan, out);
    if (plan.numeric) {
        WriteNumberFormat(plan, out);
    } else if (plan.allowed != nullptr) {
        runtime::EncodeTextEntry(runtime::EntryKind::AllowedChars, plan.allowed, 0, out.next());
    }
    if (plan.help != nullptr) {
        const std::string_view help(plan.help);
        runtime::EncodeHelpText(help,
                                out.grow(runtime::HelpEntriesFor(static_cast<int>(help.size()))));
    }
}

// The picture: blanks in the background colour, every field's cells in the
// field colour, and whatever the caller draws.
class Picture {
  public:
    Picture() : cells_(kFormWidth * kFormHeight, {' ', kBackgroundAttribute}) {}

    void paintFields(std::span<const FieldPlan> fields) {
        for (const FieldPlan& f : fields) {
            for (int index = f.isArray() ? 1 : 0; index <= (f.isArray() ? f.occurrenceCount() : 0);
                 ++index) {
                const int first = f.firstCell(index);
                for (int i = 0; i < f.length && first + i < kFormWidth * kFormHeight; ++i)
                    cells_[static_cast<std::size_t>(first + i)].attribute = kFieldAttribute;
            }
        }
    }
    // Row and column from 1; character 0 is the menu item marker.
    void put(int row, int column, std::uint8_t character) {
        cells_[static_cast<std::size_t>((row - 1) * kFormWidth + column - 1)].character = character;
    }
    void text(int row, int column, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            put(row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]));
    }
    const std::vector<platform::ScreenCell>& cells() const { return cells_; }

  private:
    std::vector<platform::ScreenCell> cells_;
};

// The form file: header, image, zeros up to the entries, the entries and the
// end mark; checked the way formc checks what it writes.
inline std::vector<std::uint8_t> BuildForm(const Picture& picture,
                                           std::span<const FieldPlan> fields) {
    constexpr int kHeader = 17;
    std::vector<std::uint8_t> form(runtime::kFormReadLimit, 0);
    const runtime::ImageEncoding image =
        runtime::EncodeImage(picture.cells().data(), kFormWidth, kFormHeight, form.data() + kHeader,
                             runtime::kMaxImageExtent - kHeader);
    if (image.tooLong || image.badCell >= 0) FixtureFault("the picture does not encode");
    runtime::FormHeader header;
    header.type = 3;
    header.width = kFormWidth;
    header.height = kFormHeight;
    header.imageExtent = static_cast<std::uint16_t>(kHeader + image.length);
    runtime::EncodeFormHeader(header, form.data());
    form.resize(static_cast<std::size_t>(runtime::EntriesOffset(header.imageExtent)), 0);

    EntryWriter entries;
    for (const FieldPlan& field : fields) WriteField(field, entries);
    form.insert(form.end(), entries.bytes().begin(), entries.bytes().end());
    form.push_back(0);

    const runtime::FormCheck check =
        runtime::CheckForm(form.data(), static_cast<long>(form.size()), false);
    if (!check.ok()) FixtureFault(runtime::DescribeFormFault(check.fault));
    return form;
}

inline std::vector<std::uint8_t> BuildForm(std::span<const FieldPlan> fields) {
    Picture picture;
    picture.paintFields(fields);
    return BuildForm(picture, fields);
}

// A fresh directory under /tmp for the fixture files, removed with them. The
// runtime folds file names to capitals, so commands name the files relative
// to it while it is the current directory (see inside()).
class FixtureDirectory {
  public:
    explicit FixtureDirectory(const char* prefix) {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) FixtureFault("no temporary directory");
        path_ = pattern;
    }
    ~FixtureDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    FixtureDirectory(const FixtureDirectory&) = delete;
    FixtureDirectory& operator=(const FixtureDirectory&) = delete;

    void write(const char* name, const std::vector<std::uint8_t>& bytes) const {
        const std::string file = path_ + "/" + name;
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
            FixtureFault("cannot write the form");
        std::fclose(out);
    }

    // Runs work with this directory as the current one, then goes back: a
    // fuzzer's own files stay relative to where it was started.
    template <typename Work>
    void inside(Work&& work) const {
        char previous[4096];
        if (getcwd(previous, sizeof previous) == nullptr || chdir(path_.c_str()) != 0)
            FixtureFault("cannot enter the fixture directory");
        work();
        if (chdir(previous) != 0) FixtureFault("cannot leave the fixture directory");
    }

  private:
    std::string path_;
};

// Runs one request straight through the runtime (up to 150 characters) and
// gives the reply up to its end mark.
inline std::string Execute(runtime::FormRuntime& runtime, std::string_view request) {
    std::uint8_t buffer[512] = {};
    const std::size_t length = std::min<std::size_t>(request.size(), sizeof buffer - 1);
    std::memcpy(buffer, request.data(), length);
    buffer[length] = runtime::kEndMark;
    runtime.execute(buffer, sizeof buffer);
    std::string reply;
    for (std::uint8_t c : buffer) {
        if (c == runtime::kEndMark) break;
        reply.push_back(static_cast<char>(c));
    }
    return reply;
}

// "USE" of a form written into the directory, with the return-code argument:
// true when it loaded (status digit 0).
inline bool UseForm(runtime::FormRuntime& runtime, const FixtureDirectory& directory,
                    const char* name) {
    std::string reply;
    directory.inside([&] { reply = Execute(runtime, std::string("USE,") + name + ",RC"); });
    return reply == "200\r";
}

}  // namespace wrench::fixture
