#pragma once
#include <string>

// This program's version, as the records of runs and the window state it.
std::string program_version();
