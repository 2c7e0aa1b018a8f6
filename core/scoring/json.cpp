/*
 * Turns JSON text into a tree of JsonValue and writes single strings and numbers back as JSON.
 * parse_json() runs a recursive-descent Parser over the text: value() looks at the next character
 * and hands over to the method for that kind, and object() and array() call value() again for what
 * they hold. All of them share one position, at_, and stop at the first failure, whose reason and
 * byte offset become the message.
 */
#include "scoring/json.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

#include "analysis/number_format.h"
#include "system/paths.h"

const JsonValue* JsonValue::find(const std::string& name) const {
  for (const auto& [key, value] : members)
    if (key == name) return &value;
  return nullptr;
}

// `out` is left alone when the member is missing or of another kind, so a caller can preset a
// default.
bool JsonValue::number_of(const std::string& name, double& out) const {
  const JsonValue* v = find(name);
  if (!v || v->kind != Kind::number) return false;
  out = v->number;
  return true;
}

namespace {

// Bounds the recursion, and with it the call stack. The outermost value has depth 0, so one at
// depth 64 is refused.
constexpr int kMaxDepth = 64;

// Each method starts reading at at_ and leaves it just past what it took. The text is held by
// reference and must outlive the parser.
class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  bool document(JsonValue& out) {
    space();
    if (!value(out, 0)) return false;
    space();
    return at_ == s_.size() || fail("text after the value");
  }
  std::string why() const { return why_ + " at byte " + std::to_string(at_); }

 private:
  // The first reason is kept, as it is the most exact: a bad escape in a member's name is still
  // reported as that when object() then fails with its own message.
  bool fail(const char* what) {
    if (why_.empty()) why_ = what;
    return false;
  }
  void space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
  }
  bool take(char c) {
    if (at_ < s_.size() && s_[at_] == c) return ++at_, true;
    return false;
  }
  // Matches only the letters, not what follows: "nullx" yields null, and the stray x is refused by
  // the caller. compare() throws if at_ is past the end, which value() rules out beforehand.
  bool word(const char* w) {
    const std::size_t n = std::strlen(w);
    if (s_.compare(at_, n, w) != 0) return false;
    at_ += n;
    return true;
  }

  bool value(JsonValue& v, int depth) {
    if (depth >= kMaxDepth) return fail("nested too deep");
    if (at_ >= s_.size()) return fail("no value");
    const char c = s_[at_];
    if (c == '{') return object(v, depth);
    if (c == '[') return array(v, depth);
    if (c == '"') return v.kind = JsonValue::Kind::string, string(v.text);
    if (word("true")) return v.kind = JsonValue::Kind::boolean, v.boolean = true, true;
    if (word("false")) return v.kind = JsonValue::Kind::boolean, v.boolean = false, true;
    if (word("null")) return v.kind = JsonValue::Kind::null, true;
    // Not JSON, but what C writes for them: read as numbers, so that a
    // reader can refuse them by name rather than lose the whole text.
    for (const auto& [w, x] : {std::pair{"nan", std::numeric_limits<double>::quiet_NaN()},
                               {"NaN", std::numeric_limits<double>::quiet_NaN()},
                               {"-inf", -std::numeric_limits<double>::infinity()},
                               {"inf", std::numeric_limits<double>::infinity()},
                               {"-Infinity", -std::numeric_limits<double>::infinity()},
                               {"Infinity", std::numeric_limits<double>::infinity()}})
      if (word(w)) return v.kind = JsonValue::Kind::number, v.number = x, true;
    // The words come first because "-inf" starts like a number; "-5" matches none of them and ends
    // up here.
    return number(v);
  }

  bool object(JsonValue& v, int depth) {
    v.kind = JsonValue::Kind::object;
    ++at_;
    space();
    // The empty object is settled here, so in the loop a comma must be followed by another member
    // and {"a":1,} is refused.
    if (take('}')) return true;
    do {
      space();
      std::string key;
      if (at_ >= s_.size() || s_[at_] != '"' || !string(key)) return fail("expected a member's name");
      space();
      if (!take(':')) return fail("expected ':'");
      space();
      JsonValue member;
      if (!value(member, depth + 1)) return false;
      // A repeated name is stored again, not merged; find() then returns the earlier one.
      v.members.emplace_back(std::move(key), std::move(member));
      space();
    } while (take(','));
    return take('}') || fail("expected ',' or '}'");
  }

  bool array(JsonValue& v, int depth) {
    v.kind = JsonValue::Kind::array;
    ++at_;
    space();
    if (take(']')) return true;
    do {
      space();
      JsonValue item;
      // After a trailing comma, as in [1,], this meets the bracket and fails with "not a value".
      if (!value(item, depth + 1)) return false;
      v.items.push_back(std::move(item));
      space();
    } while (take(','));
    return take(']') || fail("expected ',' or ']'");
  }

  // Four hex digits of a \u escape.
  bool hex4(unsigned& u) {
    // Checked once for all four digits, so the loop can index without a test of its own.
    if (at_ + 4 > s_.size()) return fail("a cut \\u escape");
    u = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[at_++];
      u <<= 4;
      if (c >= '0' && c <= '9') u |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') u |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') u |= static_cast<unsigned>(c - 'A' + 10);
      else return fail("a bad \\u escape");
    }
    return true;
  }
  // Writes a code point in one to four bytes, the first telling the length and the rest carrying
  // six bits each. U+20AC becomes E2 82 AC.
  static void utf8(unsigned u, std::string& out) {
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (u >> 18));
      out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }

  bool string(std::string& out) {
    ++at_;  // the opening quote
    while (at_ < s_.size()) {
      const unsigned char c = static_cast<unsigned char>(s_[at_++]);
      if (c == '"') return true;
      // Line breaks and tabs must be escaped inside a string. The unsigned type keeps bytes from
      // 0x80 up out of this test; they are copied as they are.
      if (c < 0x20) return fail("a control character in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      // A backslash as the last character leaves the loop and is reported as an unclosed string.
      if (at_ >= s_.size()) break;
      const char e = s_[at_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned u = 0;
          if (!hex4(u)) return false;
          if (u >= 0xD800 && u < 0xDC00) {  // a pair's first half: the second follows
            unsigned low = 0;
            if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low >= 0xE000)
              return fail("a lone surrogate");
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
          } else if (u >= 0xDC00 && u < 0xE000) {
            return fail("a lone surrogate");
          }
          utf8(u, out);
          break;
        }
        default: return fail("a bad escape");
      }
    }
    return fail("an unclosed string");
  }

  bool number(JsonValue& v) {
    // JSON's grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    const std::size_t from = at_;
    const auto digits = [&] {
      const std::size_t d = at_;
      while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
      return at_ > d;
    };
    take('-');
    // Nothing more is taken after a leading 0, so "01" reads as 0 and the 1 is left for the caller
    // to refuse.
    if (take('0')) {
    } else if (!digits()) {
      return fail("not a value");
    }
    if (take('.') && !digits()) return fail("a number without digits after its point");
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!digits()) return fail("a number without digits in its exponent");
    }
    // Read as C reads it, in any locale; beyond a double it is infinite (or 0).
    const auto [end, ec] = std::from_chars(s_.data() + from, s_.data() + at_, v.number);
    // from_chars gives the same code for too large and too small and leaves the value unset, so
    // the text decides: a minus inside the exponent means 0. Thus 1e400 gives infinity, -1e400
    // minus infinity and 1e-400 gives 0.
    if (ec == std::errc::result_out_of_range) {
      const bool tiny = s_.find_first_of("eE", from) < at_ && s_.find('-', s_.find_first_of("eE", from)) < at_;
      const double huge = std::numeric_limits<double>::infinity();
      v.number = tiny ? 0.0 : s_[from] == '-' ? -huge : huge;
    } else if (ec != std::errc() || end != s_.data() + at_) {
      return fail("not a number");
    }
    v.kind = JsonValue::Kind::number;
    return true;
  }

  const std::string& s_;
  std::size_t at_ = 0;
  std::string why_;
};

}  // namespace

bool parse_json(const std::string& text, JsonValue& out, std::string* why) {
  Parser p(text);
  // Parsed into a value of its own, so `out` keeps what it had when the text is refused.
  JsonValue v;
  if (!p.document(v)) {
    if (why) *why = p.why();
    return false;
  }
  out = std::move(v);
  return true;
}

std::string json_string(const std::string& text) {
  const std::string s = as_utf8(text);  // JSON is UTF-8, whatever a file name's bytes are
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Only not-a-number differs from itself, and JSON has no word for it.
std::string json_number(double v) { return v == v ? format_double(v) : "null"; }
