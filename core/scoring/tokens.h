#pragma once
// Reading result files back: white-space separated tokens of any length,
// and the leading-number rules they are parsed by.
#include <cstdio>
#include <string>

class TokenReader {
 public:
  explicit TokenReader(std::FILE* file) : file_(file) {}
  // The next token; the empty token at the end of input, and ever after.
  const std::string& next();

 private:
  std::FILE* file_;
  std::string token_;
};

// Optional sign and leading digits; 0 when there are none.
int parse_leading_int(const std::string& token);
// The longest leading decimal number (sign, digits, point, exponent); 0
// when there is none. "nan" reads back as not-a-number, as it was written.
double parse_leading_double(const std::string& token);
