// SPDX-License-Identifier: Apache-2.0
#include "tools/formc/form_views.h"

#include <algorithm>
#include <cstdio>

#include "platform/cell_grid.h"
#include "platform/cp437.h"
#include "platform/screen_dump.h"
#include "platform/utf8.h"
#include "runtime/screen/form_file.h"
#include "runtime/screen/form_format.h"
#include "tools/formc/form_bytes.h"
#include "tools/formc/form_design.h"
#include "tools/formc/source_text.h"

namespace wrench::formc {

namespace {

using runtime::EntryKind;

// Turns the bytes of a form or a form library into text for people. ShowForm has the runtime draw
// the form on a blank grid and reads the grid back, while DumpForm and DumpLibrary decode the
// bytes piece by piece and print their offsets. ShowForm runs the runtime's check first and throws
// on a refusal; DumpForm guards its own reads and gives the verdict last, so a damaged form still
// gets a dump. The functions share no state: each takes the whole file and works from offsets into
// it.
constexpr int kColumns = platform::kMaxColumns;

// The result is cut at 255 characters, so text of open length is better appended to the string
// than passed through here. The values go to a C variadic call, which is why callers pass c_str()
// and not a std::string.
std::string Format(const char* format, auto... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// The refusals of the runtime itself, before anything is drawn or after.
bool RuntimeRefuses(runtime::FormFault fault) {
    // Any other fault is no refusal: ShowForm still draws such a form and FormRefusal returns
    // nullptr, but DumpForm names it in its check line.
    return fault == runtime::FormFault::TooShort || fault == runtime::FormFault::BadType ||
           fault == runtime::FormFault::ExtentOutOfRange;
}

// The low four bits are the foreground, the next three the background and the top bit blinks. For
// 9Eh the foreground is 14, so its base is 90, the background is 1 on base 40, and ";5" is added.
// The leading 0 resets the terminal, so blinking does not carry over from the cell before.
std::string AnsiAttribute(std::uint8_t attribute) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    std::string sgr = "\x1b[0;";
    sgr += std::to_string((foreground >= 8 ? 90 : 30) + platform::AnsiColourOf(foreground));
    sgr += ';';
    sgr += std::to_string(40 + platform::AnsiColourOf(background));
    if (attribute & 0x80) sgr += ";5";
    return sgr + "m";
}

// The table is indexed by the kind byte itself, so its order must follow the entry kinds; slot 0
// only fills the place. Kind 0 and kinds above 7 give "?".
std::string EntryKindName(std::uint8_t kind) {
    static constexpr const char* kNames[] = {"",          "field", "format",  "allowed",
                                             "positions", "help",  "maximum", "minimum"};
    return kind >= 1 && kind <= 7 ? kNames[kind] : "?";
}

// A bit without a word in FlagWords is left out, and flags made up only of such bits read "none".
// DescribeEntry prints the hex value beside the names, so those bits still show.
std::string FlagNames(std::uint8_t flags) {
    std::string names;
    for (const Word& flag : FlagWords()) {
        if (!(flags & flag.value)) continue;
        if (!names.empty()) names += ' ';
        names += flag.word;
    }
    return names.empty() ? "none" : names;
}

std::string DescribeEntry(const std::uint8_t* entry) {
    const auto kind = static_cast<EntryKind>(runtime::EntryView(entry).kind());
    switch (kind) {
        case EntryKind::Field: {
            const runtime::FieldEntry field = runtime::DecodeFieldEntry(entry);
            // A view need not end in a zero byte, so the name is copied to give %s a terminated
            // string.
            const std::string name(field.nameView());
            std::string text = Format("\"%s\" type %c justification %c length %u flags %02Xh (%s)",
                                      name.c_str(), field.type, field.justification, field.length,
                                      field.flags, FlagNames(field.flags).c_str());
            // For an array the column value is printed as its number of occurrences, not as a
            // place on the screen.
            text += field.isArray() ? Format(" array of %u", field.column)
                                    : Format(" at row %u column %u", field.row, field.column);
            return text;
        }
        case EntryKind::Positions: {
            std::string text;
            // Every slot of the entry is printed, whether the array uses it or not, since one
            // entry alone does not tell how many pairs count.
            for (int k = 0; k < runtime::kPairsPerPositionsEntry; ++k) {
                const runtime::PositionPair pair = runtime::EntryView(entry).position(k);
                text += Format(k == 0 ? "%u,%u" : " %u,%u", pair.row, pair.column);
            }
            return text;
        }
        case EntryKind::NumberFormat: {
            const runtime::NumberFormatEntry format = runtime::DecodeNumberFormatEntry(entry);
            std::string text =
                Format("sign %u separator %02Xh digits %u decimals %u", format.signStyle,
                       format.separator, format.integerDigits, format.decimals);
            // A real field's limits are the texts of the entries behind this one.
            if (format.maximumApplies)
                text += " max applies (as an integer " + std::to_string(format.maximum) + ")";
            if (format.minimumApplies)
                text += " min applies (as an integer " + std::to_string(format.minimum) + ")";
            return text;
        }
        case EntryKind::AllowedChars:
            return QuoteText(runtime::DecodeTextEntry(entry, 0), true);
        case EntryKind::RealMaximum:
        case EntryKind::RealMinimum:
            return QuoteText(runtime::DecodeTextEntry(entry, runtime::kLimitTextEnd), false);
        case EntryKind::HelpText:
            return QuoteText(runtime::DecodeTextEntry(entry, 0), false) +
                   (runtime::IsStarHelp(entry)
                        ? " (\"*\": not enabled for input, protection flipped)"
                        : "");
    }
    // Reached when the kind byte matches no case above; the dump line then carries only its
    // number, offset and kind name.
    return "";
}

// Works in two passes: WalkImage fills the cells for the picture, then the loop at the end reads
// the same bytes again to list the runs. The caller must already have ruled out a type whose
// header length is 0.
void DumpImage(std::string& out, const std::vector<std::uint8_t>& bytes,
               const runtime::FormHeader& header) {
    const int start = runtime::HeaderLength(header.type);
    const long limit = ImageLimit(bytes, header);
    // Cells start as blanks, so the parts of the picture that a short image never reaches print as
    // spaces.
    std::vector<platform::ScreenCell> cells(static_cast<std::size_t>(header.width * header.height),
                                            {' ', 0x07});
    const runtime::ImageWalk walk = runtime::WalkImage(
        bytes.data() + start, static_cast<int>(std::max<long>(0, limit - start)), header.width,
        header.height, [&](int row, int column, platform::ScreenCell cell) {
            cells[static_cast<std::size_t>(row * header.width + column)] = cell;
        });
    out += Format("image: offsets %d to %d, %d of %d rows complete, %s\n", start,
                  start + walk.bytesUsed, walk.rowsCompleted, header.height,
                  walk.endRun ? "with its end run" : "no end run");
    for (int r = 0; r < header.height; ++r) {
        out += Format("  %2d |", r + 1);
        for (int c = 0; c < header.width; ++c)
            out += PictureGlyph(cells[static_cast<std::size_t>(r * header.width + c)].character);
        out += "|\n";
    }
    out += "runs:\n";
    // A run is an attribute byte, a count byte and then its characters. The loop stays within the
    // bytes WalkImage consumed, so nothing behind the image is listed as a run.
    for (int p = 0; p + 2 <= walk.bytesUsed;) {
        const std::uint8_t* run = bytes.data() + start + p;
        if (run[1] == 0) {
            out += Format("  @%-5d end\n", start + p);
            break;
        }
        // A zero as third byte makes the run blank, and that one byte stands for all its cells.
        // The bound is tested first because the used bytes may end right after the count.
        const bool blank = p + 2 < walk.bytesUsed && run[2] == 0;
        out += Format("  @%-5d attribute %02Xh (%s) %3d %s\n", start + p, run[0],
                      DescribeColour(run[0]).c_str(), run[1], blank ? "blank" : "literal");
        // The bytes 07 05 00 are five blank cells and advance by 3; 07 02 41 42 are two characters
        // and advance by 4.
        p += 2 + (blank ? 1 : run[1]);
    }
}

}  // namespace

std::string ShowForm(const std::vector<std::uint8_t>& bytes, bool colour) {
    const runtime::FormCheck check =
        runtime::CheckForm(bytes.data(), static_cast<long>(bytes.size()), false);
    // Must come before DecodeFormHeader, which gets a bare pointer and cannot tell that the bytes
    // are too few.
    if (RuntimeRefuses(check.fault)) {
        throw FormError({}, std::string("\"USE\" refuses this form (INCORRECT FILE TYPE): ") +
                                runtime::DescribeFormFault(check.fault));
    }
    const runtime::FormHeader header = runtime::DecodeFormHeader(bytes.data());
    platform::CellGrid screen;
    const runtime::FormPlacement placement = runtime::PlaceForm(header, screen.columns(), 0, 0);
    const int start = runtime::HeaderLength(header.type);
    runtime::DrawImage(bytes.data() + start, static_cast<int>(ImageLimit(bytes, header) - start),
                       header.width, placement.height, screen.cells(), screen.columns(),
                       screen.cellCount(), placement.firstCell);
    if (!colour) return platform::ScreenText(screen);

    std::string out;
    for (int row = 0; row < platform::kScreenRows; ++row) {
        // No attribute equals -1, so the first cell of a row always sends its colours. That is
        // needed because the row before ended with a reset; after it, a sequence is sent only
        // where the attribute changes.
        int attribute = -1;
        for (int column = 0; column < screen.columns(); ++column) {
            const platform::ScreenCell cell = screen.at(row, column);
            if (cell.attribute != attribute) out += AnsiAttribute(cell.attribute);
            attribute = cell.attribute;
            platform::AppendUtf8(out, platform::Cp437ToUnicode(cell.character));
        }
        // The reset comes before the line break so that the last background colour does not spill
        // into the rest of the terminal line.
        out += "\x1b[0m\n";
    }
    return out;
}

std::string DumpForm(const std::vector<std::uint8_t>& bytes, std::string_view name) {
    std::string out = std::string(name) + Format(": %ld bytes", static_cast<long>(bytes.size()));
    // The header is decoded only after this test, since DecodeFormHeader is not told the length.
    if (bytes.size() < 17) return out + ", too short for a form header\n";
    const runtime::FormHeader header = runtime::DecodeFormHeader(bytes.data());
    out += Format(", a type %u form\n", header.type);
    // Without a header length there is no offset at which the image starts, so the dump ends here.
    if (runtime::HeaderLength(header.type) == 0)
        return out + "check: " + runtime::DescribeFormFault(runtime::FormFault::BadType) + "\n";
    // The position counts bytes at two per cell. On 80 columns, position 330 is cell 165, which
    // prints as row 3, column 6.
    const int cell = header.position / 2;
    out += Format("header: position %u (row %d, column %d), %u cells wide, %u rows high",
                  header.position, cell / kColumns + 1, cell % kColumns + 1, header.width,
                  header.height);
    if (header.type == 3)
        out += Format(", image extent %u, entries at offset %d", header.imageExtent,
                      runtime::EntriesOffset(header.imageExtent));
    out += "\n";
    DumpImage(out, bytes, header);
    if (header.type == 3) {
        const std::uint8_t* entries = nullptr;
        const int count =
            runtime::FormEntries(bytes.data(), static_cast<long>(bytes.size()), &entries);
        const long base = runtime::EntriesOffset(header.imageExtent);
        out += Format("entries: %d\n", count);
        for (int i = 0; i < count; ++i) {
            const runtime::EntryView entry = runtime::EntryAt(entries, i);
            out += Format("  #%-3d @%-5ld %-9s ", i + 1, base + i * runtime::kVariableEntryLength,
                          EntryKindName(entry.kind()).c_str()) +
                   DescribeEntry(entry.data()) + "\n";
        }
        // This is the offset just behind the last entry, or that of the first entry slot when the
        // count is 0. If it lies inside the file the entries were closed by an end mark, otherwise
        // the file simply ran out.
        const long end = base + static_cast<long>(count) * runtime::kVariableEntryLength;
        out += end < static_cast<long>(bytes.size())
                   ? Format("  end mark at offset %ld\n", end)
                   : std::string("  the file ends after the last entry\n");
    }
    const runtime::FormCheck check =
        runtime::CheckForm(bytes.data(), static_cast<long>(bytes.size()), false);
    out += check.ok() ? std::string("check: the runtime reads this form as it is\n")
                      : Format("check: %s (at offset %ld)\n",
                               runtime::DescribeFormFault(check.fault), check.offset);
    return out;
}

// Applies the same test as ShowForm, so a form that gets nullptr here is not refused there.
const char* FormRefusal(const std::vector<std::uint8_t>& bytes) {
    const runtime::FormCheck check =
        runtime::CheckForm(bytes.data(), static_cast<long>(bytes.size()), false);
    return RuntimeRefuses(check.fault) ? runtime::DescribeFormFault(check.fault) : nullptr;
}

std::string DumpLibrary(const std::vector<std::uint8_t>& bytes, std::string_view name) {
    // Only the part of the file that can hold the directory is searched; a shorter file lowers the
    // limit to its own size.
    const int size =
        static_cast<int>(std::min<std::size_t>(bytes.size(), runtime::kDirectoryReadLength));
    std::string out = std::string(name) + Format(": %ld bytes", static_cast<long>(bytes.size()));
    if (!runtime::BeginsAsLibrary(bytes.data(), size))
        return out + ", not a form library (no \".BIB\")\n";
    out += ", a form library\n";
    int i = 0;
    for (; const std::uint8_t* entry = runtime::DirectoryEntry(bytes.data(), size, i); ++i) {
        // The directory stores positions in units of kMemberAlignment, so they are multiplied to
        // get byte offsets.
        const long offset =
            static_cast<long>(runtime::DirectoryEntryPosition(entry)) * runtime::kMemberAlignment;
        const std::string member(runtime::DirectoryEntryName(entry));
        std::string kind = "past the end of the library";
        // The first byte of a member is its form type, and it is read only when the offset lies
        // inside the file.
        if (offset > 0 && offset < static_cast<long>(bytes.size()))
            kind = Format("type %u form", bytes[static_cast<std::size_t>(offset)]);
        out += Format("  %-12s position %5u (offset %7ld) %s\n", member.c_str(),
                      runtime::DirectoryEntryPosition(entry), offset, kind.c_str());
    }
    // The loop left i at the number of members. If slot i still fits in the bytes read, the loop
    // stopped at an entry that ends the directory; if not, it stopped because the bytes ran out.
    const bool ended = runtime::kDirectoryStart + (i + 1) * runtime::kDirectoryEntryLength <= size;
    out += Format("%d members%s\n", i, ended ? "" : "; the directory has no end entry");
    return out;
}

bool FindLibraryMember(const std::vector<std::uint8_t>& library, std::string_view member,
                       std::vector<std::uint8_t>& out) {
    const int size =
        static_cast<int>(std::min<std::size_t>(library.size(), runtime::kDirectoryReadLength));
    if (!runtime::BeginsAsLibrary(library.data(), size)) return false;
    const long offset = static_cast<long>(runtime::FindMember(library.data(), size, member)) *
                        runtime::kMemberAlignment;
    // Offset 0 is the start of the library itself and so can stand for "not found"; out is left
    // untouched.
    if (offset == 0) return false;
    // An offset behind the end is pulled back to it, which keeps the iterator valid. The member is
    // then found but out is empty.
    out.assign(library.begin() + std::min<long>(offset, static_cast<long>(library.size())),
               library.end());
    return true;
}

}  // namespace wrench::formc
