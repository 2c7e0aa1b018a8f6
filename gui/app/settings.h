#pragma once
// What the window remembers between sessions (FLTK's preferences, in the
// user's home): the circle, both thresholds and the last folder used. A
// first start has the written defaults.
#include <string>

// Sets the controls from the saved settings; those never saved keep their defaults.
void load_settings();
// Saves the controls and the folder of the last file chosen.
void save_settings();

// Where the file choosers start, `proposed_name` in it: the folder of the
// last file chosen in this session that has one, else the folder saved
// last time (without either, the working directory).
std::string chooser_start(const std::string& proposed_name);
