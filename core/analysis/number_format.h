#pragma once
#include <string>

#include "analysis/setting.h"

// A double as the result files have always held it: 6 significant digits,
// trailing zeros dropped, exponent form outside 1e-4 .. 1e6 with a sign and
// three exponent digits (2.94118e-006). Not-a-number is written "nan".
std::string format_double(double value);

// A double with a fixed number of decimals, for reports a person reads;
// not-a-number is "n/a".
std::string format_fixed(double value, int decimals);

// A text that is all one finite number; false for anything else.
bool parse_number(const std::string& text, double& out);
// parse_number within [low, high]; false with "name: why" in `error`.
bool in_range(const std::string& name, const std::string& text, double low, double high, double& out,
              std::string& error);
bool in_range(const std::string& name, const std::string& text, const Setting& s, double& out, std::string& error);
