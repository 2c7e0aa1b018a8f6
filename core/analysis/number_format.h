#pragma once
#include <string>

// A double as the result files have always held it: 6 significant digits,
// trailing zeros dropped, exponent form outside 1e-4 .. 1e6 with a sign and
// three exponent digits (2.94118e-006). Not-a-number is written "nan".
std::string format_double(double value);

// A double with a fixed number of decimals, for reports a person reads;
// not-a-number is "n/a".
std::string format_fixed(double value, int decimals);
