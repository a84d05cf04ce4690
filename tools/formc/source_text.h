// SPDX-License-Identifier: Apache-2.0
// The vocabulary of form sources, shared by the reader and the writer so that
// what one writes the other reads: the words for types, justifications,
// flags, sign styles and colours, UTF-8 and code page 437 text, quoted
// strings and the tokens of a line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/utf8.h"
#include "tools/formc/form_design.h"

namespace wrench::formc {

// The glyph a picture uses for character 0, the invisible menu item marker.
// It is not in code page 437, so it can never mean anything else.
inline constexpr char32_t kMarkerGlyph = 0x00A6;  // ¦

struct Word {
    std::string_view word;
    std::uint8_t value;
};

std::span<const Word> TypeWords();
std::span<const Word> JustificationWords();
std::span<const Word> FlagWords();
std::span<const Word> SignWords();

std::optional<std::uint8_t> LookUpWord(std::span<const Word> words, std::string_view word);
// The first word for value, or an empty view.
std::string_view WordFor(std::span<const Word> words, std::uint8_t value);

// The attribute of a colour description ("yellow on blue blink") or of a
// number ("0x1E"); the description in the words formc writes.
std::optional<std::uint8_t> ParseColour(const std::vector<std::string>& words, std::string& why);
std::string DescribeColour(std::uint8_t attribute);

using platform::AppendUtf8;
using platform::DecodeUtf8;
using platform::Utf8Char;
// The UTF-8 of one code page 437 character as a picture shows it (character
// 0 as the marker glyph).
std::string PictureGlyph(std::uint8_t character);
// Source text quoted for a message: at most its first 40 characters, then
// "..." when there was more.
inline constexpr int kLongestQuote = 40;
std::string Quoted(std::string_view text);
// "U+00E9 (é)" for messages.
std::string NameOfCodePoint(char32_t code);

// A token of a source line: its text and the column (from 1, in characters)
// where it begins. A token ends at a blank outside double quotes; a token
// that begins with "#" starts a comment that runs to the end of the line.
struct Token {
    std::string text;
    int column = 1;
};
std::vector<Token> Tokenize(std::string_view line, int lineNumber);

// A quoted or bare value as code page 437 bytes. In an allowed-character
// list \a and \d stand for the letter and digit wildcards.
std::string ReadTextValue(std::string_view value, SourcePlace place, bool allowedList);
// The value written so that ReadTextValue gives back the same bytes.
std::string QuoteText(std::string_view bytes, bool allowedList);

}  // namespace wrench::formc
