/*
 * Hands out the compile-time KAVREL_VERSION as a string.
 */
#include "system/version.h"

std::string program_version() { return KAVREL_VERSION; }
