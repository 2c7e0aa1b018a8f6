/*
 * Turns doubles into text for files and reports, and text back into checked numbers. Both in_range
 * overloads go through parse_number, so a value meets its limits only once it is known to be
 * finite.
 */
#include "analysis/number_format.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string format_double(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", value);
  std::string s(buf);
  const std::size_t e = s.find('e');
  if (e == std::string::npos) return s;
  // The C library here writes at least two exponent digits; the files use three.
  const char sign = s[e + 1];
  // For 2.94118e-06 the digits are "06"; padded to "006" they give 2.94118e-006.
  std::string digits = s.substr(e + 2);
  while (digits.size() < 3) digits.insert(digits.begin(), '0');
  return s.substr(0, e + 1) + sign + digits;
}

std::string format_fixed(double value, int decimals) {
  if (std::isnan(value)) return "n/a";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

bool parse_number(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on overflow but never clears it, so an old error would refuse a good number.
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  // Text left over, as in "5 s", is refused, and so are "inf" and "nan", which strtod accepts;
  // `out` has been written even then.
  return errno == 0 && *end == '\0' && std::isfinite(out);
}

bool in_range(const std::string& name, const std::string& text, double low, double high, double& out,
              std::string& error) {
  if (!parse_number(text, out)) {
    error = name + ": not a number: '" + text + "'";
    return false;
  }
  if (out < low || out > high) {
    error = name + ": " + text + " is outside " + std::to_string(int(low)) + " to " + std::to_string(int(high));
    return false;
  }
  return true;
}

bool in_range(const std::string& name, const std::string& text, const Setting& s, double& out, std::string& error) {
  return in_range(name, text, s.low, s.high, out, error);
}
