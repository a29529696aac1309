// The JSON reader: recursive descent over the text.
#include "tests/cpu/json.h"

#include <cstdlib>
#include <utility>

namespace tsrdesk::cpu::testing {

namespace {

// Turns JSON text into a tree of Json values by recursive descent: value() picks a branch from the
// first character and calls itself for each array item and member value. Its helpers share one
// cursor, pos_, which moves only forward, so each picks up where the last stopped. A caller runs
// value() once and then finish(). Any mismatch throws std::runtime_error, so no partial tree is
// returned.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    Json value() {
        skip_space();
        if (pos_ >= text_.size()) fail("unexpected end");
        const char c = text_[pos_];
        Json v;
        if (c == '{') {
            v.kind = Json::Kind::Object;
            ++pos_;
            skip_space();
            // The empty object is handled before the loop because the loop demands a key first.
            // For the same reason {"a":1,} fails: after the comma string() expects a quote.
            if (peek() == '}') {
                ++pos_;
                return v;
            }
            for (;;) {
                skip_space();
                std::string key = string();
                skip_space();
                expect(':');
                // Members are appended without a check for duplicates; Json::find returns the
                // first match.
                v.members.push_back(JsonMember{std::move(key), value()});
                skip_space();
                if (peek() == ',') {
                    ++pos_;
                    continue;
                }
                expect('}');
                return v;
            }
        }
        if (c == '[') {
            v.kind = Json::Kind::Array;
            ++pos_;
            skip_space();
            if (peek() == ']') {
                ++pos_;
                return v;
            }
            for (;;) {
                v.items.push_back(value());
                skip_space();
                if (peek() == ',') {
                    ++pos_;
                    continue;
                }
                expect(']');
                return v;
            }
        }
        if (c == '"') {
            v.kind = Json::Kind::String;
            v.text = string();
            return v;
        }
        // Near the end of the text compare() takes only the characters left, so a cut-off "tru" is
        // unequal and falls through to the number branch, which rejects it.
        if (text_.compare(pos_, 4, "true") == 0 || text_.compare(pos_, 5, "false") == 0) {
            v.kind = Json::Kind::Bool;
            // A Bool is kept in number as 1 or 0, so integer() works on it too.
            v.number = c == 't' ? 1 : 0;
            pos_ += c == 't' ? 4 : 5;
            return v;
        }
        if (text_.compare(pos_, 4, "null") == 0) {
            pos_ += 4;
            return v;
        }
        v.kind = Json::Kind::Number;
        // strtod needs a terminating NUL, which a string_view does not promise, hence the copy.
        // How far end moved tells how much to consume: "12,3" advances pos_ by 2.
        const std::string digits(text_.substr(pos_, 32));
        char* end = nullptr;
        v.number = std::strtod(digits.c_str(), &end);
        if (end == digits.c_str()) fail("bad value");
        pos_ += static_cast<std::size_t>(end - digits.c_str());
        return v;
    }

    void finish() {
        skip_space();
        if (pos_ != text_.size()) fail("text after the value");
    }

  private:
    // At the end of the text this gives NUL, which matches no delimiter, so callers need no bounds
    // check of their own.
    [[nodiscard]] char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    void skip_space() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                       text_[pos_] == '\r' || text_[pos_] == '\t'))
            ++pos_;
    }
    void expect(char c) {
        if (peek() != c) fail(std::string("expected ") + c);
        ++pos_;
    }
    std::string string() {
        expect('"');
        std::string out;
        while (pos_ < text_.size() && text_[pos_] != '"') {
            char c = text_[pos_++];
            if (c == '\\' && pos_ < text_.size()) {
                c = text_[pos_++];
                if (c == 'n') c = '\n';
                if (c == 't') c = '\t';
                if (c == 'u') {  // the cases' texts are ASCII; keep the code's low byte
                    c = static_cast<char>(
                        std::strtol(std::string(text_.substr(pos_, 4)).c_str(), nullptr, 16));
                    pos_ += 4;
                }
            }
            out.push_back(c);
        }
        expect('"');
        return out;
    }
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(pos_));
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

// The parser only views the text, while the returned Json owns its strings, so the text need not
// outlive the call.
Json parse_json(std::string_view text) {
    Parser p(text);
    Json v = p.value();
    p.finish();
    return v;
}

}  // namespace tsrdesk::cpu::testing
