// SPDX-License-Identifier: Apache-2.0
// Reading a form source: the form line, colours, regions, the picture and its
// paint layer, and one line per field.
#include <algorithm>
#include <charconv>
#include <map>

#include "platform/cp437.h"
#include "tools/formc/form_source.h"
#include "tools/formc/source_text.h"

namespace wrench::formc {

namespace {

using runtime::PositionPair;

// Reads a source in two stages. Line by line, the keyword picks a reader that checks its own line
// and stores the result; picture and paint take over the line index until their end line. Once the
// lines are used up, finish settles the size, checks the shape of both blocks and fills the cells.
// Colours, regions and paint are matched there, so their lines may come in any order after the
// form line, though the first colour is the default. The first mistake ends the reading with a
// FormError.
constexpr int kScreenColumns = platform::kMaxColumns;
constexpr int kScreenRows = platform::kScreenRows;
constexpr std::uint8_t kDefaultAttribute = 0x07;
// One less than the text bytes of an entry, which makes 16. It bounds allowed lists and the limits
// of real fields alike.
constexpr int kMaxListLength = runtime::kEntryTextLength - 1;

// The text is a view into the source, which has to stay alive while lines are in use.
struct Line {
    std::string_view text;
    int number = 0;
};

struct Colour {
    std::uint8_t attribute = kDefaultAttribute;
    SourcePlace place;
};

// Both corners are counted from 1 and belong to the region, so equal corners mean one cell.
struct Region {
    int top = 0, left = 0, bottom = 0, right = 0;
    char32_t letter = 0;
    SourcePlace place;
};

// A block of the picture or the paint layer: its lines as code points.
struct Block {
    // Rows keep the length they were written with, counted in characters rather than bytes.
    // lineNumbers runs parallel to rows, so that an error found later can still name its line.
    std::vector<std::vector<char32_t>> rows;
    std::vector<int> lineNumbers;
    SourcePlace start;
    SourcePlace end;
    bool present = false;
};

// Splits at line feeds and drops a carriage return before them. A line feed at the very end opens
// no further line: "a" with or without one gives one line, and empty text gives none.
std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    int number = 1;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (end == text.size() && line.empty() && start == text.size()) break;
        lines.push_back({line, number++});
        start = end + 1;
    }
    return lines;
}

// Takes the whole text or nothing: "12x", an empty text, a lone sign and a number too big for long
// all give no value. The plus is skipped by hand because from_chars accepts only a minus.
std::optional<long> ParseInteger(std::string_view text) {
    long value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last) return {};
    return value;
}

// A form file or any other binary file given as a source gets one plain
// message, not a puzzling one about its first "line".
void CheckIsText(std::string_view text) {
    constexpr std::size_t kLookedAt = 1024;
    // The bound applies to where a character starts, so one that straddles byte 1024 is still
    // decoded whole and not taken for broken UTF-8. Empty text passes here and is reported by
    // finish.
    for (std::size_t i = 0; i < std::min(text.size(), kLookedAt);) {
        const Utf8Char c = DecodeUtf8(text, i);
        if (c.code == 0 || c.code == 0xFFFFFFFF) {
            throw FormError({}, std::string("not a form source: ") +
                                    (c.code == 0 ? "it holds a NUL byte" : "it is not UTF-8 text") +
                                    " (formc dump shows a form file)");
        }
        i += static_cast<std::size_t>(c.bytes);
    }
}

// Collects the design along with the colours, regions and blocks that are worked into its cells at
// the end. An object serves one run, since the design is moved out.
class SourceReader {
  public:
    explicit SourceReader(std::string_view text) : lines_(SplitLines(text)) {}

    FormDesign run() {
        // The index is a member because readBlock advances it too. It leaves the index on the
        // block's end line, and the increment here goes on to the line after.
        for (index_ = 0; index_ < lines_.size(); ++index_) readLine();
        finish();
        return std::move(design_);
    }

  private:
    [[noreturn]] void fail(SourcePlace place, const std::string& message) const {
        throw FormError(place, message);
    }
    // Good only while a line is being read. After the loop the index stands past the last line,
    // which is why finish and what it calls use stored places.
    SourcePlace placeOf(const Token& token) const { return {lines_[index_].number, token.column}; }
    SourcePlace lineStart() const { return {lines_[index_].number, 1}; }

    // The text may be just a part of the token, as with the two halves of "3,5"; errors then point
    // at the start of the token. Both bounds are inclusive.
    long number(const Token& token, std::string_view text, long low, long high, const char* what) {
        std::optional<long> value = ParseInteger(text);
        if (!value)
            fail(placeOf(token),
                 std::string(what) + " must be a whole number, not " + Quoted(text));
        if (*value < low || *value > high) {
            fail(placeOf(token), std::string(what) + " " + std::to_string(*value) + " is outside " +
                                     std::to_string(low) + " to " + std::to_string(high));
        }
        return *value;
    }

    // "ROW,COLUMN" as written in the source.
    PositionPair rowColumn(const Token& token, std::string_view text, const char* what) {
        // Split at the first comma. In "3,5,7" the second half is "5,7", which number refuses, so
        // no separate test for more commas is needed.
        const std::size_t comma = text.find(',');
        if (comma == std::string_view::npos)
            fail(placeOf(token), std::string(what) + " is written ROW,COLUMN, not " + Quoted(text));
        const long row = number(token, text.substr(0, comma), 1, kScreenRows, "the row");
        const long column = number(token, text.substr(comma + 1), 1, kScreenColumns, "the column");
        return {static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column)};
    }

    void readLine() {
        const std::vector<Token> tokens = Tokenize(lines_[index_].text, lines_[index_].number);
        if (tokens.empty()) return;
        const std::string& keyword = tokens[0].text;
        // The form line has to lead because field lines are refused or taken by the form's type.
        if (!haveForm_ && keyword != "form")
            fail(placeOf(tokens[0]), "a form source begins with its form line (form TYPE ...)");
        if (keyword == "form") {
            readForm(tokens);
        } else if (keyword == "colour" || keyword == "color") {
            readColour(tokens);
        } else if (keyword == "region") {
            readRegion(tokens);
        } else if (keyword == "picture" || keyword == "paint") {
            if (tokens.size() > 1)
                fail(placeOf(tokens[1]), "nothing follows " + Quoted(keyword) + " on its line");
            readBlock(keyword == "picture" ? picture_ : paint_, keyword);
        } else if (keyword == "field") {
            readField(tokens);
        } else {
            fail(placeOf(tokens[0]), Quoted(keyword) +
                                         " begins no line of a form source (form, colour, "
                                         "region, picture, paint, field)");
        }
    }

    void readForm(const std::vector<Token>& tokens) {
        if (haveForm_) fail(placeOf(tokens[0]), "a source has one form line");
        haveForm_ = true;
        design_.formPlace = placeOf(tokens[0]);
        if (tokens.size() < 2)
            fail(placeOf(tokens[0]), "the form line names the form type: form 1, 2 or 3");
        design_.type =
            static_cast<std::uint8_t>(number(tokens[1], tokens[1].text, 1, 3, "the form type"));
        // The words come in pairs, and the inner increment takes the value. When a word is
        // repeated the last one counts, and the same goes for at and offset, which both set the
        // position.
        for (std::size_t i = 2; i < tokens.size(); ++i) {
            const Token& word = tokens[i];
            if (i + 1 >= tokens.size()) fail(placeOf(word), Quoted(word.text) + " needs a value");
            const Token& value = tokens[++i];
            if (word.text == "at") {
                const PositionPair at = rowColumn(value, value.text, "the form's place");
                // Two bytes a cell, rows and columns counted from 0: at 3,5 gives 2 * (2 * 80 + 4)
                // = 328.
                design_.position = static_cast<std::uint16_t>(
                    2 * ((at.row - 1) * kScreenColumns + (at.column - 1)));
            } else if (word.text == "offset") {
                // Any 16-bit value is taken here; an odd one or one beyond the screen is refused
                // when the design is compiled.
                design_.position =
                    static_cast<std::uint16_t>(number(value, value.text, 0, 65535, "the offset"));
            } else if (word.text == "size") {
                const std::size_t x = value.text.find('x');
                if (x == std::string::npos)
                    fail(placeOf(value), "the size is written WIDTHxHEIGHT, such as 80x24");
                design_.width =
                    static_cast<int>(number(value, std::string_view(value.text).substr(0, x), 1,
                                            kScreenColumns, "the width"));
                design_.height =
                    static_cast<int>(number(value, std::string_view(value.text).substr(x + 1), 1,
                                            kScreenRows, "the height"));
                // From here on the picture must have exactly this many rows, and shorter rows are
                // filled up with blanks. Without a size the picture decides.
                haveSize_ = true;
            } else if (word.text == "extent") {
                // The type can be tested at once, as it stands in front of all the pairs.
                if (design_.type != 3)
                    fail(placeOf(word), "only a type 3 form has an image extent");
                design_.extent =
                    static_cast<int>(number(value, value.text, runtime::kMinImageExtent,
                                            runtime::kMaxImageExtent, "the image extent"));
            } else {
                fail(placeOf(word),
                     Quoted(word.text) + " is not part of a form line (at, offset, size, extent)");
            }
        }
    }

    // One letter means one code point that fills the whole token, whatever its length in bytes, so
    // letters outside ASCII work as well.
    char32_t letter(const Token& token) {
        const Utf8Char c = DecodeUtf8(token.text, 0);
        if (static_cast<std::size_t>(c.bytes) != token.text.size() || c.code == platform::kNotUtf8)
            fail(placeOf(token), "a paint letter is one character, not " + Quoted(token.text));
        return c.code;
    }

    void readColour(const std::vector<Token>& tokens) {
        if (tokens.size() < 3)
            fail(lineStart(), "a colour line is: colour LETTER FOREGROUND [on BACKGROUND] [blink]");
        const char32_t name = letter(tokens[1]);
        if (colours_.count(name) != 0)
            fail(placeOf(tokens[1]),
                 "the paint letter " + tokens[1].text + " has a colour already");
        std::vector<std::string> words;
        for (std::size_t i = 2; i < tokens.size(); ++i) words.push_back(tokens[i].text);
        std::string why;
        std::optional<std::uint8_t> attribute = ParseColour(words, why);
        if (!attribute) fail(placeOf(tokens[2]), why);
        colours_[name] = {*attribute, placeOf(tokens[1])};
        // Must stand before the push_back, because an empty order is what marks the first colour.
        // Its attribute becomes that of all cells nothing else colours.
        if (colourOrder_.empty()) defaultLetter_ = name;
        colourOrder_.push_back(name);
    }

    void readRegion(const std::vector<Token>& tokens) {
        if (tokens.size() != 5 || tokens[2].text != "to")
            fail(lineStart(), "a region line is: region TOP,LEFT to BOTTOM,RIGHT LETTER");
        const PositionPair from = rowColumn(tokens[1], tokens[1].text, "a region's corner");
        const PositionPair to = rowColumn(tokens[3], tokens[3].text, "a region's corner");
        if (to.row < from.row || to.column < from.column)
            fail(placeOf(tokens[3]), "a region's second corner lies below and right of its first");
        // Neither the letter's colour nor the fit within the form is checked yet: the colour line
        // may still follow, and the size may be known only from the picture. fillCells does both.
        regions_.push_back(
            {from.row, from.column, to.row, to.column, letter(tokens[4]), placeOf(tokens[4])});
    }

    // The lines of a block are taken as they stand, without splitting them into tokens, so blanks
    // count and a row may begin with a word such as field.
    void readBlock(Block& block, const std::string& keyword) {
        if (block.present) fail(lineStart(), "a source has one " + keyword + " block");
        block.present = true;
        block.start = lineStart();
        const std::string end = "end " + keyword;
        for (++index_; index_ < lines_.size(); ++index_) {
            const std::string_view text = lines_[index_].text;
            // The end line must match exactly. With a blank before or behind it, it is read as one
            // more row.
            if (text == end) {
                block.end = lineStart();
                return;
            }
            std::vector<char32_t> row;
            for (std::size_t i = 0; i < text.size();) {
                const Utf8Char c = DecodeUtf8(text, i);
                // Bytes that are no UTF-8 go into the row as well; for the picture,
                // pictureCharacter refuses them later with row and column.
                row.push_back(c.code);
                i += static_cast<std::size_t>(c.bytes);
            }
            // An empty line is a row too, and counts towards the height.
            block.rows.push_back(std::move(row));
            block.lineNumbers.push_back(lines_[index_].number);
        }
        fail(block.start, "the " + keyword + " block has no \"" + end + "\" line");
    }

    // ---- fields -------------------------------------------------------------

    void readField(const std::vector<Token>& tokens) {
        if (design_.type != 3)
            fail(placeOf(tokens[0]), "only a type 3 form has fields; this is a type " +
                                         std::to_string(design_.type) + " form");
        // Six tokens are the least, since readPositions looks at the sixth without testing that it
        // is there.
        if (tokens.size() < 6)
            fail(lineStart(),
                 "a field line is: field NAME TYPE JUSTIFICATION LENGTH at ROW,COLUMN ...");
        FieldDesign field;
        field.place = placeOf(tokens[0]);
        field.name = fieldName(tokens[1]);
        field.type = letterOrWord(tokens[2], TypeWords(), "type");
        field.justification = letterOrWord(tokens[3], JustificationWords(), "justification");
        field.length = static_cast<int>(
            number(tokens[4], tokens[4].text, 1, runtime::kMaxFieldLength, "the length"));
        std::size_t i = readPositions(tokens, field);
        const bool numeric = field.type == 'I' || field.type == 'R';
        // The digits start out as the field's length, held to the 255 a byte can take. This has to
        // happen before the options are read, so that digits= can replace it.
        if (numeric) {
            field.hasFormat = true;
            field.format.integerDigits = static_cast<std::uint8_t>(std::min(field.length, 255));
        }
        // Remembers where each KEY=VALUE stood, to refuse a second one and to let checkLimits
        // point at the right token.
        std::map<std::string, SourcePlace> seen;
        for (; i < tokens.size(); ++i) readOption(tokens[i], field, seen);
        if (field.type == 'C' && !field.allowed)
            fail(field.place, "a listed-characters field needs its list: allowed=\"...\"");
        // The limits wait until all options are in, because digits= and decimals= may come after
        // max= and min=.
        checkLimits(field, seen);
        design_.fields.push_back(std::move(field));
    }

    // The name is measured in bytes and held to the 10 the entry has room for.
    std::string fieldName(const Token& token) {
        const std::string& name = token.text;
        if (name.empty() || name.size() > static_cast<std::size_t>(runtime::kFieldNameLength))
            fail(placeOf(token), "a field name has 1 to 10 characters; " + Quoted(name) + " has " +
                                     std::to_string(name.size()));
        for (char c : name) {
            // Bytes above 7Eh are refused whether char is signed or not: they are either below the
            // blank or not below 7Fh.
            const bool allowed = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                 (c > ' ' && c < 0x7F &&
                                  std::string_view(",=+\"").find(c) == std::string_view::npos &&
                                  !(c >= 'a' && c <= 'z'));
            if (!allowed)
                fail(placeOf(token), "the field name " + Quoted(name) +
                                         " may hold capitals, digits and signs other than , = + \" "
                                         "(commands find names folded to capitals)");
        }
        for (const FieldDesign& other : design_.fields) {
            if (other.name == name)
                fail(placeOf(token),
                     "the field " + name +
                         " is defined twice; the runtime would only find the first");
        }
        return name;
    }

    std::uint8_t letterOrWord(const Token& token, std::span<const Word> words, const char* what) {
        // A single capital is taken as its own byte even when no word stands for it, so a type or
        // justification without a word can still be written.
        if (token.text.size() == 1 && token.text[0] >= 'A' && token.text[0] <= 'Z')
            return static_cast<std::uint8_t>(token.text[0]);
        if (std::optional<std::uint8_t> value = LookUpWord(words, token.text)) return *value;
        std::string known;
        for (const Word& word : words)
            known += (known.empty() ? "" : ", ") + std::string(word.word);
        fail(placeOf(token), Quoted(token.text) + " is not a field " + what + " (" + known +
                                 ", or a capital letter)");
    }

    // Returns the index of the first token behind the positions, where the options begin. The
    // caller has made sure that token 5 exists.
    std::size_t readPositions(const std::vector<Token>& tokens, FieldDesign& field) {
        const Token& word = tokens[5];
        if (word.text != "at" && word.text != "array")
            fail(placeOf(word),
                 "the field's place follows its length: at ROW,COLUMN or array ROW,COLUMN ...");
        field.array = word.text == "array";
        std::size_t i = 6;
        // A leading digit is what tells a position from an option. After at the loop stops at one,
        // so a second position is left to readOption.
        while (i < tokens.size() && !tokens[i].text.empty() && tokens[i].text[0] >= '0' &&
               tokens[i].text[0] <= '9') {
            const PositionPair at = rowColumn(tokens[i], tokens[i].text, "a field's place");
            // The field may run over the end of its row, but not past the last cell. At 25,71 the
            // cells before it are 1990, so a length of 10 just fits the 2000 and 11 is refused.
            if ((at.row - 1) * kScreenColumns + (at.column - 1) + field.length >
                kScreenColumns * kScreenRows)
                fail(placeOf(tokens[i]), "a field of " + std::to_string(field.length) +
                                             " cells at " + Quoted(tokens[i].text) +
                                             " runs past the end of the screen");
            field.positions.push_back(at);
            ++i;
            if (!field.array) break;
        }
        if (field.positions.empty()) fail(placeOf(word), "\"" + word.text + "\" needs ROW,COLUMN");
        // The count has to fit the one byte it gets in the field's entry.
        if (field.positions.size() > static_cast<std::size_t>(runtime::kMaxOccurrences))
            fail(placeOf(word), "an array has at most 255 occurrences");
        return i;
    }

    void readOption(const Token& token, FieldDesign& field,
                    std::map<std::string, SourcePlace>& seen) {
        const std::size_t equals = token.text.find('=');
        // Without an equals sign the token is a flag word. Flags are joined bit by bit, so
        // repeating one changes nothing.
        if (equals == std::string::npos) {
            std::optional<std::uint8_t> flag = LookUpWord(FlagWords(), token.text);
            if (!flag)
                fail(placeOf(token), Quoted(token.text) +
                                         " is neither a flag (autoexit, required, upper, "
                                         "hidden, protected) nor KEY=VALUE");
            field.flags |= *flag;
            return;
        }
        // Split at the first equals sign, so the value itself may contain more of them.
        const std::string key = token.text.substr(0, equals);
        const std::string value = token.text.substr(equals + 1);
        if (seen.count(key) != 0) fail(placeOf(token), Quoted(key + "=") + " is given twice");
        seen[key] = placeOf(token);
        const bool numeric = field.type == 'I' || field.type == 'R';
        const bool formatKey = key == "digits" || key == "decimals" || key == "sign" ||
                               key == "separator" || key == "max" || key == "min";
        if (formatKey && !numeric)
            fail(placeOf(token), key + "= belongs to integer and real fields only");
        if (key == "digits") {
            field.format.integerDigits =
                static_cast<std::uint8_t>(number(token, value, 1, 255, "digits"));
        } else if (key == "decimals") {
            field.format.decimals =
                static_cast<std::uint8_t>(number(token, value, 0, 255, "decimals"));
        } else if (key == "sign") {
            std::optional<std::uint8_t> style = LookUpWord(SignWords(), value);
            // A sign style is a known word or, failing that, a plain number from 0 to 255, so a
            // style without a word can be written as well.
            field.format.signStyle =
                style ? *style : static_cast<std::uint8_t>(number(token, value, 0, 255, "sign"));
        } else if (key == "separator") {
            const std::string separator = ReadTextValue(value, placeOf(token), false);
            if (separator.size() != 1)
                fail(placeOf(token), "the thousands separator is one character");
            field.format.separator = static_cast<std::uint8_t>(separator[0]);
        } else if (key == "max" || key == "min") {
            (key == "max" ? field.maximum : field.minimum) =
                ReadTextValue(value, placeOf(token), false);
        } else if (key == "allowed") {
            if (field.type != 'C')
                fail(placeOf(token), "allowed= belongs to listed-characters fields only");
            field.allowed = ReadTextValue(value, placeOf(token), true);
            if (field.allowed->empty() ||
                field.allowed->size() > static_cast<std::size_t>(kMaxListLength))
                fail(placeOf(token), "an allowed list has 1 to 16 characters");
            if (field.allowed->find('\0') != std::string::npos)
                fail(placeOf(token), "an allowed list cannot hold character 0: it ends the list");
        } else if (key == "help") {
            field.help = ReadTextValue(value, placeOf(token), false);
            if (field.help->size() > static_cast<std::size_t>(runtime::kMaxHelpLength))
                fail(placeOf(token), "a help text has at most 79 characters; this one has " +
                                         std::to_string(field.help->size()));
            if (field.help->find('\0') != std::string::npos)
                fail(placeOf(token), "a help text cannot hold character 0: it ends the text");
        } else {
            fail(placeOf(token), Quoted(key) +
                                     " is not a field option (digits, decimals, sign, "
                                     "separator, max, min, allowed, help)");
        }
    }

    // Checks both limits and fills in what the format entry needs. A limit of an integer field is
    // also stored as a number there; one of a real field stays text, which the compiler writes out
    // as it is.
    void checkLimits(FieldDesign& field, const std::map<std::string, SourcePlace>& seen) {
        struct Limit {
            const std::optional<std::string>& text;
            const char* key;
            std::int16_t& integer;
        };
        // The loop variable is const, but its integer member is a reference, so the assignment
        // below reaches the field's own format.
        for (const Limit& limit : {Limit{field.maximum, "max", field.format.maximum},
                                   Limit{field.minimum, "min", field.format.minimum}}) {
            if (!limit.text) continue;
            // Safe to look up only because the limit is set, and a limit is set by the option that
            // also recorded its place.
            const SourcePlace place = seen.at(limit.key);
            // Not an integer field means a real one here, as readOption lets no other type have
            // max= or min=.
            if (field.type != 'I') {
                checkRealLimit(*limit.text, field.format.integerDigits, field.format.decimals,
                               place, limit.key);
                continue;
            }
            std::optional<long> value = ParseInteger(*limit.text);
            if (!value || *value < -32768 || *value > 32767)
                fail(place, std::string(limit.key) +
                                "= of an integer field is a whole number from -32768 to 32767");
            limit.integer = static_cast<std::int16_t>(*value);
        }
        field.format.maximumApplies = field.maximum.has_value();
        field.format.minimumApplies = field.minimum.has_value();
        // Compared as numbers, after the loop has stored both; equal limits are allowed.
        if (field.type == 'I' && field.maximum && field.minimum &&
            field.format.minimum > field.format.maximum)
            fail(seen.at("min"), "min= is above max=");
    }

    // A limit with more decimals than the field shows could pass a value that
    // then fails once it is rounded for showing, so it is refused here.
    void checkRealLimit(const std::string& text, int digits, int decimals, SourcePlace place,
                        const char* key) {
        std::size_t i = 0;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        int integerDigits = 0;
        // Leading zeros do not count as integer digits, while every decimal does. In "-007.50"
        // there is one integer digit and there are two decimals, so it passes with digits=1 and
        // decimals=2.
        bool leading = true;
        std::size_t digitsSeen = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digitsSeen) {
            if (text[i] != '0') leading = false;
            if (!leading) ++integerDigits;
        }
        int fractionDigits = 0;
        if (i < text.size() && text[i] == '.') {
            for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
                ++digitsSeen;
                ++fractionDigits;
            }
        }
        // Anything left over, such as the e of "1e5", stops the scan early and shows up here. "5."
        // and ".5" pass, but a lone point or sign has no digit and is refused.
        if (i != text.size() || digitsSeen == 0)
            fail(place, std::string(key) +
                            "= of a real field is a decimal number such as -10 or 99999.99");
        // The 16 include the sign, the point and any leading zeros, because the text is stored as
        // written.
        if (text.size() > static_cast<std::size_t>(kMaxListLength))
            fail(place, std::string(key) + "= has at most 16 characters");
        if (integerDigits > digits)
            fail(place, std::string(key) + "= has more integer digits than the field's digits=" +
                            std::to_string(digits));
        if (fractionDigits > decimals)
            fail(place, std::string(key) + "= has more decimals than the field shows (decimals=" +
                            std::to_string(decimals) + ")");
    }

    // ---- the picture and its colours -------------------------------------------

    void finish() {
        // Reached without a form line only if no line held a token; any other first line has
        // already failed in readLine.
        if (!haveForm_)
            fail({1, 1}, "the source is empty: a form source begins with its form line");
        if (!picture_.present)
            fail(design_.formPlace, "a form needs its picture (picture ... end picture)");
        design_.picturePlace = picture_.start;
        // The longest row sets the width and the number of rows the height. This has to be settled
        // before the shape checks and fillCells, which both work from it.
        if (!haveSize_) {
            design_.height = static_cast<int>(picture_.rows.size());
            for (const auto& row : picture_.rows)
                design_.width = std::max(design_.width, static_cast<int>(row.size()));
            if (design_.width < 1 || design_.width > kScreenColumns || design_.height < 1 ||
                design_.height > kScreenRows)
                fail(picture_.start, "the picture is " + std::to_string(design_.width) + " by " +
                                         std::to_string(design_.height) +
                                         " cells; a form is 1 to 80 wide and 1 to 25 high");
        }
        // The picture must have every row of the form; the paint layer may stop early, and the
        // rows it lacks keep their colours.
        checkBlockShape(picture_, "picture", true);
        if (paint_.present) checkBlockShape(paint_, "paint layer", false);
        fillCells();
    }

    void checkBlockShape(const Block& block, const char* what, bool exact) {
        const int rows = static_cast<int>(block.rows.size());
        if (rows > design_.height || (exact && rows < design_.height)) {
            // With too many rows the error points at the first one in excess, whose index is the
            // height itself; with too few it points at the end line.
            fail(rows > design_.height ? SourcePlace{block.lineNumbers[design_.height], 1}
                                       : block.end,
                 std::string("the ") + what + " has " + std::to_string(rows) +
                     " rows; the form is " + std::to_string(design_.height) + " rows high");
        }
        // Only rows that are too wide are refused. The column named is the first one outside the
        // form.
        for (int r = 0; r < rows; ++r) {
            if (static_cast<int>(block.rows[r].size()) > design_.width)
                fail({block.lineNumbers[r], design_.width + 1},
                     std::string("this row of the ") + what + " is wider than the form's " +
                         std::to_string(design_.width) + " cells");
        }
    }

    std::uint8_t attributeOf(char32_t name, SourcePlace place) {
        auto found = colours_.find(name);
        if (found == colours_.end()) {
            std::string text;
            AppendUtf8(text, name);
            fail(place, "the paint letter " + text + " has no colour line");
        }
        return found->second.attribute;
    }

    // Works in layers, each over the one before: the first colour on every cell, the picture's
    // characters, the regions in the order they were written, then the paint. Regions and paint
    // change attributes alone, so a character never depends on them.
    void fillCells() {
        const std::uint8_t base =
            colourOrder_.empty() ? kDefaultAttribute : colours_[defaultLetter_].attribute;
        design_.cells.assign(static_cast<std::size_t>(design_.width * design_.height), {' ', base});
        for (int r = 0; r < static_cast<int>(picture_.rows.size()); ++r) {
            const auto& row = picture_.rows[r];
            for (int c = 0; c < static_cast<int>(row.size()); ++c)
                design_.cells[r * design_.width + c].character =
                    pictureCharacter(row[c], {picture_.lineNumbers[r], c + 1});
        }
        for (const Region& region : regions_) {
            if (region.bottom > design_.height || region.right > design_.width)
                fail(region.place, "the region reaches beyond the form's " +
                                       std::to_string(design_.width) + " by " +
                                       std::to_string(design_.height) + " cells");
            const std::uint8_t attribute = attributeOf(region.letter, region.place);
            // Region corners count from 1 and cells from 0. With a width of 20, the corner 2,3 is
            // cell 1 * 20 + 2 = 22.
            for (int r = region.top; r <= region.bottom; ++r) {
                for (int c = region.left; c <= region.right; ++c)
                    design_.cells[(r - 1) * design_.width + (c - 1)].attribute = attribute;
            }
        }
        for (int r = 0; r < static_cast<int>(paint_.rows.size()); ++r) {
            const auto& row = paint_.rows[r];
            for (int c = 0; c < static_cast<int>(row.size()); ++c) {
                // A blank leaves the cell as the regions made it, so the paint layer needs letters
                // only where something differs.
                if (row[c] == ' ') continue;
                design_.cells[r * design_.width + c].attribute =
                    attributeOf(row[c], {paint_.lineNumbers[r], c + 1});
            }
        }
    }

    std::uint8_t pictureCharacter(char32_t code, SourcePlace place) {
        // In a cell the marker is character 0, and this glyph is the way to write it. It has to be
        // caught before the code page lookup, which would not give 0 for it.
        if (code == kMarkerGlyph) return 0;
        if (code == '\t') fail(place, "a tab has no width in a picture; draw with blanks");
        const int character = platform::UnicodeToCp437(code);
        // Tested before the general failure, since 0Ah is a valid code page character and would
        // otherwise go through as one.
        if (character == runtime::kMarkerByte)
            fail(place, "character 0Ah (" + NameOfCodePoint(code) +
                            ") cannot stand in a form image: it is read as the menu marker; "
                            "draw a marker with ¦");
        if (character < 0)
            fail(place, code == platform::kNotUtf8
                            ? std::string("this is not UTF-8 text")
                            : "character " + NameOfCodePoint(code) + " is not in code page 437");
        return static_cast<std::uint8_t>(character);
    }

    std::vector<Line> lines_;
    // Shared by run and readBlock, and the base of placeOf and lineStart.
    std::size_t index_ = 0;
    FormDesign design_;
    bool haveForm_ = false;
    bool haveSize_ = false;
    std::map<char32_t, Colour> colours_;
    std::vector<char32_t> colourOrder_;
    // Means something only when colourOrder_ is not empty; fillCells tests that before using it.
    char32_t defaultLetter_ = 0;
    // Kept in source order, because where two regions overlap the later one wins.
    std::vector<Region> regions_;
    Block picture_;
    Block paint_;
};

}  // namespace

// The text has to live only for this call: the design that comes back holds copies and no views.
// The check comes first so that a compiled form given by mistake is named as such, not refused for
// its first word.
FormDesign ReadFormSource(std::string_view text) {
    CheckIsText(text);
    return SourceReader(text).run();
}

}  // namespace wrench::formc
