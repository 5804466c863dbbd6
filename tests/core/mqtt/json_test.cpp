// The strict JSON reader that set payloads go through.
#include "core/mqtt/json.h"

#include <gtest/gtest.h>

#include <string>

namespace domira::mqtt {
namespace {

// Numbers are read as doubles, so -1.5e2 must come back as -150. The ASSERT lines stop the test
// before an absent value or a missing array element is used. o and x refer into r, so r has to
// outlive both.
TEST(JsonTest, ReadsWellFormedDocuments) {
    JsonResult r = ParseJson(
        " {\"state\" : \"ON\", \"brightness\":40, \"x\":[true,false,null,-1.5e2,{}],\"e\":\"\"}\n");
    ASSERT_TRUE(r.value) << r.error;
    const JsonValue::Object& o = *r.value->object();
    EXPECT_EQ(*o.at("state").string(), "ON");
    EXPECT_EQ(*o.at("brightness").number(), 40);
    const auto& x = std::get<JsonValue::Array>(o.at("x").value);
    ASSERT_EQ(x.size(), 5u);
    EXPECT_EQ(std::get<bool>(x[0].value), true);
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(x[2].value));
    EXPECT_EQ(*x[3].number(), -150);
    EXPECT_TRUE(x[4].isObject());
}

TEST(JsonTest, DecodesEscapesToUtf8) {
    struct Case {
        const char* json;
        std::string text;
    } cases[] = {
        {R"("a\"b\\c\/d\b\f\n\r\t")", "a\"b\\c/d\b\f\n\r\t"},
        {R"("\u00e9\u20ac")", "\xC3\xA9\xE2\x82\xAC"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {"\"K\xC3\xBC"
         "che\"",
         "K\xC3\xBC"
         "che"},
    };
    for (const Case& c : cases) {
        JsonResult r = ParseJson(c.json);
        ASSERT_TRUE(r.value) << c.json << ": " << r.error;
        EXPECT_EQ(*r.value->string(), c.text) << c.json;
    }
}

// Offsets count bytes from 0. {"state":"ON" is 13 bytes long, so the missing separator is reported
// at byte 13, the end of the text; with a comma added at 13, the missing key is at 14.
TEST(JsonTest, RefusesMalformedTextWithAReason) {
    struct Case {
        // A std::string rather than a char pointer, because the last case holds a NUL byte and
        // would otherwise end after the a.
        std::string json;
        const char* reason;
    } cases[] = {
        {"", "a value is missing at byte 0"},
        {"{", "a key is missing at byte 1"},
        {"{\"state\":\"ON\"", "\",\" or \"}\" is missing at byte 13"},
        {"{\"state\":\"ON\",}", "a key is missing at byte 14"},
        {"{\"a\":1,\"a\":2}", "a key occurs twice"},
        {"{state:\"ON\"}", "a key is missing"},
        {"{'state':'ON'}", "a key is missing"},
        {"[1,2", "\",\" or \"]\" is missing"},
        {"[1,]", "a value is missing at byte 3"},
        {"{\"a\":1} x", "text after the value"},
        {"01", "text after the value"},
        {"1.", "a digit is missing"},
        {"-", "a digit is missing"},
        {"1e", "a digit is missing"},
        {"+1", "a value is missing"},
        {"1e999", "out of range"},
        {"tru", "unknown word"},
        {"\"abc", "not closed"},
        {"\"a\tb\"", "control character"},
        {"\"\\x\"", "unknown escape"},
        {"\"\\u12\"", "incomplete"},
        {"\"\\ud83d\"", "lone surrogate"},
        {"\"\\ude00\"", "lone surrogate"},
        {"\"\xC3\"", "invalid UTF-8"},
        {"\"\xC0\xAF\"", "invalid UTF-8"},     // overlong
        {"\"\xED\xA0\x80\"", "invalid UTF-8"}, // surrogate
        {"\"\xF5\x80\x80\x80\"", "invalid UTF-8"},
        {std::string("\"a\0b\"", 5), "control character"},
    };
    for (const Case& c : cases) {
        JsonResult r = ParseJson(c.json);
        EXPECT_FALSE(r.value) << c.json;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.json << " -> " << r.error;
    }
}

// A million open brackets must end in an error, not in an exhausted stack, while 16 levels still
// have to be accepted.
TEST(JsonTest, DeepNestingAndHugeInputEndCleanly) {
    std::string deep(1024 * 1024, '[');
    JsonResult r = ParseJson(deep);
    EXPECT_FALSE(r.value);
    EXPECT_NE(r.error.find("nested too deep"), std::string::npos);
    EXPECT_TRUE(ParseJson(std::string(16, '[') + std::string(16, ']')).value);

    std::string big = "\"" + std::string(1024 * 1024, 'x') + "\"";
    r = ParseJson(big);
    ASSERT_TRUE(r.value);
    EXPECT_EQ(r.value->string()->size(), 1024u * 1024u);
    // Without its closing quote the same megabyte is an unclosed string and is refused.
    EXPECT_FALSE(ParseJson(big.substr(0, big.size() - 1)).value);
}

TEST(JsonTest, QuotesTextSoThatItReadsBack) {
    std::string text = "Hall \"lamp\"\\\n\x01\xC3\xA9";
    EXPECT_EQ(JsonQuote(text), "\"Hall \\\"lamp\\\"\\\\\\u000a\\u0001\xC3\xA9\"");
    EXPECT_EQ(*ParseJson(JsonQuote(text)).value->string(), text);

    // A name saved in Latin-1, and a sequence cut short: still JSON, the stray bytes as U+FFFD.
    EXPECT_EQ(JsonQuote("K\xFC"
                        "che \xE2\x82"),
              "\"K\xEF\xBF\xBD"
              "che \xEF\xBF\xBD\xEF\xBF\xBD\"");
    // The reader refuses these bytes raw, so this parses only if quoting has replaced them.
    EXPECT_TRUE(ParseJson(JsonQuote("\xC0\xAF\xED\xA0\x80\xF5")).value);
}

} // namespace
} // namespace domira::mqtt
