// SPDX-License-Identifier: Apache-2.0
// Writing a form source from a design, in the words the reader takes: the
// most common attribute is the default colour, every other one a paint letter.
#include <algorithm>
#include <array>
#include <map>

#include "tools/formc/form_source.h"
#include "tools/formc/source_text.h"

namespace wrench::formc {

namespace {

// Builds the source text in one string, from the top down: a heading, the form line, the colour
// lines, the picture, the paint block if one is needed, and the fields. SourceWriter keeps that
// string along with the colour choice, which has to be made first because the colour lines and the
// paint block both read it. The small functions before the class turn single values into text, and
// fall back to the raw character where a table has no word for a value. One writer serves one run,
// since run() appends to members that nothing clears.
constexpr int kScreenColumns = platform::kMaxColumns;
constexpr int kScreenCells = platform::kMaxCells;
constexpr std::string_view kLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr char32_t kDefaultLetter = '.';

// Gives the letter for the n-th attribute that is not the default: 0 is 'a', 61 is '9', 62 is
// U+0100. With 256 attribute values and one of them the default, n is at most 254. A dot is not
// among the letters, so none can clash with kDefaultLetter.
char32_t PaintLetter(int n) {
    if (n < static_cast<int>(kLetters.size())) return static_cast<char32_t>(kLetters[n]);
    // Beyond the letters and digits: Latin Extended-A, one character each.
    return static_cast<char32_t>(0x0100 + n - static_cast<int>(kLetters.size()));
}

// Only lines the columns up: a text already longer than width is kept whole, never cut.
std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// A value with no word is written as its own character, so 'L' in the justification table gives
// "left" and an unlisted 'Q' gives "Q".
std::string LetterOrWord(std::span<const Word> words, std::uint8_t value) {
    const std::string_view word = WordFor(words, value);
    return word.empty() ? std::string(1, static_cast<char>(value)) : std::string(word);
}

std::string Position(runtime::PositionPair pair) {
    return std::to_string(pair.row) + "," + std::to_string(pair.column);
}

// Looks at the characters alone, not at their order. It is enough to decide on quotes: a text of
// these characters holds no blank or quote mark that Tokenize would act on. An empty text is not
// plain, so it gets its quotes.
bool IsPlainNumber(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.')) return false;
    }
    return true;
}

// Holds the design by reference, so the design has to outlive the writer.
class SourceWriter {
  public:
    explicit SourceWriter(const FormDesign& design) : design_(design) {}

    std::string run(std::string_view origin) {
        chooseColours();
        out_ += "# " + std::string(origin) + ", written by formc decompile.\n";
        writeFormLine();
        // Walks the vector and not the map, which would sort by attribute: the default comes
        // first, then the others as they first appear in the cells.
        for (const auto& [attribute, letter] : letterOrder_) {
            std::string name;
            AppendUtf8(name, letter);
            out_ += "colour " + name + " " + DescribeColour(attribute) + "\n";
        }
        writePicture();
        writePaint();
        if (!design_.fields.empty()) out_ += "\n";
        for (const FieldDesign& field : design_.fields) writeField(field);
        return out_;
    }

  private:
    // Counts the cells of each attribute, takes the most frequent as the default and gives the
    // rest letters in reading order. On a tie max_element returns the first, so with equal counts
    // of 0x07 and 0x1F the default is 0x07.
    void chooseColours() {
        std::array<int, 256> counts{};
        for (const platform::ScreenCell& cell : design_.cells) ++counts[cell.attribute];
        defaultAttribute_ = static_cast<std::uint8_t>(
            std::max_element(counts.begin(), counts.end()) - counts.begin());
        // Entered before the loop below, so that the loop finds the default already present and
        // spends no letter on it.
        letters_[defaultAttribute_] = kDefaultLetter;
        letterOrder_.push_back({defaultAttribute_, kDefaultLetter});
        int next = 0;
        for (const platform::ScreenCell& cell : design_.cells) {
            if (letters_.count(cell.attribute) != 0) continue;
            letters_[cell.attribute] = PaintLetter(next++);
            letterOrder_.push_back({cell.attribute, letters_[cell.attribute]});
        }
    }

    // A position is a byte offset into screen memory with two bytes a cell. With 80 columns, 1642
    // is cell 821, and 821 = 10 * 80 + 21 gives "at 11,22", counted from 1. An odd offset, or one
    // past the last cell, has no row and column and is written as a plain offset.
    void writeFormLine() {
        out_ += "form " + std::to_string(design_.type);
        const int cell = design_.position / 2;
        if (design_.position % 2 == 0 && cell < kScreenCells) {
            out_ += " at " + Position({static_cast<std::uint8_t>(cell / kScreenColumns + 1),
                                       static_cast<std::uint8_t>(cell % kScreenColumns + 1)});
        } else {
            out_ += " offset " + std::to_string(design_.position);
        }
        out_ += " size " + std::to_string(design_.width) + "x" + std::to_string(design_.height);
        if (design_.extent) out_ += " extent " + std::to_string(*design_.extent);
        out_ += "\n";
    }

    void writePicture() {
        out_ += "picture\n";
        // Cells lie row after row, design_.width to a row, so cells must hold width * height
        // entries. A blank row still writes its line break, which keeps the rows below it in
        // place.
        for (int r = 0; r < design_.height; ++r) {
            const platform::ScreenCell* row =
                &design_.cells[static_cast<std::size_t>(r * design_.width)];
            int end = design_.width;
            // Trailing blanks are what a shorter line gives back.
            while (end > 0 && row[end - 1].character == ' ') --end;
            // Each cell becomes one character, so a column of the picture is a column of the form.
            for (int c = 0; c < end; ++c) out_ += PictureGlyph(row[c].character);
            out_ += "\n";
        }
        out_ += "end picture\n";
    }

    // Writes nothing when each cell has the default attribute.
    void writePaint() {
        const bool painted = std::any_of(
            design_.cells.begin(), design_.cells.end(),
            [&](const platform::ScreenCell& cell) { return cell.attribute != defaultAttribute_; });
        if (!painted) return;
        out_ += "paint\n";
        for (int r = 0; r < design_.height; ++r) {
            const platform::ScreenCell* row =
                &design_.cells[static_cast<std::size_t>(r * design_.width)];
            int end = design_.width;
            while (end > 0 && row[end - 1].attribute == defaultAttribute_) --end;
            for (int c = 0; c < end; ++c) {
                // A default cell inside a row is left blank rather than given its dot; those at
                // the end of the row are trimmed above.
                if (row[c].attribute == defaultAttribute_) {
                    out_ += " ";
                } else {
                    // Letters from U+0100 on take two bytes, so they cannot be appended as a
                    // single char.
                    AppendUtf8(out_, letters_[row[c].attribute]);
                }
            }
            out_ += "\n";
        }
        out_ += "end paint\n";
    }

    void writeField(const FieldDesign& field) {
        std::string line = "field " + Padded(field.name, 10) + " ";
        line += Padded(LetterOrWord(TypeWords(), field.type), 7) + " ";
        line += Padded(LetterOrWord(JustificationWords(), field.justification), 6) + " ";
        line += Padded(std::to_string(field.length), 2) + " ";
        // The word tells one place from a list of occurrences; the positions that follow are
        // written the same way for both.
        line += field.array ? "array" : "at";
        for (const runtime::PositionPair& pair : field.positions) {
            line += ' ';
            line += Position(pair);
        }
        // Goes through the table and not the bits, so flags come out in table order.
        for (const Word& flag : FlagWords()) {
            if (!(field.flags & flag.value)) continue;
            line += ' ';
            line += flag.word;
        }
        if (field.hasFormat) writeFormat(field, line);
        // The last argument lets an allowed list write its any-letter and any-digit codes as \a
        // and \d; a help text has no such codes. An empty but present text is still written, as
        // "".
        if (field.allowed) line += " allowed=" + QuoteText(*field.allowed, true);
        if (field.help) line += " help=" + QuoteText(*field.help, false);
        out_ += line + "\n";
    }

    // Appends the number attributes to a line writeField has begun.
    void writeFormat(const FieldDesign& field, std::string& line) {
        const runtime::NumberFormatEntry& format = field.format;
        line += " digits=" + std::to_string(format.integerDigits);
        // A zero count is left out except for type 'R', while a count other than zero is written
        // whatever the type, so it is not lost.
        if (field.type == 'R' || format.decimals != 0)
            line += " decimals=" + std::to_string(format.decimals);
        const std::string_view sign = WordFor(SignWords(), format.signStyle);
        // A style missing from the table, such as 2, is written as its number.
        line += " sign=" + (sign.empty() ? std::to_string(format.signStyle) : std::string(sign));
        if (format.separator != 0)
            line += " separator=" +
                    QuoteText(std::string(1, static_cast<char>(format.separator)), false);
        // Each pair points at an optional text: *limit asks whether the limit is present, **limit
        // is its text.
        for (auto [limit, key] :
             {std::pair{&field.maximum, "max"}, std::pair{&field.minimum, "min"}}) {
            if (!*limit) continue;
            line += std::string(" ") + key + "=" +
                    (IsPlainNumber(**limit) ? **limit : QuoteText(**limit, false));
        }
    }

    const FormDesign& design_;
    std::string out_;
    // Replaced by chooseColours() before anything reads it.
    std::uint8_t defaultAttribute_ = 0x07;
    std::map<std::uint8_t, char32_t> letters_;
    // Same pairs as letters_, kept in the order in which they were given out.
    std::vector<std::pair<std::uint8_t, char32_t>> letterOrder_;
};

}  // namespace

std::string WriteFormSource(const FormDesign& design, std::string_view origin) {
    return SourceWriter(design).run(origin);
}

}  // namespace wrench::formc
