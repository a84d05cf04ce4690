// SPDX-License-Identifier: Apache-2.0
#include "runtime/screen/form_format.h"

#include <algorithm>
#include <cstring>

#include "runtime/screen/words.h"

namespace wrench::runtime {

namespace {

// Translates forms and form libraries between their stored bytes and values in memory, and checks
// a finished form for what a load would refuse or misread. EncodeImage writes the runs that
// WalkImage reads back, and each entry encoder has a decoder that uses the same offsets. CheckForm
// goes from header to image to entries and stops at the first fault, because each stage relies on
// sizes the one before has proved. No state outlives a call; callers own all buffers, and returned
// views and entry pointers point into them. A run's count is one byte, hence 255.
constexpr int kMaxRunCount = 255;

// Where each header type keeps position, width and height.
struct HeaderLayout {
    // Position is a word at positionAt, width the byte at positionAt + 2 and height the byte at
    // positionAt + 3; length is where the image begins.
    std::uint8_t type;
    int length;
    int positionAt;
};

// Type 2 keeps its four bytes at 7 to 10, so its image begins at 11. Type 3 keeps them at 1 to 4
// like type 1, but has the image extent at 5 and its image only at 17.
constexpr HeaderLayout kHeaderLayouts[] = {{1, 5, 1}, {2, 11, 7}, {3, 17, 1}};

// An unknown type gives nullptr, which the three callers treat differently: HeaderLength answers
// 0, decoding falls back to offset 1, encoding writes nothing.
const HeaderLayout* LayoutFor(std::uint8_t type) {
    for (const HeaderLayout& layout : kHeaderLayouts) {
        if (layout.type == type) return &layout;
    }
    return nullptr;
}

// Collects runs into a bounded buffer; a full buffer sets tooLong and keeps
// counting nothing more.
class RunWriter {
  public:
    RunWriter(std::uint8_t* out, int capacity) : out_(out), capacity_(capacity) {}

    // Writes nothing for a count of 0, so callers need not test for an empty stretch. A count of
    // 300 becomes two runs, 255 and 45 cells, each with its own attribute and count bytes. Once
    // the buffer is full, later cells are not examined for badCell either.
    void literal(std::uint8_t attribute, const platform::ScreenCell* cells, int count,
                 int firstIndex, int& badCell) {
        while (count > 0) {
            const int n = std::min(count, kMaxRunCount);
            if (!room(2 + n)) return;
            out_[length_++] = attribute;
            out_[length_++] = static_cast<std::uint8_t>(n);
            for (int i = 0; i < n; ++i) {
                std::uint8_t c = cells[i].character;
                // A real 0Ah cell would come back from WalkImage as character 0, so it cannot be
                // stored. Only the first such cell is kept, as an index over the whole image, row
                // by row.
                if (c == kMarkerByte && badCell < 0) badCell = firstIndex + i;
                // Character 0 must not go out as it is: a 0 in the third byte of a run is what
                // makes WalkImage read a blank run.
                out_[length_++] = c == 0 ? kMarkerByte : c;
            }
            cells += n;
            firstIndex += n;
            count -= n;
        }
    }

    // A blank run takes 3 bytes however many cells it covers; the closing 0 stands where a literal
    // run has its first character.
    void blank(std::uint8_t attribute, int count) {
        while (count > 0) {
            const int n = std::min(count, kMaxRunCount);
            if (!room(3)) return;
            out_[length_++] = attribute;
            out_[length_++] = static_cast<std::uint8_t>(n);
            out_[length_++] = 0;
            count -= n;
        }
    }

    // The reader looks at the second byte, the count; a count of 0 ends the image.
    void end() {
        if (!room(2)) return;
        out_[length_++] = 0;
        out_[length_++] = 0;
    }

    int length() const { return length_; }
    bool tooLong() const { return tooLong_; }

  private:
    // Called with the size of a whole run before any of it is written, so the buffer does not end
    // in half a run. tooLong_ stays set: a shorter run that would still fit is refused too, which
    // keeps a gap out of the middle of the image.
    bool room(int n) {
        if (length_ + n > capacity_) tooLong_ = true;
        return !tooLong_;
    }

    std::uint8_t* out_;
    int capacity_;
    int length_ = 0;
    bool tooLong_ = false;
};

// A stretch of blanks inside cells of one attribute pays for a run of its own
// (3 bytes, and 2 for the literal run behind it) only when it is long enough.
bool BlankStretchGetsItsOwnRun(int length, bool wholeStretch, bool atEdge) {
    return wholeStretch || (atEdge && length >= 4) || length >= 6;
}

// Expects start < end and one attribute throughout. literalStart marks the first cell not yet
// written; blanks too few for their own run simply stay in the pending literal. With "AB", 6
// blanks and "C", the runs are literal 2, blank 6, literal 1: 4 + 3 + 3 = 10 bytes instead of 11.
void EncodeStretch(RunWriter& writer, const platform::ScreenCell* cells, int start, int end,
                   int rowBase, int& badCell) {
    const std::uint8_t attribute = cells[start].attribute;
    int literalStart = start;
    int i = start;
    while (i < end) {
        if (cells[i].character != ' ') {
            ++i;
            continue;
        }
        int j = i;
        while (j < end && cells[j].character == ' ') ++j;
        if (BlankStretchGetsItsOwnRun(j - i, i == start && j == end, i == start || j == end)) {
            // The pending cells must go out before the blanks, since runs carry no position and
            // are drawn in the order they stand.
            writer.literal(attribute, cells + literalStart, i - literalStart,
                           rowBase + literalStart, badCell);
            writer.blank(attribute, j - i);
            literalStart = j;
        }
        i = j;
    }
    writer.literal(attribute, cells + literalStart, end - literalStart, rowBase + literalStart,
                   badCell);
}

bool PositionOnScreen(PositionPair pair) {
    return pair.row >= 1 && pair.row <= platform::kScreenRows && pair.column >= 1 &&
           pair.column <= platform::kMaxColumns;
}

// Compares the index just past the field's last cell, so ending exactly on the last cell is
// accepted. A field may go on into the next row: row 1, column 80, length 2 ends at 79 + 2 = 81
// and is no fault. Call it only after PositionOnScreen has accepted the pair.
bool FitsOnScreen(PositionPair pair, int length) {
    return (pair.row - 1) * platform::kMaxColumns + (pair.column - 1) + length <=
           platform::kMaxCells;
}

}  // namespace

// The 0 for an unknown type doubles as the validity test in CheckForm.
int HeaderLength(std::uint8_t type) {
    const HeaderLayout* layout = LayoutFor(type);
    return layout == nullptr ? 0 : layout->length;
}

// Does not reject an unknown type: it reads as if position stood at 1 and leaves the judgement to
// the caller, who can test HeaderLength. imageExtent stays 0 for types other than 3.
FormHeader DecodeFormHeader(const std::uint8_t* bytes) {
    FormHeader header;
    header.type = bytes[0];
    const HeaderLayout* layout = LayoutFor(header.type);
    const int at = layout == nullptr ? 1 : layout->positionAt;
    header.position = ReadWord(bytes + at);
    header.width = bytes[at + 2];
    header.height = bytes[at + 3];
    if (header.type == 3) header.imageExtent = ReadWord(bytes + 5);
    return header;
}

// For an unknown type out is left untouched, so the caller must not take it as filled.
void EncodeFormHeader(const FormHeader& header, std::uint8_t* out) {
    const HeaderLayout* layout = LayoutFor(header.type);
    if (layout == nullptr) return;
    std::memset(out, 0, static_cast<std::size_t>(layout->length));
    out[0] = header.type;
    WriteWord(out + layout->positionAt, header.position);
    out[layout->positionAt + 2] = header.width;
    out[layout->positionAt + 3] = header.height;
    if (header.type == 3) WriteWord(out + 5, header.imageExtent);
}

// Walks the whole image even when parts fall off the screen, so the returned counts do not depend
// on placement. With 80 columns and firstCell 100, form row 2, column 3 lands on 100 + 160 + 3 =
// 263. Only the two ends of the screen are tested: a form reaching past the right margin continues
// in the next screen row.
ImageWalk DrawImage(const std::uint8_t* image, int size, int width, int height,
                    platform::ScreenCell* screen, int columns, int cellCount, long firstCell) {
    return WalkImage(image, size, width, height,
                     [&](int row, int column, platform::ScreenCell cell) {
                         const long index = firstCell + static_cast<long>(row) * columns + column;
                         if (index >= 0 && index < cellCount) screen[index] = cell;
                     });
}

// Encodes row by row and splits where the attribute changes, so no run crosses a row end, which
// CheckForm would report. When tooLong is set, length covers just the runs that fitted and the end
// run is absent; the output is then not a usable image.
ImageEncoding EncodeImage(const platform::ScreenCell* cells, int width, int height,
                          std::uint8_t* out, int capacity) {
    ImageEncoding result;
    RunWriter writer(out, capacity);
    for (int row = 0; row < height; ++row) {
        const platform::ScreenCell* line = cells + row * width;
        int start = 0;
        while (start < width) {
            int end = start + 1;
            while (end < width && line[end].attribute == line[start].attribute) ++end;
            EncodeStretch(writer, line, start, end, row * width, result.badCell);
            start = end;
        }
    }
    writer.end();
    result.length = writer.length();
    result.tooLong = writer.tooLong();
    return result;
}

FieldEntry DecodeFieldEntry(const std::uint8_t* entry) {
    const EntryView view(entry);
    FieldEntry field;
    std::memcpy(field.name, view.name().data(), kFieldNameLength);
    field.flags = view.flags();
    field.type = view.type();
    field.justification = view.justification();
    field.length = view.length();
    field.row = view.row();
    field.column = view.column();
    return field;
}

// The name is copied at its full fixed length and must already be blank-padded. Clearing the entry
// first leaves the unassigned byte 15 at 0.
void EncodeFieldEntry(const FieldEntry& field, std::uint8_t* out) {
    std::memset(out, 0, kVariableEntryLength);
    out[entry_byte::kKind] = static_cast<std::uint8_t>(EntryKind::Field);
    std::memcpy(out + entry_byte::kName, field.name, kFieldNameLength);
    out[entry_byte::kFlags] = field.flags;
    out[entry_byte::kType] = field.type;
    out[entry_byte::kJustification] = field.justification;
    out[entry_byte::kLength] = field.length;
    out[entry_byte::kRow] = field.row;
    out[entry_byte::kColumn] = field.column;
}

NumberFormatEntry DecodeNumberFormatEntry(const std::uint8_t* entry) {
    NumberFormatEntry format;
    format.signStyle = entry[entry_byte::kSignStyle];
    format.separator = entry[entry_byte::kSeparator];
    format.integerDigits = entry[entry_byte::kIntegerDigits];
    format.decimals = entry[entry_byte::kDecimals];
    // Just the one mark value switches a limit on; with any other byte the limit is off, though
    // its word is still decoded. The cast restores the sign, so a stored FFFFh is -1.
    format.maximumApplies = entry[entry_byte::kMaximumApplies] == kLimitApplies;
    format.maximum = static_cast<std::int16_t>(ReadWord(entry + entry_byte::kMaximum));
    format.minimumApplies = entry[entry_byte::kMinimumApplies] == kLimitApplies;
    format.minimum = static_cast<std::int16_t>(ReadWord(entry + entry_byte::kMinimum));
    return format;
}

void EncodeNumberFormatEntry(const NumberFormatEntry& format, std::uint8_t* out) {
    std::memset(out, 0, kVariableEntryLength);
    out[entry_byte::kKind] = static_cast<std::uint8_t>(EntryKind::NumberFormat);
    out[entry_byte::kSignStyle] = format.signStyle;
    out[entry_byte::kSeparator] = format.separator;
    out[entry_byte::kIntegerDigits] = format.integerDigits;
    out[entry_byte::kDecimals] = format.decimals;
    out[entry_byte::kMaximumApplies] = format.maximumApplies ? kLimitApplies : 0;
    WriteWord(out + entry_byte::kMaximum, static_cast<std::uint16_t>(format.maximum));
    out[entry_byte::kMinimumApplies] = format.minimumApplies ? kLimitApplies : 0;
    WriteWord(out + entry_byte::kMinimum, static_cast<std::uint16_t>(format.minimum));
}

void EncodeTextEntry(EntryKind kind, std::string_view text, std::uint8_t terminator,
                     std::uint8_t* out) {
    std::memset(out, 0, kVariableEntryLength);
    const EntryRef entry(out);
    entry.setKind(kind);
    // One byte is held back for the terminator: a text of 16 bytes puts it in the entry's last
    // byte, and anything longer is cut to 16.
    const std::size_t n = std::min<std::size_t>(text.size(), kEntryTextLength - 1);
    std::memcpy(entry.text(), text.data(), n);
    entry.text()[n] = terminator;
}

// The view points into the entry and is valid only as long as those bytes are; it has no closing 0
// of its own to rely on.
std::string_view DecodeTextEntry(const std::uint8_t* entry, std::uint8_t terminator) {
    const std::uint8_t* text = EntryView(entry).text();
    int n = 0;
    while (n < kEntryTextLength && text[n] != terminator) ++n;
    return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(n)};
}

// The caller provides 18 bytes for each entry. Text runs on from entry to entry without a break,
// and the 0 always gets a place: 16 characters fit one entry, while 17 fill it and need a second
// that begins with the 0.
void EncodeHelpText(std::string_view text, std::uint8_t* out) {
    const int entries = HelpEntriesFor(static_cast<int>(text.size()));
    for (int e = 0; e < entries; ++e) {
        const EntryRef entry = EntryAt(out, e);
        entry.setKind(EntryKind::HelpText);
        for (int i = 0; i < kEntryTextLength; ++i) {
            const std::size_t at = static_cast<std::size_t>(e * kEntryTextLength + i);
            entry.text()[i] = at < text.size()    ? static_cast<std::uint8_t>(text[at])
                              : at == text.size() ? std::uint8_t{0}
                                                  : std::uint8_t{' '};
        }
    }
}

// Stops at the 0 byte, at an entry of another kind or after available entries; ended tells the
// first case from the others. The entry holding the 0 is counted, so a caller can step over the
// text by adding entries.
HelpText DecodeHelpText(const std::uint8_t* entries, int available) {
    HelpText help;
    while (help.entries < available && !help.ended) {
        const EntryView entry = EntryAt(entries, help.entries);
        if (!entry.is(EntryKind::HelpText)) break;
        ++help.entries;
        for (int i = 0; i < kEntryTextLength && !help.ended; ++i) {
            if (entry.text()[i] == 0) {
                help.ended = true;
            } else if (help.length < static_cast<int>(sizeof help.text)) {
                help.text[help.length++] = static_cast<char>(entry.text()[i]);
            } else {
                // Counts on without storing, so an overlong text shows its true length. length can
                // therefore exceed the size of text and must be checked before it is used to read
                // it.
                ++help.length;
            }
        }
    }
    return help;
}

// The blank in the third place is the padding EncodeHelpText writes behind the 0; an entry padded
// otherwise does not match.
bool IsStarHelp(const std::uint8_t* entry) {
    const EntryView view(entry);
    return view.is(EntryKind::HelpText) && view.text()[0] == '*' && view.text()[1] == 0 &&
           view.text()[2] == ' ';
}

bool BeginsAsLibrary(const std::uint8_t* bytes, int size) {
    return size >= 4 && std::memcmp(bytes, kLibraryMagic, 4) == 0;
}

// "A:\FORMS\MENU.AID" gives "MENU.AID". A name that ends in a separator gives an empty view, which
// FindMember does not find, since an entry beginning with 0 ends its walk.
std::string_view MemberBaseName(std::string_view requested) {
    const std::size_t cut = requested.find_last_of("\\:/");
    return cut == std::string_view::npos ? requested : requested.substr(cut + 1);
}

// Only an entry that lies wholly within size is returned. With the 2806 bytes of a full directory
// read, entry 199 ends exactly at 6 + 200 * 14 = 2806 and entry 200 is refused.
const std::uint8_t* DirectoryEntry(const std::uint8_t* library, int size, int i) {
    const long at = kDirectoryStart + static_cast<long>(i) * kDirectoryEntryLength;
    if (i < 0 || at + kDirectoryEntryLength > size) return nullptr;
    const std::uint8_t* entry = library + at;
    return entry[0] == 0 ? nullptr : entry;
}

// A 12-character name fills its place and has no 0 behind it, so the length must be bounded here;
// the position word follows directly.
std::string_view DirectoryEntryName(const std::uint8_t* entry) {
    int n = 0;
    while (n < kMemberNameLength && entry[n] != 0) ++n;
    return {reinterpret_cast<const char*>(entry), static_cast<std::size_t>(n)};
}

std::uint16_t DirectoryEntryPosition(const std::uint8_t* entry) {
    return ReadWord(entry + kMemberNameLength);
}

std::uint16_t FindMember(const std::uint8_t* library, int size, std::string_view requested) {
    // Including the 0 keeps "MENU" from matching "MENU2". From 12 characters on there is no room
    // for it, so longer names are told apart by their first 12 characters only. Comparison is byte
    // for byte, so case matters, and the first match wins.
    const std::string_view base = MemberBaseName(requested);
    // The base name and its terminating 0, at most 12 bytes.
    const std::size_t compare = std::min<std::size_t>(base.size() + 1, kMemberNameLength);
    for (int i = 0;; ++i) {
        const std::uint8_t* entry = DirectoryEntry(library, size, i);
        if (entry == nullptr) return 0;
        bool same = true;
        for (std::size_t k = 0; k < compare && same; ++k) {
            const std::uint8_t wanted = k < base.size() ? static_cast<std::uint8_t>(base[k]) : 0;
            same = entry[k] == wanted;
        }
        if (same) return DirectoryEntryPosition(entry);
    }
}

// Clearing first supplies the 0 behind a short name that FindMember compares. A longer name is cut
// to 12 bytes, and an empty one produces an entry that ends the directory.
void EncodeDirectoryEntry(std::string_view name, std::uint16_t position, std::uint8_t* out) {
    std::memset(out, 0, kDirectoryEntryLength);
    std::memcpy(out, name.data(), std::min<std::size_t>(name.size(), kMemberNameLength));
    WriteWord(out + kMemberNameLength, position);
}

const char* DescribeFormFault(FormFault fault) {
    switch (fault) {
        case FormFault::None:
            return "no fault";
        case FormFault::TooShort:
            return "the form is too short: the runtime needs more than 30 bytes, and a type 3 "
                   "form needs at least the end mark behind its image";
        case FormFault::BadType:
            return "the form type is not 1, 2 or 3";
        case FormFault::ExtentOutOfRange:
            return "the image extent lies outside 18 to 4013";
        case FormFault::ImageIncomplete:
            return "the image does not fill its rectangle";
        case FormFault::RunCrossesRow:
            return "a run of the image goes on past the end of its row";
        case FormFault::ImageTooLong:
            return "the image is too long: it reaches offset 4030, or the entries of a type 3 form";
        case FormFault::EntryCut:
            return "the form ends in the middle of a variable entry";
        case FormFault::EndMarkMissing:
            return "the entries are not followed by the end mark, which a library member needs";
        case FormFault::TooManyEntries:
            return "the form has more than 224 variable entries";
        case FormFault::EntryOutOfPlace:
            return "a variable entry stands out of its field's order";
        case FormFault::FieldLength:
            return "a field's length is not 1 to 80 cells";
        case FormFault::FieldPosition:
            return "a field's row is not 1 to 25 or its column not 1 to 80";
        case FormFault::FieldPastScreen:
            return "a field runs past the last cell of the screen";
        case FormFault::Occurrences:
            return "an array field has no occurrences or lacks its position entries";
        case FormFault::NumberFormatMissing:
            return "an integer or real field has no number format";
        case FormFault::AllowedListMissing:
            return "a listed-characters field has no allowed-character list";
        case FormFault::HelpTooLong:
            return "a help text is over 79 characters or does not end in its last entry";
        case FormFault::DuplicateName:
            return "two fields have the same name: the runtime would only find the first";
    }
    return "unknown fault";
}

// Leaves the pointer null when there is no entries area, but sets it when the area is there and
// begins with the end mark; both return 0. The image extent is taken as it stands, without the
// range test of CheckForm. An extent of 18 puts the entries at offset 36.
int FormEntries(const std::uint8_t* bytes, long size, const std::uint8_t** entries) {
    *entries = nullptr;
    if (size < kFormHeadLength || bytes[0] != 3) return 0;
    const long start = EntriesOffset(DecodeFormHeader(bytes).imageExtent);
    if (start >= size) return 0;
    const long available = std::min<long>(kEntriesReadLimit, size - start);
    *entries = bytes + start;
    int count = 0;
    // A last entry cut off by the end of the bytes is not counted. The limit of 4047 bytes holds
    // 224 entries (4032 bytes) with 15 bytes left over.
    for (long p = 0; p + kVariableEntryLength <= available; p += kVariableEntryLength) {
        if (!IsEntry(*entries + p)) break;
        ++count;
    }
    return count;
}

namespace {

// Walks the entries of a form while they are checked. at() is false past the end, so it can be
// asked at any time; current() has no such test and needs i < count.
struct EntryCursor {
    const std::uint8_t* entries;
    int count;
    long base;  // offset of the first entry in the form
    int i = 0;

    bool at(EntryKind kind) const { return i < count && EntryAt(entries, i).is(kind); }
    const std::uint8_t* current() const { return EntryAt(entries, i).data(); }
    long offset() const { return base + static_cast<long>(i) * kVariableEntryLength; }
};

FormCheck Fault(FormFault fault, long offset) {
    return {fault, offset};
}

// On success the cursor stands behind the field and its position entries, ready for
// CheckFieldExtras. Faults of a plain field are reported at the field entry, those of an array at
// the position entry concerned, which is why fieldOffset is taken before the cursor moves.
FormCheck CheckFieldPlace(const FieldEntry& field, EntryCursor& cursor) {
    const long fieldOffset = cursor.offset();
    if (field.length < 1 || field.length > kMaxFieldLength)
        return Fault(FormFault::FieldLength, fieldOffset);
    ++cursor.i;
    if (!field.isArray()) {
        const PositionPair at{field.row, field.column};
        if (!PositionOnScreen(at)) return Fault(FormFault::FieldPosition, fieldOffset);
        if (!FitsOnScreen(at, field.length)) return Fault(FormFault::FieldPastScreen, fieldOffset);
        return {};
    }
    const int occurrences = field.column;
    if (occurrences == 0) return Fault(FormFault::Occurrences, fieldOffset);
    for (int k = 0; k < occurrences; ++k) {
        // Every eighth pair begins a new entry. The cursor already stands on the first one, hence
        // no step at k = 0. With 10 occurrences it steps once, at k = 8, and the increment after
        // the loop passes the second entry.
        if (k % kPairsPerPositionsEntry == 0) {
            if (k > 0) ++cursor.i;
            if (!cursor.at(EntryKind::Positions))
                return Fault(FormFault::Occurrences, cursor.offset());
        }
        const PositionPair at = EntryView(cursor.current()).position(k % kPairsPerPositionsEntry);
        if (!PositionOnScreen(at)) return Fault(FormFault::FieldPosition, cursor.offset());
        if (!FitsOnScreen(at, field.length))
            return Fault(FormFault::FieldPastScreen, cursor.offset());
    }
    ++cursor.i;
    return {};
}

// Takes the optional entries in their one accepted order: number format with maximum then minimum,
// or an allowed list, and then help. An entry out of that order is left under the cursor, and
// CheckEntries reports it as out of place when it expects the next field.
FormCheck CheckFieldExtras(const FieldEntry& field, EntryCursor& cursor) {
    bool format = false;
    bool list = false;
    if (cursor.at(EntryKind::NumberFormat)) {
        format = true;
        ++cursor.i;
        if (cursor.at(EntryKind::RealMaximum)) ++cursor.i;
        if (cursor.at(EntryKind::RealMinimum)) ++cursor.i;
    } else if (cursor.at(EntryKind::AllowedChars)) {
        list = true;
        ++cursor.i;
    }
    if (cursor.at(EntryKind::HelpText)) {
        const long helpOffset = cursor.offset();
        const HelpText help = DecodeHelpText(cursor.current(), cursor.count - cursor.i);
        cursor.i += help.entries;
        // A kind 5 entry still following means that the 0 byte came before the last help entry.
        if (!help.ended || help.length > kMaxHelpLength || cursor.at(EntryKind::HelpText))
            return Fault(FormFault::HelpTooLong, helpOffset);
    }
    // Tested last, so the reported offset is that of the entry behind everything the field has.
    if ((field.type == 'I' || field.type == 'R') && !format)
        return Fault(FormFault::NumberFormatMissing, cursor.offset());
    if (field.type == 'C' && !list) return Fault(FormFault::AllowedListMissing, cursor.offset());
    return {};
}

// count must not exceed kMaxEntriesPerForm, which the loop in CheckForm ensures. Each pass uses up
// at least one entry, so names cannot overflow.
FormCheck CheckEntries(const std::uint8_t* entries, int count, long base) {
    char names[kMaxEntriesPerForm][kFieldNameLength];
    int named = 0;
    EntryCursor cursor{entries, count, base};
    while (cursor.i < count) {
        if (!cursor.at(EntryKind::Field)) return Fault(FormFault::EntryOutOfPlace, cursor.offset());
        const long fieldOffset = cursor.offset();
        const FieldEntry field = DecodeFieldEntry(cursor.current());
        for (int k = 0; k < named; ++k) {
            if (std::memcmp(names[k], field.name, kFieldNameLength) == 0)
                return Fault(FormFault::DuplicateName, fieldOffset);
        }
        std::memcpy(names[named++], field.name, kFieldNameLength);
        if (FormCheck check = CheckFieldPlace(field, cursor); !check.ok()) return check;
        if (FormCheck check = CheckFieldExtras(field, cursor); !check.ok()) return check;
    }
    return {};
}

// The image lies between the header and limit; it must fill its rectangle
// with runs that keep to their rows.
FormCheck CheckImage(const std::uint8_t* bytes, const FormHeader& header, long limit) {
    const int start = HeaderLength(header.type);
    const ImageWalk walk = WalkImage(bytes + start, static_cast<int>(limit - start), header.width,
                                     header.height, [](int, int, platform::ScreenCell) {});
    // Tested before completeness because a crossing run can still fill the rectangle. Walk offsets
    // count from the image, so start is added to give offsets in the form.
    if (walk.crossingOffset >= 0)
        return Fault(FormFault::RunCrossesRow, start + walk.crossingOffset);
    if (walk.rowsCompleted < header.height) {
        // Tells an image that needs more room than a form can give it from one that merely stops
        // early. For types 1 and 2 the limit is firm only at 4030; below that it is just the end
        // of the file.
        const bool ranIntoLimit = !walk.endRun && start + walk.bytesUsed + 2 > limit;
        const bool limitIsHard = header.type == 3 || limit >= kFormReadLimit;
        return Fault(
            ranIntoLimit && limitIsHard ? FormFault::ImageTooLong : FormFault::ImageIncomplete,
            start + walk.bytesUsed);
    }
    return {};
}

}  // namespace

// The size test comes first because decoding the header reads up to 17 bytes, and the type test
// precedes CheckImage, which needs a known header length.
FormCheck CheckForm(const std::uint8_t* bytes, long size, bool inLibrary) {
    if (size <= kFormHeadLength) return Fault(FormFault::TooShort, size);
    if (HeaderLength(bytes[0]) == 0) return Fault(FormFault::BadType, 0);
    const FormHeader header = DecodeFormHeader(bytes);
    if (header.type != 3) return CheckImage(bytes, header, std::min<long>(size, kFormReadLimit));

    if (!ImageExtentAccepted(header.imageExtent)) return Fault(FormFault::ExtentOutOfRange, 5);
    const long start = EntriesOffset(header.imageExtent);
    if (size <= start) return Fault(FormFault::TooShort, size);
    if (FormCheck check = CheckImage(bytes, header, start); !check.ok()) return check;

    const long available = std::min<long>(kEntriesReadLimit, size - start);
    const std::uint8_t* entries = bytes + start;
    int count = 0;
    long p = 0;
    // The kind is tested before the room, so an entry that begins but does not fit is reported
    // rather than taken for the end. When the full 4047 bytes are available, that can only be
    // entry 225, beginning at 224 * 18 = 4032.
    for (; p < available && IsEntry(entries + p); p += kVariableEntryLength) {
        if (p + kVariableEntryLength > available)
            return Fault(
                available == kEntriesReadLimit ? FormFault::TooManyEntries : FormFault::EntryCut,
                start + p);
        ++count;
    }
    // Reaching available means the bytes ran out without an end mark. A form in its own file may
    // end that way; in a library the next member's bytes could be read as further entries.
    if (inLibrary && p >= available) return Fault(FormFault::EndMarkMissing, start + p);
    return CheckEntries(entries, count, start);
}

}  // namespace wrench::runtime
