/*
 * Makes text fit for XML and HTML by converting it to UTF-8 and then replacing single bytes.
 */
#include "scoring/markup.h"

#include "system/paths.h"

std::string markup_text(const std::string& text) {
  std::string out;
  for (char c : as_utf8(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      // Without the cast, bytes of multi-byte characters would be negative where char is signed
      // and turn into '?'. A carriage return does become '?'.
      default: out += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' ? '?' : c;
    }
  }
  return out;
}
