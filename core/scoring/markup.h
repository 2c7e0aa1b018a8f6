#pragma once
#include <string>

// Text for XML and HTML, in an element or an attribute: valid UTF-8
// whatever a file name's bytes are, markup escaped, and no control
// character (XML has none but tab and line ends).
std::string markup_text(const std::string& text);
