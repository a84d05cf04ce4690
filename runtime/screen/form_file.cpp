// SPDX-License-Identifier: Apache-2.0
#include "runtime/screen/form_file.h"

#include <algorithm>
#include <cstring>

#include "runtime/command/arguments.h"

namespace wrench::runtime {

namespace {

using platform::FileError;
using platform::FileResult;

// Loads a form from the library or from a file of its own, draws its image and adds its field
// entries to the variable space. A Load object serves one request: it finds the source, reads the
// header and image into scratch memory, draws, and for type 3 reads the entries that follow the
// image. The source is read strictly forward, so the steps cannot change places. MeasureForm takes
// the same path as far as the image, but counts entries in scratch memory instead of drawing and
// storing them.
constexpr int kLastRow = platform::kScreenRows;
constexpr int kLastColumn = platform::kMaxColumns;
// Shifted coordinates stay real rows and columns: never 0, never the array mark.
constexpr int kLowestCoordinate = 1;
constexpr int kHighestCoordinate = 254;

// Closes a file opened by name and puts the library file back at its start,
// on every way out of a load.
class SourceGuard {
  public:
    SourceGuard(platform::Files& files, FormLibrary& library, FormSource& source)
        : files_(files), library_(library), source_(source) {}
    ~SourceGuard() {
        closeNamedFile();
        if (source_.kind == FormSource::Kind::LibraryFile) library_.rewind();
    }
    SourceGuard(const SourceGuard&) = delete;
    SourceGuard& operator=(const SourceGuard&) = delete;

    // The handle becomes -1 after closing, so an early call and the later one from the destructor
    // close the file once.
    void closeNamedFile() {
        if (source_.kind == FormSource::Kind::NamedFile && source_.handle >= 0) {
            files_.close(source_.handle);
            source_.handle = -1;
        }
    }

  private:
    platform::Files& files_;
    FormLibrary& library_;
    FormSource& source_;
};

// A read that fails or gives nothing means the file is not a form.
FileFailure ReadFailure(const FileResult& result) {
    // Tested before the general failure, since a read given up would otherwise be reported a
    // second time as a wrong file type.
    if (result.error == FileError::GaveUp) return FileFailure::GaveUp;
    if (!result.ok() || result.value == 0) return FileFailure::IncorrectType;
    return FileFailure::None;
}

// A shift of 0 returns the value untouched, even one outside the limits. Otherwise the sum is
// formed as an int and cannot wrap: row 3 shifted by -5 becomes 1, and 250 shifted by 10 becomes
// 254.
std::uint8_t Shift(std::uint8_t value, int shift) {
    if (shift == 0) return value;
    return static_cast<std::uint8_t>(
        std::clamp(value + shift, kLowestCoordinate, kHighestCoordinate));
}

// The occurrence positions of the array field, in the kind-4 entries that
// follow it before end.
void PlaceOccurrences(EntryRef field, const std::uint8_t* end, const FormPlacement& placement,
                      bool vertical) {
    // Gathering stops at the first entry of another kind, at end, or once all occurrences are
    // found. If the entries run out early, only the pairs found are sorted and written back.
    const int occurrences = field.occurrences();
    PositionPair pairs[kMaxOccurrences];
    int count = 0;
    std::uint8_t* positions = field.data() + kVariableEntryLength;
    for (const std::uint8_t* p = positions;
         p + kVariableEntryLength <= end && EntryView(p).is(EntryKind::Positions) &&
         count < occurrences;
         p += kVariableEntryLength) {
        for (int k = 0; k < kPairsPerPositionsEntry && count < occurrences; ++k)
            pairs[count++] = EntryView(p).position(k);
    }
    if (vertical) {
        // Column by column, each column top to bottom.
        std::sort(pairs, pairs + count, [](PositionPair a, PositionPair b) {
            // The column weighs more than any row: row 2, column 5 gives 1282 and row 1, column 6
            // gives 1537, so column 5 comes first. Sorting happens before the shift, because
            // clamping can make different positions equal and lose their order.
            return a.row + 256 * a.column < b.row + 256 * b.column;
        });
    }
    for (int i = 0; i < count; ++i) {
        const PositionPair shifted{Shift(pairs[i].row, placement.rowShift),
                                   Shift(pairs[i].column, placement.columnShift)};
        // Pairs return to the entries they were gathered from, filled in order: the quotient picks
        // the entry and the remainder the place within it.
        EntryAt(positions, i / kPairsPerPositionsEntry)
            .setPosition(i % kPairsPerPositionsEntry, shifted);
    }
}

// The pass over the entries of this load: fields enabled and moved, and the
// help text "*" flipping its field's protection and enabling.
void PrepareEntries(std::uint8_t* first, std::uint8_t* end, const FormPlacement& placement,
                    bool vertical) {
    // Stays on the field while its positions and help entries go by, so a help text finds the
    // field it belongs to.
    std::uint8_t* lastField = nullptr;
    for (std::uint8_t* bytes = first; bytes < end; bytes += kVariableEntryLength) {
        const EntryRef entry(bytes);
        if (entry.is(EntryKind::Field)) {
            lastField = bytes;
            entry.setFlags(entry.flags() | field_flag::kEnabled);
            if (entry.isArray()) {
                PlaceOccurrences(entry, end, placement, vertical);
            } else {
                entry.setRow(Shift(entry.row(), placement.rowShift));
                entry.setColumn(Shift(entry.column(), placement.columnShift));
            }
        } else if (entry.is(EntryKind::HelpText)) {
            // Only the first entry of a help text can carry the star. At the first entry of this
            // load the test stops before looking back, as the bytes in front belong to an earlier
            // load or to no entry.
            const bool firstOfRun =
                bytes == first || EntryView(bytes - kVariableEntryLength).kind() != entry.kind();
            if (firstOfRun && lastField != nullptr && IsStarHelp(bytes)) {
                const EntryRef field(lastField);
                // The enabled flag was set earlier in this pass, so the flip turns it off, while
                // protection becomes the opposite of what the form stored: an unprotected field
                // ends up protected and disabled.
                field.setFlags(field.flags() ^ (field_flag::kProtected | field_flag::kEnabled));
            }
        }
    }
}

class Load {
  public:
    Load(FormLoader& loader, const FormRequest& request)
        : loader_(loader),
          request_(request),
          files_(loader.device.platform().files),
          guard_(files_, loader.library, source_) {}

    // The variable block is emptied only after the image was read, so a missing or unusable form
    // leaves the current variables in place. A failure in readEntries comes later, when the form
    // is already on the screen.
    FileFailure run() {
        if (FileFailure failure = find(); failure != FileFailure::None) return failure;
        if (FileFailure failure = readImage(true); failure != FileFailure::None) return failure;
        draw();
        if (request_.mode != LoadMode::Merge) loader_.variables.emptyBlock();
        if (header_.type != 3) return FileFailure::None;
        return readEntries();
    }

    FormMeasure measure() {
        if (FileFailure failure = find(); failure != FileFailure::None) return {failure, 0};
        if (FileFailure failure = readImage(false); failure != FileFailure::None)
            return {failure, 0};
        if (header_.type != 3) return {};
        // Scratch memory takes the entries here, so measuring leaves the variable space as it is.
        std::uint8_t* entries = loader_.scratch.entries;
        const FileResult got = read(entries, kEntriesReadLimit);
        if (FileFailure failure = ReadFailure(got); failure != FileFailure::None)
            return {failure, 0};
        int places = 0;
        for (int p = 0; p < got.value && IsEntry(entries + p); p += kVariableEntryLength) {
            ++places;
            if (p + kVariableEntryLength > got.value) break;
        }
        return {FileFailure::None, places};
    }

  private:
    // The library comes first, so a member hides a file of the same name. Only NotMember leads on
    // to the file; a member that cannot be read ends the search.
    FileFailure find() {
        if (!request_.name.usable) return FileFailure::NotFound;
        switch (loader_.library.locate(request_.name.view(), source_)) {
            case MemberLookup::Found:
                return FileFailure::None;
            case MemberLookup::Unreadable:
                return FileFailure::IncorrectType;
            case MemberLookup::GaveUp:
                return FileFailure::GaveUp;
            case MemberLookup::NotMember:
                break;
        }
        source_ = {};
        return OpenByName(files_, request_.name, source_.handle);
    }

    FileResult read(std::uint8_t* out, int count) {
        return ReadFromSource(files_, source_, out, count);
    }

    // drawing: the load goes on to draw the form, so the markers it would
    // leave behind are blanked first.
    FileFailure readImage(bool drawing) {
        std::uint8_t* bytes = loader_.scratch.bytes;
        const FileResult head = read(bytes, kFormHeadLength);
        if (FileFailure failure = ReadFailure(head); failure != FileFailure::None) return failure;
        // A short file leaves no stale bytes of an earlier form in its header.
        std::fill(bytes + head.value, bytes + kFormHeadLength, std::uint8_t{0});
        // Bytes that were not read count as 0, so a file too short to hold its type gets type 0
        // and is refused below.
        header_ = DecodeFormHeader(bytes);

        // A form of full width and kMessageRow rows covers everything above the message line, so
        // no earlier markers would remain there to blank.
        const bool fullScreen =
            header_.width == platform::kMaxColumns && header_.height == kMessageRow;
        if (drawing && request_.mode != LoadMode::Merge && !fullScreen)
            loader_.device.blankZeroCells();

        int rest = kFormRestLimit;
        if (header_.type == 3) {
            if (!ImageExtentAccepted(header_.imageExtent)) return FileFailure::IncorrectType;
            // For type 3 the read ends exactly where the entries begin, so that the next read from
            // the source starts at the first entry. Other types have nothing after the image and
            // are read up to the limit.
            rest = EntriesOffset(header_.imageExtent) - kFormHeadLength;
        } else if (header_.type > 3) {
            return FileFailure::IncorrectType;
        }
        const FileResult more = read(bytes + kFormHeadLength, rest);
        if (FileFailure failure = ReadFailure(more); failure != FileFailure::None) return failure;
        if (header_.type == 0) return FileFailure::IncorrectType;
        imageEnd_ = kFormHeadLength + more.value;
        // Type 3 keeps its file open, because its entries are still to be read.
        if (header_.type != 3) guard_.closeNamedFile();
        return FileFailure::None;
    }

    void draw() {
        Device& device = loader_.device;
        placement_ = PlaceForm(header_, device.columns(), request_.row, request_.column);
        platform::ScreenCell* screen = loader_.scratch.screen;
        // The image is drawn over a copy of the current screen, so cells it does not reach keep
        // their contents when the whole copy is written back.
        device.copyScreenOut(screen);
        const int start = HeaderLength(header_.type);
        // The image length comes from the bytes actually read, so a file that breaks off early is
        // not drawn beyond its data.
        DrawImage(loader_.scratch.bytes + start, imageEnd_ - start, header_.width,
                  placement_.height, screen, device.columns(),
                  device.columns() * platform::kScreenRows, placement_.firstCell);
        device.copyScreenIn(screen);
    }

    FileFailure readEntries() {
        VariableSpace& variables = loader_.variables;
        std::uint8_t* space = variables.bytes();
        // The new entries are read over the table's end byte at this position. Each failure below
        // writes the 0 back, which ends the table where it ended before.
        const int oldEnd = variables.block().endPosition();
        const FileResult got =
            read(space + oldEnd, std::min(kEntriesReadLimit, variables.roomAtEnd()));
        if (FileFailure failure = ReadFailure(got); failure != FileFailure::None) {
            space[oldEnd] = 0;
            return failure;
        }
        guard_.closeNamedFile();

        const int dataEnd = oldEnd + got.value;
        // The walk starts at the block's first entry, so in a merge it passes over the earlier
        // entries before it reaches the new ones.
        int p = variables.block().firstEntry();
        for (;;) {
            if (p >= dataEnd || !IsEntry(space + p)) break;
            // Tested before the check for a cut-off entry: one that would run past the variable
            // space must report SpaceFull, not be dropped quietly as the tail of a short file.
            if (p + kVariableEntryLength > kVariableSpaceSize) {
                // None of this load's entries stays: the table keeps its end byte.
                space[oldEnd] = 0;
                return FileFailure::SpaceFull;
            }
            // An entry cut off where the bytes end is no entry.
            if (p + kVariableEntryLength > dataEnd) break;
            p += kVariableEntryLength;
        }
        variables.closeBlockAt(p);
        // Begins at oldEnd, so entries from earlier loads are not shifted or flipped a second time
        // by a merge.
        PrepareEntries(space + oldEnd, space + p, placement_,
                       loader_.device.settings().verticalNavigation);
        return FileFailure::None;
    }

    FormLoader& loader_;
    const FormRequest& request_;
    platform::Files& files_;
    FormSource source_;
    // Declared after files_ and source_, which it refers to. Members are destroyed in reverse
    // order, so the guard can still use both when it closes the file or rewinds the library.
    SourceGuard guard_;
    FormHeader header_;
    int imageEnd_ = 0;
    FormPlacement placement_;
};

}  // namespace

// Reads name, row and column in that order, each from where the one before ended. The numbers are
// kept as typed; PlaceForm limits them.
FormRequest ReadFormRequest(CommandState& state, int position, LoadMode mode) {
    FormRequest request;
    request.mode = mode;
    int p = ReadFileName(state, position, request.name);
    p = NextArgument(state, p);
    request.row = ParseNumber(state, p);
    p = NextArgument(state, p);
    request.column = ParseNumber(state, p);
    NextArgument(state, p);
    return request;
}

FormPlacement PlaceForm(const FormHeader& header, int columns, std::uint16_t row,
                        std::uint16_t column) {
    // The header holds a byte offset with two bytes to a cell. On 80 columns, position 340 is cell
    // 170: row 3, column 11, counted from 1.
    const int headerCell = header.position / 2;
    FormPlacement placement{headerCell, header.height, 0, 0};
    // A 0 in either number keeps the form at its own position, with no shift and its full height.
    if (row == 0 || column == 0) return placement;
    // A placement beyond the screen's last row or column is taken as that row or column.
    const int r = std::min<int>(row, kLastRow);
    const int c = std::min<int>(column, kLastColumn);
    placement.firstCell = static_cast<long>(r - 1) * columns + (c - 1);
    // Rows below the screen are cut off: with 25 rows, a form 10 high placed at row 20 keeps 6,
    // rows 20 to 25.
    if (r + placement.height > kLastRow + 1) placement.height = kLastRow + 1 - r;
    // The shifts are the distance from the form's own row and column. A form made for row 3,
    // column 11 and placed at row 5, column 1 moves its fields by 2 and -10.
    placement.rowShift = r - (headerCell / columns + 1);
    placement.columnShift = c - (headerCell % columns + 1);
    return placement;
}

// Nothing is reported here; the failure goes back to the caller in the result.
FormMeasure MeasureForm(FormLoader& loader, const FormRequest& request) {
    return Load(loader, request).measure();
}

FileFailure LoadForm(FormLoader& loader, const FormRequest& request) {
    // The temporary Load ends with this statement, so the file is closed and the library rewound
    // before any message is shown.
    FileFailure failure = Load(loader, request).run();
    ReportFileFailure(loader.device, loader.state, failure);
    return failure;
}

}  // namespace wrench::runtime
