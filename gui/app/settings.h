#pragma once
// What the window remembers between sessions (FLTK's preferences, in the
// user's home): the circle, both thresholds and the last folder used. A
// first start has the written defaults.
#include <string>

// Sets the controls from the saved settings; those never saved keep their defaults.
void load_settings();
// Saves the controls and the folder of the last file chosen.
void save_settings();

// Where the file choosers start: "" (the working directory) once a file
// has been chosen in this session, else the folder saved last time.
std::string chooser_start(const std::string& proposed_name);
