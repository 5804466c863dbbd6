/*
 * Turns JSON text into a JsonValue tree, and raw bytes into JSON string literals. ParseJson runs a
 * recursive-descent Reader whose methods share one cursor, pos_, and leave it just behind what
 * they consumed. A breach of the grammar throws Failure out of the whole recursion, and ParseJson
 * turns it into an error with the cursor as byte offset. Reading and quoting both rely on
 * Utf8SequenceLength, but reading rejects a malformed byte where quoting replaces it.
 */
#include "core/mqtt/json.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace domira::mqtt {

namespace {

// The length of the well-formed UTF-8 sequence that text starts with, or 0: no overlong forms,
// no surrogates, nothing above U+10FFFF.
size_t Utf8SequenceLength(std::string_view text) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    // Read before any size check, so text must hold at least one byte; both callers test their
    // index first. ASCII and stray continuation bytes get length 0 below, so callers must handle
    // ASCII themselves.
    unsigned char lead = byte(0);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || length > text.size())
        return 0;
    // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2
    // 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
    uint32_t cp = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    // Indexed by length: the lowest code point that needs that many bytes. C0 80 decodes to 0,
    // which is below 0x80, and so counts as overlong.
    static constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// Carries the reason without a position; ParseJson adds that from the reader's cursor.
struct Failure {
    std::string what;
};

// Holds a view, so the text must outlive it. One Reader reads one document, since nothing sets
// pos_ back to the start.
class Reader {
public:
    Reader(std::string_view text, int maxDepth) : text_(text), maxDepth_(maxDepth) {}

    JsonValue document() {
        JsonValue v = value(0);
        blanks();
        if (pos_ != text_.size())
            fail("text after the value");
        return v;
    }
    size_t pos() const { return pos_; }

private:
    [[noreturn]] void fail(const std::string& what) { throw Failure{what}; }

    void blanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }
    bool take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // substr stops at the end of the text, so a cut-off "tru" compares unequal instead of being
    // read past. In "truex" the word matches, and the caller then fails on the x.
    void word(std::string_view w) {
        if (text_.substr(pos_, w.size()) != w)
            fail("unknown word");
        pos_ += w.size();
    }

    // depth counts the containers around this value. Just arrays and objects add one, so with
    // maxDepth 16 the seventeenth nested bracket fails while a number inside the sixteenth is
    // still read.
    JsonValue value(int depth) {
        blanks();
        if (pos_ >= text_.size())
            fail("a value is missing");
        char c = text_[pos_];
        switch (c) {
        case '{':
            return {object(depth + 1)};
        case '[':
            return {array(depth + 1)};
        case '"':
            return {string()};
        case 't':
            word("true");
            return {true};
        case 'f':
            word("false");
            return {false};
        case 'n':
            word("null");
            return {nullptr};
        default:
            if (c == '-' || (c >= '0' && c <= '9'))
                return {number()};
            fail("a value is missing");
        }
    }

    JsonValue::Object object(int depth) {
        if (depth > maxDepth_)
            fail("nested too deep");
        // Steps over the "{" that value() has seen but not consumed.
        ++pos_;
        JsonValue::Object members;
        blanks();
        if (take('}'))
            return members;
        // After a comma the loop insists on another key, so {"a":1,} fails at the closing brace.
        while (true) {
            blanks();
            if (pos_ >= text_.size() || text_[pos_] != '"')
                fail("a key is missing");
            std::string key = string();
            blanks();
            if (!take(':'))
                fail("\":\" is missing");
            JsonValue v = value(depth);
            if (!members.emplace(std::move(key), std::move(v)).second)
                fail("a key occurs twice");
            blanks();
            if (take('}'))
                return members;
            if (!take(','))
                fail("\",\" or \"}\" is missing");
        }
    }

    JsonValue::Array array(int depth) {
        if (depth > maxDepth_)
            fail("nested too deep");
        ++pos_;
        JsonValue::Array items;
        blanks();
        if (take(']'))
            return items;
        while (true) {
            // A trailing comma fails here, because value() finds "]" where a value must start.
            items.push_back(value(depth));
            blanks();
            if (take(']'))
                return items;
            if (!take(','))
                fail("\",\" or \"]\" is missing");
        }
    }

    // Walks the JSON grammar first, because from_chars alone would also take forms such as "01" or
    // "inf". A leading 0 ends the integer part: in "01" the 1 is left over and the caller fails on
    // it.
    double number() {
        size_t start = pos_;
        take('-');
        if (take('0')) {
        } else if (!digits()) {
            fail("a digit is missing");
        }
        if (take('.') && !digits())
            fail("a digit is missing");
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            if (!digits())
                fail("a digit is missing");
        }
        double result = 0;
        auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, result);
        // A number such as 1e999 is refused rather than passed on as infinity.
        if (ec != std::errc() || end != text_.data() + pos_ || !std::isfinite(result))
            fail("the number is out of range");
        return result;
    }
    bool digits() {
        size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
            ++pos_;
        return pos_ > start;
    }

    std::string string() {
        ++pos_;
        std::string out;
        while (true) {
            if (pos_ >= text_.size())
                fail("the string is not closed");
            // Unsigned, because where char is signed a byte from 0x80 up would be negative and be
            // taken for a control character.
            unsigned char c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (c < 0x20)
                fail("a control character in a string");
            if (c == '\\') {
                ++pos_;
                escape(out);
            } else if (c < 0x80) {
                out += static_cast<char>(c);
                ++pos_;
            } else {
                utf8(out);
            }
        }
    }

    void escape(std::string& out) {
        if (pos_ >= text_.size())
            fail("the string is not closed");
        char c = text_[pos_++];
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return;
        case 'b':
            out += '\b';
            return;
        case 'f':
            out += '\f';
            return;
        case 'n':
            out += '\n';
            return;
        case 'r':
            out += '\r';
            return;
        case 't':
            out += '\t';
            return;
        case 'u':
            break;
        default:
            fail("an unknown escape");
        }
        uint32_t cp = hex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF)
            fail("a lone surrogate");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (!(take('\\') && take('u')))
                fail("a lone surrogate");
            uint32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF)
                fail("a lone surrogate");
            // Each half of the pair gives ten bits: D83D and DE00 become 0x10000 + 0xF400 + 0x200
            // = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append(out, cp);
    }

    // The length is checked once for all four digits, so the loop can read without a test of its
    // own.
    uint32_t hex4() {
        if (pos_ + 4 > text_.size())
            fail("an incomplete \\u escape");
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            char h = text_[pos_++];
            v <<= 4;
            if (h >= '0' && h <= '9')
                v |= static_cast<uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f')
                v |= static_cast<uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                v |= static_cast<uint32_t>(h - 'A' + 10);
            else
                fail("an incomplete \\u escape");
        }
        return v;
    }

    // The reverse of Utf8SequenceLength: 0x20AC becomes E2 82 AC. escape() has already ruled out
    // surrogates, and a pair cannot exceed 0x10FFFF.
    static void append(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    void utf8(std::string& out) {
        size_t length = Utf8SequenceLength(text_.substr(pos_));
        if (length == 0)
            fail("invalid UTF-8");
        out.append(text_.substr(pos_, length));
        pos_ += length;
    }

    std::string_view text_;
    int maxDepth_;
    size_t pos_ = 0;
};

} // namespace

JsonResult ParseJson(std::string_view text, int maxDepth) {
    // Declared outside the try block so that the handler can still ask for the position.
    Reader reader(text, maxDepth);
    try {
        return {reader.document(), {}};
    } catch (const Failure& failure) {
        return {std::nullopt, failure.what + " at byte " + std::to_string(reader.pos())};
    }
}

// Names come from the settings file as its editor saved them, perhaps not in UTF-8: the text must
// still be JSON that a hub reads.
std::string JsonQuote(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += text[i];
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else if (c < 0x80) {
            out += text[i];
        } else if (size_t length = Utf8SequenceLength(text.substr(i))) {
            out.append(text.substr(i, length));
            // The loop's own ++i steps over the last byte of the sequence.
            i += length - 1;
        } else {
            // Replaces one byte and tries again at the next, so a sequence cut off after E2 82
            // gives two replacement characters.
            out += "\xEF\xBF\xBD";
        }
    }
    return out + "\"";
}

} // namespace domira::mqtt
