#pragma once
// Reading result files back: white-space separated tokens of any length,
// and the leading-number rules they are parsed by.
#include <cstdio>
#include <string>

// What one token or line of a result or list file may cost: longer ones are
// not what any writer made (a path fits in 4096 bytes).
constexpr std::size_t kMaxToken = 4096;

class TokenReader {
 public:
  explicit TokenReader(std::FILE* file) : file_(file) {}
  // The next token; the empty token at the end of input, and ever after. A
  // token longer than kMaxToken is cut there (the rest is passed over) and
  // cut() says so.
  const std::string& next();
  bool cut() const { return cut_; }
  // The line (from 1) the last token starts on.
  long line() const { return token_line_; }

 private:
  std::FILE* file_;
  std::string token_;
  bool cut_ = false;
  long line_ = 1, token_line_ = 1;
};

// A token as a message quotes it: at most 40 characters.
std::string quoted(const std::string& token);

// Optional sign and leading digits; 0 when there are none.
int parse_leading_int(const std::string& token);
// The longest leading decimal number (sign, digits, point, exponent); 0
// when there is none. "nan" reads back as not-a-number, as it was written.
double parse_leading_double(const std::string& token);
