// The quoting of names in --json output: valid UTF-8 as it is, every other byte as \u00XX, so
// that the output is valid JSON whatever the bytes.
#include "cli/json_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// The text is a std::string because it may hold zero bytes, which would end a C string early.
struct QuotingCase {
  const char* name;
  std::string text;
  std::string json;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// QuotingCase.
void PrintTo(const QuotingCase& c, std::ostream* os) {
  *os << c.name;
}

class JsonQuoting : public testing::TestWithParam<QuotingCase> {};

// The surrounding quotes belong to the result, so an empty text gives two quote characters.
TEST_P(JsonQuoting, GivesValidJson) {
  EXPECT_EQ(jsonString(GetParam().text), GetParam().json);
}

// The control case passes its length of 4, or the string would end at its leading zero byte.
// Broken sequences are escaped byte by byte, and reading resumes right after: in C3 followed by z
// only C3 is escaped. F4 8F BF BF encodes U+10FFFF and is kept, while F4 90 80 80 lies one past it
// and becomes four escapes.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonQuoting,
    testing::Values(QuotingCase{"Empty", "", "\"\""},
                    QuotingCase{"Ascii", "Photos 1", "\"Photos 1\""},
                    QuotingCase{"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
                    QuotingCase{"ControlsAndDelete", std::string("\0\n\x1f\x7f", 4),
                                "\"\\u0000\\u000a\\u001f\\u007f\""},
                    QuotingCase{"TwoThreeAndFourByteSequences",
                                "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                                "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
                    QuotingCase{"LargestCodePoint", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
                    QuotingCase{"Latin1Byte", "caf\xE9", "\"caf\\u00e9\""},
                    QuotingCase{"SequenceCutShortAtTheEnd", "a\xE2\x82", "\"a\\u00e2\\u0082\""},
                    QuotingCase{"SequenceCutShortByAscii", "\xC3z", "\"\\u00c3z\""},
                    QuotingCase{"LoneContinuationByte", "\x80", "\"\\u0080\""},
                    QuotingCase{"OverlongSlash", "\xC0\xAF", "\"\\u00c0\\u00af\""},
                    QuotingCase{"OverlongThreeBytes", "\xE0\x80\xAF", "\"\\u00e0\\u0080\\u00af\""},
                    QuotingCase{"Surrogate", "\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""},
                    QuotingCase{"BeyondTheLastCodePoint", "\xF4\x90\x80\x80",
                                "\"\\u00f4\\u0090\\u0080\\u0080\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
