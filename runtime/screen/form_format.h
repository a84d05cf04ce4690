// SPDX-License-Identifier: Apache-2.0
// The byte layout of form files (".AID") and form libraries (".LBR"), read
// and written in this one place: the runtime's loader and the form compiler
// both use it, so that compiling and loading cannot drift apart. Nothing here
// touches a device or a file; every function works on bytes in memory and
// allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "runtime/command/arguments.h"

namespace wrench::runtime {

// ---- Form files ------------------------------------------------------------

// The loader reads the first 30 bytes, then the rest: up to 4000 more for
// types 1 and 2, up to the entries for type 3.
inline constexpr int kFormHeadLength = 30;
inline constexpr int kFormRestLimit = 4000;
inline constexpr int kFormReadLimit = kFormHeadLength + kFormRestLimit;
inline constexpr int kMinImageExtent = 18;
inline constexpr int kMaxImageExtent = 4013;

inline constexpr int kVariableEntryLength = 18;
// A load reads at most this much of entries: 224 of them and the end mark.
inline constexpr int kEntriesReadLimit = 4047;
inline constexpr int kMaxEntriesPerForm = 224;
inline constexpr int kMaxFieldLength = 80;
inline constexpr int kMaxHelpLength = 79;
inline constexpr int kEntryTextLength = 17;  // bytes 1 to 17 of a text entry
inline constexpr int kPairsPerPositionsEntry = 8;
inline constexpr int kMaxOccurrences = 255;

inline constexpr std::uint8_t kArrayMark = 0xFF;
// In a literal run this byte stands for character 0, the menu item marker.
inline constexpr std::uint8_t kMarkerByte = 0x0A;
// A real limit text ends with the end-of-command mark.
inline constexpr std::uint8_t kLimitTextEnd = 0x01;
// Wildcards of an allowed-character list.
inline constexpr std::uint8_t kAnyLetter = 0x8E;
inline constexpr std::uint8_t kAnyDigit = 0xA5;

enum class EntryKind : std::uint8_t {
    Field = 1,
    NumberFormat = 2,
    AllowedChars = 3,
    Positions = 4,
    HelpText = 5,
    RealMaximum = 6,
    RealMinimum = 7,
};

// A kind byte of 0 or above 7 ends a table.
constexpr bool IsEntryKind(std::uint8_t kind) {
    return kind >= 1 && kind <= 7;
}

namespace field_flag {
inline constexpr std::uint8_t kAutoExit = 0x02;
inline constexpr std::uint8_t kRequired = 0x04;
inline constexpr std::uint8_t kUpperCase = 0x08;
inline constexpr std::uint8_t kHidden = 0x10;
inline constexpr std::uint8_t kProtected = 0x20;
inline constexpr std::uint8_t kEnabled = 0x40;  // set by the loader
}  // namespace field_flag

struct FormHeader {
    std::uint8_t type = 3;
    // Byte offset of the top-left cell in adapter memory: 2 x cell index.
    std::uint16_t position = 0;
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    // Type 3 only: the entries begin at EntriesOffset(imageExtent).
    std::uint16_t imageExtent = 0;
};

// 5, 11 or 17 for the three types; 0 for any other type byte.
int HeaderLength(std::uint8_t type);
// Reads the header from the first bytes of a form (at least 17 of them).
FormHeader DecodeFormHeader(const std::uint8_t* bytes);
// Writes HeaderLength(header.type) bytes, 0 in every offset that is not read.
void EncodeFormHeader(const FormHeader& header, std::uint8_t* out);
// The first multiple of 18 above the image extent.
constexpr int EntriesOffset(int imageExtent) {
    return kVariableEntryLength * (imageExtent / kVariableEntryLength + 1);
}
constexpr bool ImageExtentAccepted(int extent) {
    return extent >= kMinImageExtent && extent <= kMaxImageExtent;
}

// What a walk over a run-length image found.
struct ImageWalk {
    int bytesUsed = 0;        // up to the end of the last run drawn (and its end run)
    int rowsCompleted = 0;    // form rows whose cells were all given
    bool endRun = false;      // a run of count 0 was met (or followed the last row)
    int crossingOffset = -1;  // where the first run that went on past its form row begins
};

// Walks the runs of an image of width x height cells in form order. sink is
// called as sink(row, column, cell) with row and column counted from 0 in the
// form. The image ends when height rows are complete, at a run of count 0, or
// where the bytes end; a run that passes the end of its row goes on in the
// next row.
template <typename Sink>
ImageWalk WalkImage(const std::uint8_t* image, int size, int width, int height, Sink&& sink) {
    ImageWalk walk;
    if (width <= 0 || height <= 0) return walk;
    int row = 0;
    int column = 0;
    int p = 0;
    while (row < height && p + 2 <= size) {
        const std::uint8_t attribute = image[p];
        const int count = image[p + 1];
        if (count == 0) {
            walk.endRun = true;
            p += 2;
            break;
        }
        if (p + 2 >= size) break;  // nothing says which kind of run this is
        const bool blank = image[p + 2] == 0;
        p += 2;
        const int available = blank ? count : (count < size - p ? count : size - p);
        if (column + count > width && walk.crossingOffset < 0) walk.crossingOffset = p - 2;
        for (int i = 0; i < available && row < height; ++i) {
            std::uint8_t character = blank ? std::uint8_t{' '} : image[p + i];
            if (character == kMarkerByte) character = 0;
            sink(row, column, platform::ScreenCell{character, attribute});
            if (++column == width) {
                column = 0;
                ++row;
            }
        }
        p += blank ? 1 : available;
    }
    if (row == height && !walk.endRun && p + 2 <= size && image[p + 1] == 0) {
        walk.endRun = true;
        p += 2;
    }
    walk.bytesUsed = p;
    walk.rowsCompleted = row;
    return walk;
}

// Draws an image onto a screen of columns x rows cells (cellCount of them)
// with the form's top-left cell at firstCell: form row r goes on at the same
// column r screen rows lower; cells beyond the screen are not written.
ImageWalk DrawImage(const std::uint8_t* image, int size, int width, int height,
                    platform::ScreenCell* screen, int columns, int cellCount, long firstCell);

struct ImageEncoding {
    int length = 0;        // bytes written, end run included
    int badCell = -1;      // a cell whose character no image can hold (0Ah), or -1
    bool tooLong = false;  // capacity ran out
};

// The runs of width x height cells given row by row, then the end run. Cells
// of one attribute form runs; longer stretches of blanks become blank runs
// where that is shorter; character 0 is written as 0Ah.
ImageEncoding EncodeImage(const platform::ScreenCell* cells, int width, int height,
                          std::uint8_t* out, int capacity);

// ---- Variable entries ------------------------------------------------------

// Where each value stands in an 18-byte entry; byte 0 is the kind in all of them.
namespace entry_byte {
enum : int {
    kKind = 0,
    // Kind 1: a field.
    kName = 1,  // kFieldNameLength bytes, blank-padded
    kFlags = 11,
    kType = 12,
    kJustification = 13,
    kLength = 14,
    kRow = 16,     // kArrayMark for an array field
    kColumn = 17,  // an array field's number of occurrences
    // Kind 2: a number format; its two limits are words.
    kSignStyle = 1,
    kSeparator = 2,
    kIntegerDigits = 3,
    kDecimals = 4,
    kMaximumApplies = 5,
    kMaximum = 7,
    kMinimumApplies = 9,
    kMinimum = 11,
    // Kind 4: pair k (0 to 7) at kPairs + 2k, its row and then its column.
    kPairs = 1,
    // Kinds 3, 5, 6 and 7: kEntryTextLength bytes of text.
    kText = 1,
};
}  // namespace entry_byte

// A number format's limit applies when its byte holds this.
inline constexpr std::uint8_t kLimitApplies = 0xFF;

struct PositionPair {
    std::uint8_t row = 0;
    std::uint8_t column = 0;
    friend bool operator==(const PositionPair&, const PositionPair&) = default;
};

// One entry in place, its values by name: EntryView reads, EntryRef reads
// and changes. Nothing is copied; every access is one byte of the entry.
template <typename Byte>
class BasicEntryView {
  public:
    constexpr explicit BasicEntryView(Byte* bytes) : bytes_(bytes) {}

    constexpr Byte* data() const { return bytes_; }
    constexpr std::uint8_t kind() const { return bytes_[entry_byte::kKind]; }
    constexpr bool is(EntryKind k) const { return kind() == static_cast<std::uint8_t>(k); }

    // Kind 1.
    std::string_view name() const {
        return {reinterpret_cast<const char*>(bytes_ + entry_byte::kName), kFieldNameLength};
    }
    constexpr std::uint8_t flags() const { return bytes_[entry_byte::kFlags]; }
    constexpr bool hasFlag(std::uint8_t flag) const { return (flags() & flag) != 0; }
    constexpr std::uint8_t type() const { return bytes_[entry_byte::kType]; }
    constexpr std::uint8_t justification() const { return bytes_[entry_byte::kJustification]; }
    constexpr std::uint8_t length() const { return bytes_[entry_byte::kLength]; }
    constexpr std::uint8_t row() const { return bytes_[entry_byte::kRow]; }
    constexpr std::uint8_t column() const { return bytes_[entry_byte::kColumn]; }
    constexpr bool isArray() const { return row() == kArrayMark; }
    // An array field's occurrences; 0 for a plain field.
    constexpr int occurrences() const { return isArray() ? column() : 0; }

    // Kind 4.
    constexpr PositionPair position(int k) const {
        return {bytes_[entry_byte::kPairs + 2 * k], bytes_[entry_byte::kPairs + 2 * k + 1]};
    }

    // Kinds 3, 5, 6 and 7: the first of kEntryTextLength bytes.
    constexpr Byte* text() const { return bytes_ + entry_byte::kText; }

  private:
    Byte* bytes_;
};

using EntryView = BasicEntryView<const std::uint8_t>;

class EntryRef : public BasicEntryView<std::uint8_t> {
  public:
    using BasicEntryView::BasicEntryView;
    constexpr operator EntryView() const { return EntryView(data()); }

    constexpr void setKind(EntryKind k) const {
        set(entry_byte::kKind, static_cast<std::uint8_t>(k));
    }
    constexpr void setFlags(std::uint8_t value) const { set(entry_byte::kFlags, value); }
    constexpr void setRow(std::uint8_t value) const { set(entry_byte::kRow, value); }
    constexpr void setColumn(std::uint8_t value) const { set(entry_byte::kColumn, value); }
    constexpr void setPosition(int k, PositionPair pair) const {
        set(entry_byte::kPairs + 2 * k, pair.row);
        set(entry_byte::kPairs + 2 * k + 1, pair.column);
    }

  private:
    constexpr void set(int at, std::uint8_t value) const { data()[at] = value; }
};

// Whether an entry begins here: a table ends at a kind that is none.
constexpr bool IsEntry(const std::uint8_t* bytes) {
    return IsEntryKind(EntryView(bytes).kind());
}

// Entry n of entries that stand one after another.
constexpr EntryView EntryAt(const std::uint8_t* entries, int n) {
    return EntryView(entries + n * kVariableEntryLength);
}
constexpr EntryRef EntryAt(std::uint8_t* entries, int n) {
    return EntryRef(entries + n * kVariableEntryLength);
}

// Kind 1, copied out. name is blank-padded; for an array field row is
// kArrayMark and column the number of occurrences.
struct FieldEntry {
    char name[kFieldNameLength] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::uint8_t flags = 0;
    std::uint8_t type = 'A';
    std::uint8_t justification = 'L';
    std::uint8_t length = 1;
    std::uint8_t row = 1;
    std::uint8_t column = 1;

    bool isArray() const { return row == kArrayMark; }
    std::string_view nameView() const { return {name, kFieldNameLength}; }
};

FieldEntry DecodeFieldEntry(const std::uint8_t* entry);
void EncodeFieldEntry(const FieldEntry& field, std::uint8_t* out);

// Kind-4 entries an array of this many occurrences needs.
constexpr int PositionsEntriesFor(int occurrences) {
    return (occurrences + kPairsPerPositionsEntry - 1) / kPairsPerPositionsEntry;
}

// Kind 2 as stored; the real limits are texts in kinds 6 and 7.
struct NumberFormatEntry {
    std::uint8_t signStyle = 0;
    std::uint8_t separator = 0;  // 0: none
    std::uint8_t integerDigits = 0;
    std::uint8_t decimals = 0;
    bool maximumApplies = false;
    std::int16_t maximum = 0;
    bool minimumApplies = false;
    std::int16_t minimum = 0;
};

NumberFormatEntry DecodeNumberFormatEntry(const std::uint8_t* entry);
void EncodeNumberFormatEntry(const NumberFormatEntry& format, std::uint8_t* out);

// Kinds 3, 6 and 7: bytes 1 to 17 hold a text ended by terminator (0 for an
// allowed list, 01h for a limit); the rest is 0. length is at most 16.
void EncodeTextEntry(EntryKind kind, std::string_view text, std::uint8_t terminator,
                     std::uint8_t* out);
// The text of such an entry up to its terminator (all 17 bytes if none).
std::string_view DecodeTextEntry(const std::uint8_t* entry, std::uint8_t terminator);

// Kind 5 entries needed for a help text of this length (its 0 byte in the last).
constexpr int HelpEntriesFor(int length) {
    return length / kEntryTextLength + 1;
}
// Writes HelpEntriesFor(text.size()) entries; bytes after the 0 are blanks, so
// that the help text "*" is stored as 2Ah, 00h, 20h.
void EncodeHelpText(std::string_view text, std::uint8_t* out);

struct HelpText {
    char text[kMaxHelpLength + kEntryTextLength] = {};
    int length = 0;
    int entries = 0;     // kind 5 entries read
    bool ended = false;  // its 0 byte was found
};
// Reads the help text from consecutive kind 5 entries (at most available).
HelpText DecodeHelpText(const std::uint8_t* entries, int available);
// Bytes 0-3 of the one entry that marks its field instead of being shown.
bool IsStarHelp(const std::uint8_t* entry);

// ---- Form libraries --------------------------------------------------------

inline constexpr char kLibraryMagic[4] = {'.', 'B', 'I', 'B'};
inline constexpr int kDirectoryStart = 6;
inline constexpr int kDirectoryEntryLength = 14;
inline constexpr int kDirectoryReadLength = 2806;
inline constexpr int kMaxLibraryMembers =
    (kDirectoryReadLength - kDirectoryStart) / kDirectoryEntryLength - 1;
inline constexpr int kMemberNameLength = 12;
inline constexpr int kMemberAlignment = 16;
inline constexpr long kMaxLibrarySize = 65535L * kMemberAlignment;

bool BeginsAsLibrary(const std::uint8_t* bytes, int size);

// The characters after the last "\", ":" or "/" of a requested name.
std::string_view MemberBaseName(std::string_view requested);

// The member position (offset / 16) of the requested name in a directory held
// in the first size bytes of a library, or 0 when it is not a member. The walk
// ends at an entry whose first byte is 0 or where the bytes end; names are
// compared on the base name and its 0, at most 12 characters.
std::uint16_t FindMember(const std::uint8_t* library, int size, std::string_view requested);

// Entry i of a directory (i from 0), or nullptr beyond size or at the end entry.
const std::uint8_t* DirectoryEntry(const std::uint8_t* library, int size, int i);
std::string_view DirectoryEntryName(const std::uint8_t* entry);
std::uint16_t DirectoryEntryPosition(const std::uint8_t* entry);
void EncodeDirectoryEntry(std::string_view name, std::uint16_t position, std::uint8_t* out);

// ---- Checks for a form writer ---------------------------------------------

// What the runtime would refuse or misread in a form, the first that is met.
enum class FormFault : std::uint8_t {
    None,
    TooShort,             // 30 bytes or fewer, or a type 3 with nothing behind its image
    BadType,              // type byte 0 or above 3
    ExtentOutOfRange,     // type 3 image extent outside 18..4013
    ImageIncomplete,      // the runs do not fill the rectangle
    RunCrossesRow,        // a run goes on past the end of its form row
    ImageTooLong,         // type 1/2 image reaches offset 4030; type 3 reaches its entries
    EntryCut,             // the bytes end in the middle of an entry
    EndMarkMissing,       // a library member's entries are not followed by the end mark
    TooManyEntries,       // more than 224 entries
    EntryOutOfPlace,      // the entries of a field are not in their order
    FieldLength,          // a field of 0 or more than 80 cells
    FieldPosition,        // a row outside 1..25 or a column outside 1..80
    FieldPastScreen,      // a field runs past the last cell of the screen
    Occurrences,          // an array of 0 occurrences, or without its position entries
    NumberFormatMissing,  // an "I" or "R" field without its number format
    AllowedListMissing,   // a "C" field without its allowed-character list
    HelpTooLong,          // more than 79 characters, or its 0 byte not in the last entry
    DuplicateName,        // a name the runtime would never find: an earlier field has it
};

struct FormCheck {
    FormFault fault = FormFault::None;
    long offset = 0;  // where in the form it was found
    bool ok() const { return fault == FormFault::None; }
};

const char* DescribeFormFault(FormFault fault);

// Checks the bytes of one form file. inLibrary: more members may follow, so a
// type 3 form needs the end mark behind its entries.
FormCheck CheckForm(const std::uint8_t* bytes, long size, bool inLibrary);

// The bytes the loader would take as the form's entries: from the entries
// offset up to (not including) the end mark, whole entries only. Returns the
// entry count; 0 for types 1 and 2.
int FormEntries(const std::uint8_t* bytes, long size, const std::uint8_t** entries);

}  // namespace wrench::runtime
