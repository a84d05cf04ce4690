// SPDX-License-Identifier: Apache-2.0
#include "tools/formc/source_text.h"

#include <cstdio>

#include "platform/ascii_case.h"
#include "platform/cp437.h"

namespace wrench::formc {

namespace {

// Translates between the words, colours and texts of a form source and the bytes of a form, in
// both directions. The tables serve both ways and are searched from the top, so several words may
// be read for one value but only the first is written. Tokenize cuts a line into pieces and leaves
// quotes and escapes in them; ReadTextValue decodes those later, and QuoteText is its counterpart
// for writing. Nothing here keeps state between calls. Errors in quoting or escapes throw
// FormError, while ParseColour hands back a reason for its caller to place.
constexpr Word kTypeWords[] = {
    {"alpha", 'A'}, {"integer", 'I'}, {"real", 'R'}, {"date", 'D'}, {"listed", 'C'}, {"free", 'E'},
};

// Both spellings of the middle one are read; "centre" is written, as it stands first.
constexpr Word kJustificationWords[] = {
    {"left", 'L'}, {"centre", 'C'}, {"center", 'C'}, {"asis", 'F'}, {"right", 'R'},
};

// The lowest and highest bits have plain names, so a form with one of them set can still be
// written as source and read back.
constexpr Word kFlagWords[] = {
    {"bit0", 0x01},
    {"autoexit", runtime::field_flag::kAutoExit},
    {"required", runtime::field_flag::kRequired},
    {"upper", runtime::field_flag::kUpperCase},
    {"hidden", runtime::field_flag::kHidden},
    {"protected", runtime::field_flag::kProtected},
    {"enabled", runtime::field_flag::kEnabled},
    {"bit7", 0x80},
};

// There is no word for 2, so WordFor gives an empty result for it and the writer falls back to the
// number.
constexpr Word kSignWords[] = {{"minus", 0}, {"plusminus", 1}, {"behind", 3}};

// In the order of the attribute's colour numbers; the first word of each is
// the one formc writes.
constexpr Word kColourWords[] = {
    {"black", 0},      {"blue", 1},           {"green", 2},        {"cyan", 3},
    {"red", 4},        {"magenta", 5},        {"brown", 6},        {"light grey", 7},
    {"light gray", 7}, {"grey", 7},           {"gray", 7},         {"dark grey", 8},
    {"dark gray", 8},  {"light blue", 9},     {"light green", 10}, {"light cyan", 11},
    {"light red", 12}, {"light magenta", 13}, {"yellow", 14},      {"white", 15},
};

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = platform::AsciiLower(c);
    return out;
}

// Returns -1 for anything that is not a hex digit, which the callers test before they use the
// value.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes exactly "0x" and two digits: "0x1F" is 1 * 16 + 15 = 31, while "0x7" and "1F" give no
// value.
std::optional<int> ParseHexByte(std::string_view text) {
    if (text.size() != 4 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return {};
    const int high = HexValue(text[2]);
    const int low = HexValue(text[3]);
    if (high < 0 || low < 0) return {};
    return high * 16 + low;
}

// Columns count characters from 1, not bytes, so a message points where an editor does. In "é x"
// the x is at byte 3, because é takes two bytes, but in column 3 counted from 1.
int CharacterColumn(std::string_view line, std::size_t byteIndex) {
    int column = 1;
    for (std::size_t i = 0; i < byteIndex && i < line.size(); ++i) {
        if (!platform::IsUtf8Continuation(static_cast<unsigned char>(line[i]))) ++column;
    }
    return column;
}

}  // namespace

std::span<const Word> TypeWords() {
    return kTypeWords;
}
std::span<const Word> JustificationWords() {
    return kJustificationWords;
}
std::span<const Word> FlagWords() {
    return kFlagWords;
}
std::span<const Word> SignWords() {
    return kSignWords;
}

// Only the word asked for is lowered; the table entries have to be in lower case already, or they
// would never match.
std::optional<std::uint8_t> LookUpWord(std::span<const Word> words, std::string_view word) {
    const std::string lower = Lower(word);
    for (const Word& entry : words) {
        if (entry.word == lower) return entry.value;
    }
    return {};
}

// Empty when no entry has the value; callers must expect that for values read from a form.
std::string_view WordFor(std::span<const Word> words, std::uint8_t value) {
    for (const Word& entry : words) {
        if (entry.value == value) return entry.word;
    }
    return {};
}

// Reads either one hex byte or FOREGROUND [on BACKGROUND] [blink]. Whenever the result is empty,
// why holds the reason. "yellow on blue blink" is 14 | 1 << 4 | 0x80 = 0x9E.
std::optional<std::uint8_t> ParseColour(const std::vector<std::string>& words, std::string& why) {
    if (words.size() == 1) {
        if (std::optional<int> number = ParseHexByte(words[0])) {
            return static_cast<std::uint8_t>(*number);
        }
    }
    // Colour names of two words ("light grey") are joined first.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string word = Lower(words[i]);
        // Needs a word after it: a lone "light" at the end stays as it is and is then refused as
        // no colour.
        if ((word == "light" || word == "dark") && i + 1 < words.size()) {
            names.push_back(word + " " + Lower(words[++i]));
        } else {
            names.push_back(word);
        }
    }
    std::size_t i = 0;
    // Takes the name at i and moves on, so the calls have to follow the order of the words. It
    // sets why itself, both for a missing name and for an unknown one.
    auto colour = [&](const char* role) -> std::optional<std::uint8_t> {
        if (i >= names.size()) {
            why = std::string("a ") + role + " colour is missing";
            return {};
        }
        std::optional<std::uint8_t> value = LookUpWord(kColourWords, names[i]);
        if (!value) why = Quoted(names[i]) + " is not a colour";
        ++i;
        return value;
    };
    std::optional<std::uint8_t> foreground = colour("foreground");
    if (!foreground) return {};
    std::uint8_t background = 0;
    if (i < names.size() && names[i] == "on") {
        ++i;
        std::optional<std::uint8_t> value = colour("background");
        if (!value) return {};
        // The background has three bits in the attribute. A value of 8 or more would run into bit
        // 7, which means blink.
        if (*value > 7) {
            why = "a background is one of the eight dark colours (black to light grey)";
            return {};
        }
        background = *value;
    }
    bool blink = false;
    if (i < names.size() && names[i] == "blink") {
        blink = true;
        ++i;
    }
    // What is left over is an error rather than ignored, so "red blue" is refused at "blue".
    if (i < names.size()) {
        why =
            Quoted(names[i]) + " does not belong in a colour (FOREGROUND [on BACKGROUND] [blink])";
        return {};
    }
    return static_cast<std::uint8_t>(*foreground | (background << 4) | (blink ? 0x80 : 0));
}

// Always names the background, even black. The masks leave 0 to 15 and 0 to 7, which are all in
// the table, so a word is found for every attribute: 0x9E gives "yellow on blue blink".
std::string DescribeColour(std::uint8_t attribute) {
    std::string text(WordFor(kColourWords, attribute & 0x0F));
    text += " on ";
    text += WordFor(kColourWords, (attribute >> 4) & 0x07);
    if (attribute & 0x80) text += " blink";
    return text;
}

// Character 0 is shown by a marker glyph of its own, not by the code page conversion.
std::string PictureGlyph(std::uint8_t character) {
    std::string out;
    AppendUtf8(out, character == 0 ? kMarkerGlyph : platform::Cp437ToUnicode(character));
    return out;
}

// Shortens a text for a message. The cut is counted in characters and end moves by whole ones, so
// a UTF-8 sequence is never split; the dots appear only if something was cut.
std::string Quoted(std::string_view text) {
    std::size_t end = 0;
    int characters = 0;
    while (end < text.size() && characters < kLongestQuote) {
        end += static_cast<std::size_t>(DecodeUtf8(text, end).bytes);
        ++characters;
    }
    std::string quoted = "\"";
    quoted.append(text.substr(0, end));
    quoted.append(end < text.size() ? "...\"" : "\"");
    return quoted;
}

// Control characters below 0x20, 0x7F and values past the Unicode range get the number alone; for
// the rest the character follows in brackets.
std::string NameOfCodePoint(char32_t code) {
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
    std::string text = number;
    if (code >= 0x20 && code != 0x7F && code < 0x110000) {
        text += " (";
        AppendUtf8(text, code);
        text += ")";
    }
    return text;
}

std::vector<Token> Tokenize(std::string_view line, int lineNumber) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        // Starts a comment only where a token could begin; a '#' inside a token belongs to it.
        if (line[i] == '#') break;
        Token token;
        token.column = CharacterColumn(line, i);
        bool quoted = false;
        // Blanks end a token only outside quotes, so help="two words" is one token, name and
        // quotes included.
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '"') quoted = !quoted;
            // Copies the backslash here and the character after it below, so an escaped quote mark
            // does not close the text.
            if (quoted && line[i] == '\\' && i + 1 < line.size()) token.text.push_back(line[i++]);
            token.text.push_back(line[i++]);
        }
        // Points at the start of the token, since the line simply ran out without a closing quote.
        if (quoted) throw FormError({lineNumber, token.column}, "a quoted text is not closed");
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Turns the text after the = into code page 437 bytes. Escapes count only inside quotes; in an
// unquoted value a backslash is an ordinary character.
std::string ReadTextValue(std::string_view value, SourcePlace place, bool allowedList) {
    const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    if (quoted) value = value.substr(1, value.size() - 2);
    std::string bytes;
    for (std::size_t i = 0; i < value.size();) {
        if (value[i] == '\\' && quoted) {
            if (i + 1 >= value.size()) throw FormError(place, "a text ends with a lone \\");
            const char escape = value[i + 1];
            if (escape == '\\' || escape == '"') {
                bytes.push_back(escape);
                // Each branch moves i past the whole escape: 2 for a pair, 4 for \xHH, where
                // "\x41" gives 4 * 16 + 1 = 65, an 'A'. An \x without two hex digits falls through
                // to the error below.
                i += 2;
            } else if (escape == 'x' && i + 3 < value.size() && HexValue(value[i + 2]) >= 0 &&
                       HexValue(value[i + 3]) >= 0) {
                bytes.push_back(
                    static_cast<char>(HexValue(value[i + 2]) * 16 + HexValue(value[i + 3])));
                i += 4;
            } else if (allowedList && (escape == 'a' || escape == 'd')) {
                bytes.push_back(
                    static_cast<char>(escape == 'a' ? runtime::kAnyLetter : runtime::kAnyDigit));
                i += 2;
            } else {
                throw FormError(place, std::string("\\") + escape +
                                           " is not an escape here (\\\\ \\\" \\xHH" +
                                           (allowedList ? " \\a \\d)" : ")"));
            }
            continue;
        }
        const Utf8Char c = DecodeUtf8(value, i);
        const int character = platform::UnicodeToCp437(c.code);
        // Negative means the code page has no such character; it is refused rather than replaced,
        // since each character has to become exactly one byte.
        if (character < 0) {
            throw FormError(place, "character " + NameOfCodePoint(c.code) +
                                       " is not in code page 437 (write \\xHH for a byte)");
        }
        bytes.push_back(static_cast<char>(character));
        i += static_cast<std::size_t>(c.bytes);
    }
    return bytes;
}

// Writes bytes so that ReadTextValue, given the same allowedList, reads them back. The flag has to
// agree on both sides, as \a and \d are errors without it.
std::string QuoteText(std::string_view bytes, bool allowedList) {
    std::string out = "\"";
    for (char byte : bytes) {
        const auto c = static_cast<std::uint8_t>(byte);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (allowedList && c == runtime::kAnyLetter) {
            out += "\\a";
        } else if (allowedList && c == runtime::kAnyDigit) {
            out += "\\d";
        } else if (c == 0 || c == 0xFF) {
            // Character 0 has no glyph of its own, and FFh is an invisible blank.
            char escape[8];
            // Two digits always, since the reader insists on exactly two.
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else {
            AppendUtf8(out, platform::Cp437ToUnicode(c));
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace wrench::formc
