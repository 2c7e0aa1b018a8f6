/*
 * Splits a file into tokens and turns the start of a token into a number. next() reads byte by
 * byte, counts lines as it passes them and returns a reference to its one buffer, so a caller must
 * copy a token it needs beyond the following call. The parsers report no failure: they ignore what
 * follows the number and give 0 when there is none.
 */
#include "scoring/tokens.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <strings.h>

namespace {
bool separator(int c) { return c == 0 || std::isspace(c); }
}  // namespace

const std::string& TokenReader::next() {
  token_.clear();
  cut_ = false;
  int c = std::fgetc(file_);
  for (; c != EOF && separator(c); c = std::fgetc(file_))
    if (c == '\n') ++line_;
  token_line_ = line_;
  while (c != EOF && !separator(c)) {
    if (token_.size() < kMaxToken)
      token_.push_back(static_cast<char>(c));
    else
      cut_ = true;
    c = std::fgetc(file_);
  }
  if (c == '\n') ++line_;
  return token_;
}

std::string quoted(const std::string& token) {
  constexpr std::size_t kShown = 40;
  return "'" + (token.size() > kShown ? token.substr(0, kShown) + "..." : token) + "'";
}

int parse_leading_int(const std::string& token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  long long value = 0;
  for (; i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])); ++i) {
    value = value * 10 + (token[i] - '0');
    // Held at 2147483648, one past INT_MAX, so that a minus sign can still reach INT_MIN, while
    // further digits cannot overflow the long long.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;  // saturate
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

double parse_leading_double(const std::string& token) {
  const char* s = token.c_str();
  std::size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  if (strncasecmp(s + i, "nan", 3) == 0) return std::numeric_limits<double>::quiet_NaN();
  std::size_t digits = 0;
  while (std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (s[i] == '.') {
    ++i;
    while (std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  std::size_t end = i;
  if (s[i] == 'e' || s[i] == 'E') {
    // An exponent counts only with a digit behind it: "2e+" reads as 2, "2e+3" as 2000.
    std::size_t j = i + 1;
    if (s[j] == '+' || s[j] == '-') ++j;
    if (std::isdigit(static_cast<unsigned char>(s[j]))) {
      while (std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      end = j;
    }
  }
  // strtod on exactly the part that forms the number: no hex, no inf.
  return std::strtod(std::string(s, end).c_str(), nullptr);
}
