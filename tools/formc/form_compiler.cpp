// SPDX-License-Identifier: Apache-2.0
// From a design to the bytes of its form file: header, image runs, and for a
// type 3 form the variable entries behind the first multiple of 18 above the
// image extent, then the end mark.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "tools/formc/form_bytes.h"

namespace wrench::formc {

namespace {

using runtime::EntryKind;

// Turns a design into the bytes of a form in steps: the placement is checked, the cells go through
// the runtime's image encoder, a type 3 form gets its entries built, and the parts are then laid
// out in one byte vector. Image and entries wait in buffers of their own, because the offset of
// the entries depends on how long the encoded image turns out. The finished bytes pass the
// runtime's CheckForm before they are handed out. What cannot be compiled is thrown as a FormError
// with a place in the source.
constexpr int kScreenColumns = platform::kMaxColumns;
constexpr int kScreenRows = platform::kScreenRows;
// Types 1 and 2 are padded to this, the least the runtime takes.
constexpr std::size_t kShortestForm = runtime::kFormHeadLength + 1;

using Entry = std::array<std::uint8_t, runtime::kVariableEntryLength>;

// Keeps a reference to the design, which must outlive it, and serves a single run: run moves the
// result out, and a second one would append to the entries of the first.
class Compiler {
  public:
    explicit Compiler(const FormDesign& design) : design_(design) {}

    std::vector<std::uint8_t> run() {
        // This has to come first: encodeImage sizes its buffer by width and height and hands over
        // the cells as a block of that shape, which checkPlace has compared with the cell count.
        checkPlace();
        encodeImage();
        if (design_.type == 3) {
            buildEntries();
            layOutTypeThree();
        } else {
            if (!design_.fields.empty())
                fail(design_.fields.front().place, "only a type 3 form has fields");
            layOutImageOnly();
        }
        // Catches what the steps above let through. A fault is known by its byte offset, which has
        // no counterpart in the source, so the form line is named and the offset goes into the
        // message.
        const runtime::FormCheck check =
            runtime::CheckForm(bytes_.data(), static_cast<long>(bytes_.size()), false);
        if (!check.ok()) {
            fail(design_.formPlace, std::string("the form would be refused by the runtime: ") +
                                        runtime::DescribeFormFault(check.fault) + " (at offset " +
                                        std::to_string(check.offset) + ")");
        }
        // The move is spelled out because a member, unlike a local variable, would be copied by a
        // plain return.
        return std::move(bytes_);
    }

  private:
    [[noreturn]] void fail(SourcePlace place, const std::string& message) const {
        throw FormError(place, message);
    }

    void checkPlace() {
        // The position counts two bytes a cell from the top left of the screen. Position 328 is
        // cell 164, which is column 4 and row 2 counted from 0, so such a form may be at most 76
        // wide and 23 high.
        const int cell = design_.position / 2;
        if (design_.width < 1 || design_.width > kScreenColumns || design_.height < 1 ||
            design_.height > kScreenRows)
            fail(design_.formPlace, "a form is 1 to 80 cells wide and 1 to 25 rows high");
        if (design_.position % 2 != 0 || cell >= kScreenColumns * kScreenRows)
            fail(design_.formPlace, "the form's top-left cell is not a cell of the screen");
        if (cell % kScreenColumns + design_.width > kScreenColumns ||
            cell / kScreenColumns + design_.height > kScreenRows)
            fail(design_.formPlace, "a form of " + std::to_string(design_.width) + " by " +
                                        std::to_string(design_.height) +
                                        " cells does not fit on the screen where it is placed");
        if (design_.cells.size() != static_cast<std::size_t>(design_.width * design_.height))
            fail(design_.picturePlace, "the image does not fill its rectangle");
    }

    void encodeImage() {
        // Room for three bytes a cell and 16 more, so 6016 for a full screen. EncodeImage is told
        // this size, and the buffer is cut to the length it reports.
        image_.resize(static_cast<std::size_t>(design_.width * design_.height) * 3 + 16);
        const runtime::ImageEncoding encoding =
            runtime::EncodeImage(design_.cells.data(), design_.width, design_.height, image_.data(),
                                 static_cast<int>(image_.size()));
        // badCell is an index row by row, and the first row stands on the line after the picture
        // keyword. With a width of 20, cell 45 is reported three lines below the keyword at column
        // 6.
        if (encoding.badCell >= 0) {
            fail({design_.picturePlace.line + 1 + encoding.badCell / design_.width,
                  encoding.badCell % design_.width + 1},
                 "character 0Ah cannot stand in a form image: it is read as the menu marker");
        }
        image_.resize(static_cast<std::size_t>(encoding.length));
    }

    void layOutImageOnly() {
        const int header = runtime::HeaderLength(design_.type);
        // The limit is an offset in the file, not an image length, so the header counts towards
        // it.
        if (header + static_cast<int>(image_.size()) > runtime::kFormReadLimit) {
            fail(design_.picturePlace, "the image takes " + std::to_string(image_.size()) +
                                           " bytes; a type " + std::to_string(design_.type) +
                                           " form's image must end before offset 4030");
        }
        writeHeader(0);
        bytes_.insert(bytes_.end(), image_.begin(), image_.end());
        if (bytes_.size() < kShortestForm) bytes_.resize(kShortestForm, 0);
    }

    void layOutTypeThree() {
        const int header = runtime::HeaderLength(3);
        const int imageEnd = header + static_cast<int>(image_.size());
        // Without an extent of its own the form gets the offset where its image ends. An image of
        // 100 bytes behind the 17 of the header gives 117, and the entries then start at 126.
        const int extent = design_.extent.value_or(imageEnd);
        if (!runtime::ImageExtentAccepted(extent)) {
            fail(design_.picturePlace, "the image takes " + std::to_string(image_.size()) +
                                           " bytes: its extent " + std::to_string(extent) +
                                           " lies outside 18 to 4013");
        }
        const int entriesAt = runtime::EntriesOffset(extent);
        // An extent given in the source may be smaller than the image, as long as the entries
        // still start behind it. For an image ending at 117, extent 110 gives 126 and passes,
        // while 100 gives 108 and is refused.
        if (imageEnd > entriesAt)
            fail(design_.formPlace, "the image extent " + std::to_string(extent) +
                                        " puts the entries inside the image");
        writeHeader(static_cast<std::uint16_t>(extent));
        bytes_.insert(bytes_.end(), image_.begin(), image_.end());
        bytes_.resize(static_cast<std::size_t>(entriesAt), 0);
        for (const Entry& entry : entries_) bytes_.insert(bytes_.end(), entry.begin(), entry.end());
        bytes_.push_back(0);  // the end mark
    }

    // Must run before anything else is put into bytes_, since the resize sets the length to that
    // of the header and would cut off whatever followed.
    void writeHeader(std::uint16_t extent) {
        runtime::FormHeader header;
        header.type = design_.type;
        header.position = design_.position;
        header.width = static_cast<std::uint8_t>(design_.width);
        header.height = static_cast<std::uint8_t>(design_.height);
        header.imageExtent = extent;
        bytes_.resize(static_cast<std::size_t>(runtime::HeaderLength(design_.type)));
        runtime::EncodeFormHeader(header, bytes_.data());
    }

    // Appends a zeroed entry, so bytes an encoder leaves alone stay 0. The reference is good until
    // the next add, which may move the vector's storage. The field is passed for its place in the
    // error message.
    Entry& add(const FieldDesign& field) {
        if (static_cast<int>(entries_.size()) >= runtime::kMaxEntriesPerForm) {
            fail(field.place,
                 "the form needs more than 224 variable entries (each field takes one, "
                 "an array one more per 8 occurrences, a format, list or limit one "
                 "each, a help text one per 17 characters)");
        }
        entries_.emplace_back();
        entries_.back().fill(0);
        return entries_.back();
    }

    void buildEntries() {
        for (const FieldDesign& field : design_.fields) {
            addField(field);
            addExtras(field);
        }
    }

    void addField(const FieldDesign& field) {
        runtime::FieldEntry entry;
        std::memcpy(entry.name, field.name.data(),
                    std::min<std::size_t>(field.name.size(), runtime::kFieldNameLength));
        entry.flags = field.flags;
        entry.type = field.type;
        entry.justification = field.justification;
        entry.length = static_cast<std::uint8_t>(field.length);
        // An array's entry has the mark in place of a row and the number of occurrences in place
        // of a column; the real positions follow in Positions entries.
        if (field.array) {
            entry.row = runtime::kArrayMark;
            entry.column = static_cast<std::uint8_t>(field.positions.size());
        } else {
            entry.row = field.positions.front().row;
            entry.column = field.positions.front().column;
        }
        runtime::EncodeFieldEntry(entry, add(field).data());
        if (!field.array) return;
        for (std::size_t k = 0; k < field.positions.size(); ++k) {
            // A new entry is begun at every eighth position and filled through entries_.back().
            // Ten occurrences open entries at k = 0 and k = 8, and the last two positions take
            // slots 0 and 1 of the second.
            if (k % runtime::kPairsPerPositionsEntry == 0)
                runtime::EntryRef(add(field).data()).setKind(EntryKind::Positions);
            runtime::EntryRef(entries_.back().data())
                .setPosition(static_cast<int>(k % runtime::kPairsPerPositionsEntry),
                             field.positions[k]);
        }
    }

    void addExtras(const FieldDesign& field) {
        if (field.hasFormat) {
            runtime::EncodeNumberFormatEntry(field.format, add(field).data());
            // Real limits need text entries of their own; those of an integer field are numbers
            // inside the format entry.
            if (field.type == 'R' && (field.maximum || field.minimum)) {
                // The maximum's entry stands in front of the minimum's even when empty.
                runtime::EncodeTextEntry(EntryKind::RealMaximum, field.maximum.value_or(""),
                                         runtime::kLimitTextEnd, add(field).data());
                if (field.minimum)
                    runtime::EncodeTextEntry(EntryKind::RealMinimum, *field.minimum,
                                             runtime::kLimitTextEnd, add(field).data());
            }
        }
        if (field.allowed)
            runtime::EncodeTextEntry(EntryKind::AllowedChars, *field.allowed, 0, add(field).data());
        if (field.help) {
            // The text is encoded in one piece and then copied entry by entry through add, so that
            // the count limit holds for help too. A text of 40 characters takes three entries.
            const int count = runtime::HelpEntriesFor(static_cast<int>(field.help->size()));
            std::vector<std::uint8_t> help(
                static_cast<std::size_t>(count * runtime::kVariableEntryLength));
            runtime::EncodeHelpText(*field.help, help.data());
            for (int e = 0; e < count; ++e)
                std::memcpy(add(field).data(), runtime::EntryAt(help.data(), e).data(),
                            runtime::kVariableEntryLength);
        }
    }

    const FormDesign& design_;
    std::vector<std::uint8_t> image_;
    std::vector<Entry> entries_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::vector<std::uint8_t> CompileForm(const FormDesign& design) {
    return Compiler(design).run();
}

}  // namespace wrench::formc
