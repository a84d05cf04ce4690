// SPDX-License-Identifier: Apache-2.0
// The shared text helpers: UTF-8 both ways and ASCII case folding.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/ascii_case.h"
#include "platform/utf8.h"

namespace wrench {
namespace {

TEST(Utf8, EachLengthEncodesToItsBytesAndDecodesBack) {
    struct Case {
        char32_t code;
        const char* bytes;
    };
    for (const Case& c :
         {Case{U'A', "A"}, Case{U'\u00E9', "\xC3\xA9"}, Case{U'\u2550', "\xE2\x95\x90"},
          Case{U'\U0001F600', "\xF0\x9F\x98\x80"}}) {
        // U+00E9 as an example: the bits 11101001 split into 00011 and 101001, giving C3 and A9.
        std::string encoded;
        platform::AppendUtf8(encoded, c.code);
        EXPECT_EQ(encoded, c.bytes) << std::hex << static_cast<unsigned>(c.code);
        const platform::Utf8Char decoded = platform::DecodeUtf8(encoded, 0);
        EXPECT_EQ(decoded.code, c.code);
        EXPECT_EQ(decoded.bytes, static_cast<int>(encoded.size()));
    }
}

TEST(Utf8, AByteThatStartsNoWholeSequenceIsOneByteOfNoCharacter) {
    // Joined from two parts because a hex escape takes in every hex digit that follows: "\xC3A"
    // would be read as one number.
    const std::string leadThenLetter = std::string("\xC3") + 'A';
    // Lone continuation bytes, leads whose sequence is cut short or broken by a letter, and bytes
    // that cannot lead at all.
    for (const std::string& text :
         {std::string("\x80"), std::string("\xBF"), std::string("\xC3"), leadThenLetter,
          std::string("\xE2\x95"), std::string("\xF8\x80\x80\x80"), std::string("\xFF\x80")}) {
        const platform::Utf8Char decoded = platform::DecodeUtf8(text, 0);
        EXPECT_EQ(decoded.code, platform::kNotUtf8) << text;
        // A length of 1 lets a reader step on by one byte, so the "A" after the broken lead is
        // still read as itself.
        EXPECT_EQ(decoded.bytes, 1) << text;
    }
    // A sequence is read from where it starts, within the text.
    EXPECT_EQ(platform::DecodeUtf8("x\xC3\xA9", 1).code, U'\u00E9');
    // The second byte does lie in memory behind the view, but the view ends before it, so it must
    // not be used.
    EXPECT_EQ(platform::DecodeUtf8(std::string_view("\xC3\xA9", 1), 0).code, platform::kNotUtf8);
}

TEST(AsciiCase, FoldsTheAsciiLettersAndLeavesEveryOtherByte) {
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<std::uint8_t>(c);
        const bool ascii = c < 0x80;
        // From 0x80 up the byte itself is expected, since what toupper does there depends on the
        // locale.
        EXPECT_EQ(platform::AsciiUpper(byte), ascii ? std::toupper(c) : c) << c;
        EXPECT_EQ(platform::AsciiLower(byte), ascii ? std::tolower(c) : c) << c;
    }
    EXPECT_EQ(platform::AsciiUpper('q'), 'Q');
    // Where plain char is signed this argument is negative, and it still has to come back
    // unchanged.
    EXPECT_EQ(platform::AsciiUpper('\x82'), '\x82');  // é in code page 437
}

}  // namespace
}  // namespace wrench
