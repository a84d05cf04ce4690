// SPDX-License-Identifier: Apache-2.0
// The one reading of command lines that every tool and the program share:
// both spellings of a value, "--", and the one wording of each problem.
#include "app/tools/tool_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wrench {
namespace {

using app::OptionRow;
using app::ToolArguments;

enum { kAsOf, kCsv, kOut };
constexpr OptionRow kRows[] = {
    {"--as-of", nullptr, "a date MM/DD/YYYY"},
    {"--csv", nullptr, nullptr},
    {"--out", "-o", "a file"},
};

struct Parsed {
    std::string problem;
    ToolArguments arguments;
};

Parsed Parse(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    Parsed parsed;
    parsed.problem = app::ParseToolArguments(kRows, static_cast<int>(argv.size()), argv.data(),
                                             parsed.arguments);
    return parsed;
}

TEST(ToolOptions, AValueComesAfterTheNameOrAfterAnEqualsSignAndAShortNameTakesItToo) {
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"shop", "--as-of", "01/05/2027", "-o", "x.csv"},
          std::vector<std::string>{"--as-of=01/05/2027", "shop", "--out=x.csv"},
          std::vector<std::string>{"--out", "x.csv", "--as-of", "01/05/2027", "shop"}}) {
        const Parsed parsed = Parse(words);
        EXPECT_EQ(parsed.problem, "") << words[0];
        EXPECT_EQ(parsed.arguments.values[kAsOf], "01/05/2027");
        EXPECT_EQ(parsed.arguments.values[kOut], "x.csv");
        EXPECT_FALSE(parsed.arguments.given[kCsv]);
        EXPECT_EQ(parsed.arguments.operands, std::vector<std::string>{"shop"});
    }
}

TEST(ToolOptions, DoubleDashEndsTheOptionsAndALoneDashIsAnOperand) {
    const Parsed parsed = Parse({"shop", "--", "--csv", "-", "-o"});
    EXPECT_EQ(parsed.problem, "");
    EXPECT_FALSE(parsed.arguments.given[kCsv]);
    EXPECT_EQ(parsed.arguments.operands, (std::vector<std::string>{"shop", "--csv", "-", "-o"}));
    EXPECT_EQ(Parse({"-", "--csv"}).arguments.operands, std::vector<std::string>{"-"});
}

TEST(ToolOptions, EachProblemHasOneWording) {
    struct Case {
        std::vector<std::string> words;
        const char* problem;
    };
    const Case cases[] = {
        {{"shop", "--xml"}, "unknown option --xml"},
        {{"shop", "--xml=1"}, "unknown option --xml"},
        {{"shop", "-x"}, "unknown option -x"},
        {{"shop", "--as-of"}, "--as-of needs a date MM/DD/YYYY"},
        {{"shop", "--as-of="}, "--as-of needs a date MM/DD/YYYY"},
        {{"shop", "-o", ""}, "-o needs a file"},
        {{"shop", "--csv=yes"}, "--csv takes no value"},
        {{"shop", "--csv", "--csv"}, "--csv given twice"},
        {{"--as-of=01/01/2027", "--as-of", "01/02/2027"}, "--as-of given twice"},
        {{"-o", "a", "--out=b"}, "--out given twice"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.words).problem, c.problem) << c.words.back();
}

TEST(ToolOptions, HelpStopsTheReadingBeforeAnyLaterProblem) {
    for (const char* help : {"--help", "-h"}) {
        const Parsed parsed = Parse({"shop", help, "--xml"});
        EXPECT_EQ(parsed.problem, "");
        EXPECT_TRUE(parsed.arguments.help);
    }
    EXPECT_EQ(Parse({"--xml", "--help"}).problem, "unknown option --xml");
}

TEST(ToolOptions, TheOneDirectoryIsSaidMissingDoubledOrEmpty) {
    struct Case {
        std::vector<std::string> words;
        const char* problem;
    };
    const Case cases[] = {
        {{}, "no directory given"},
        {{"a", "b"}, "more than one directory given"},
        {{""}, "an empty directory name"},
        {{"shop"}, ""},
    };
    for (const Case& c : cases) {
        std::string directory;
        EXPECT_EQ(app::TheOneDirectory(Parse(c.words).arguments, directory), c.problem);
    }
}

}  // namespace
}  // namespace wrench
