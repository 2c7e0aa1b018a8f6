#pragma once
// A number a researcher sets: its range and its starting value.
struct Setting {
  double low, high, initial;
};
