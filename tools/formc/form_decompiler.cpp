// SPDX-License-Identifier: Apache-2.0
// From the bytes of a form file back to its design, read the way the runtime
// reads them.
#include <string>

#include "tools/formc/form_bytes.h"

namespace wrench::formc {

namespace {

using runtime::EntryKind;

// Rebuilds a design from form bytes. The runtime's CheckForm runs first, and the reading after it
// relies on the form having passed. The header gives the size into which the image is unpacked,
// and for a type 3 form a single index then moves through the variable entries, each field taking
// its own entry and those that belong to it. The source places in the result stay at 0, as there
// is no source.
std::string NameOf(const runtime::FieldEntry& entry) {
    // Blanks that fill up the name are dropped, since a field name in a source cannot hold any.
    std::string name(entry.nameView());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

class Decompiler {
  public:
    explicit Decompiler(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    FormDesign run() {
        const runtime::FormCheck check =
            runtime::CheckForm(bytes_.data(), static_cast<long>(bytes_.size()), false);
        if (!check.ok()) {
            throw FormError({}, std::string(runtime::DescribeFormFault(check.fault)) +
                                    " (at offset " + std::to_string(check.offset) + ")");
        }
        const runtime::FormHeader header = runtime::DecodeFormHeader(bytes_.data());
        design_.type = header.type;
        design_.position = header.position;
        design_.width = header.width;
        design_.height = header.height;
        readImage(header);
        if (header.type == 3) readFields();
        return std::move(design_);
    }

  private:
    void readImage(const runtime::FormHeader& header) {
        // Blanks with attribute 07h stand wherever the walk delivers no cell.
        design_.cells.assign(static_cast<std::size_t>(design_.width * design_.height), {' ', 0x07});
        const int start = runtime::HeaderLength(header.type);
        const long limit = ImageLimit(bytes_, header);
        const runtime::ImageWalk walk = runtime::WalkImage(
            bytes_.data() + start, static_cast<int>(limit - start), design_.width, design_.height,
            [&](int row, int column, platform::ScreenCell cell) {
                design_.cells[static_cast<std::size_t>(row * design_.width + column)] = cell;
            });
        // The extent is kept only when it differs from the one the compiler would choose. With 100
        // image bytes behind the 17 of the header, 117 is left out and 120 is kept, so compiling
        // again writes the same value.
        if (header.type == 3 && header.imageExtent != start + walk.bytesUsed)
            design_.extent = header.imageExtent;
    }

    void readFields() {
        const std::uint8_t* entries = nullptr;
        const int count =
            runtime::FormEntries(bytes_.data(), static_cast<long>(bytes_.size()), &entries);
        int i = 0;
        // False once the entries run out, so a last field without optional entries ends cleanly.
        auto at = [&](EntryKind kind) {
            return i < count && runtime::EntryAt(entries, i).is(kind);
        };
        auto entry = [&] { return runtime::EntryAt(entries, i).data(); };
        while (i < count) {
            FieldDesign field;
            // The entry is decoded as a field without a test of its kind. Everything below must
            // therefore step i past all entries of the field before the loop turns.
            const runtime::FieldEntry kind1 = runtime::DecodeFieldEntry(entry());
            field.name = NameOf(kind1);
            field.flags = kind1.flags;
            field.type = kind1.type;
            field.justification = kind1.justification;
            field.length = kind1.length;
            field.array = kind1.isArray();
            ++i;
            if (!field.array) {
                field.positions.push_back({kind1.row, kind1.column});
            } else {
                // i moves on after each eight positions and once more behind the loop. Ten
                // occurrences use two entries, and i ends on the one after them.
                for (int k = 0; k < kind1.column; ++k) {
                    if (k > 0 && k % runtime::kPairsPerPositionsEntry == 0) ++i;
                    field.positions.push_back(
                        runtime::EntryView(entry()).position(k % runtime::kPairsPerPositionsEntry));
                }
                ++i;
            }
            if (at(EntryKind::NumberFormat)) {
                readFormat(field, entry());
                ++i;
                // Both at and entry look at i before the call moves it, so the second call sees
                // the entry behind the maximum, or the same one if there was none.
                readRealLimit(field, at(EntryKind::RealMaximum), entry(), field.maximum,
                              field.format.maximumApplies, i);
                readRealLimit(field, at(EntryKind::RealMinimum), entry(), field.minimum,
                              field.format.minimumApplies, i);
            } else if (at(EntryKind::AllowedChars)) {
                field.allowed = std::string(runtime::DecodeTextEntry(entry(), 0));
                ++i;
            }
            if (at(EntryKind::HelpText)) {
                const runtime::HelpText help = runtime::DecodeHelpText(entry(), count - i);
                field.help = std::string(help.text, static_cast<std::size_t>(help.length));
                i += help.entries;
            }
            design_.fields.push_back(std::move(field));
        }
    }

    static void readFormat(FieldDesign& field, const std::uint8_t* entry) {
        field.hasFormat = true;
        field.format = runtime::DecodeNumberFormatEntry(entry);
        // A real field's limits come from the text entries that follow; the others have theirs as
        // numbers here.
        if (field.type == 'R') return;
        if (field.format.maximumApplies) field.maximum = std::to_string(field.format.maximum);
        if (field.format.minimumApplies) field.minimum = std::to_string(field.format.minimum);
    }

    static void readRealLimit(const FieldDesign& field, bool present, const std::uint8_t* entry,
                              std::optional<std::string>& limit, bool applies, int& i) {
        // A limit entry that is present is stepped over even when it does not apply. That is how
        // the empty maximum in front of a lone minimum is passed without becoming a limit.
        if (!present) return;
        ++i;
        if (field.type == 'R' && applies)
            limit = std::string(runtime::DecodeTextEntry(entry, runtime::kLimitTextEnd));
    }

    const std::vector<std::uint8_t>& bytes_;
    FormDesign design_;
};

}  // namespace

FormDesign DecompileForm(const std::vector<std::uint8_t>& bytes) {
    return Decompiler(bytes).run();
}

}  // namespace wrench::formc
