#include "ui/info_text.h"

#include <FL/Fl.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "app/app_state.h"
#include "app/globals.h"
#include "media/media_source.h"
#include "system/version.h"
#include "ui/main_ui.h"

namespace {
const std::string kSeparator = "==============================================";

// "1.3.8" from the toolkit this program runs with.
std::string fltk_version() {
  const int v = Fl::api_version();
  return std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." + std::to_string(v % 100);
}
}  // namespace

// Only facts a methods section may cite: the version the result records
// state, the libraries actually running, no address that leads nowhere.
const std::vector<std::string>& info_text_pieces() {
  static const std::vector<std::string> pieces = {
      kSeparator + "\n",
      "Kavrel (version " + program_version() + ")\n\n",
      "Written by the Kavrel developers\n",
      "Contact: see Reporting a problem in README.md\n\n",
      "Immobility in the forced swim test,\n",
      "scored every 0.1 s, judged per 5 s bin;\n",
      "the version is in each _run.json\n\n",
      kSeparator + "\n",
      "This program was developed with:\n",
      "\n",
      " - " + ffmpeg_version() + "\n",
      " - FLTK " + fltk_version() + " (https://www.fltk.org)\n\n",
      kSeparator + "\n",
      "Thank you for using Kavrel.\n\n",
      "If you like this program, please consider supporting\n",
      "its development with a report, a fix or a \n",
      "purchase through either:\n\n",
      "(1) a report of what went wrong, with its _run.json\n\n",
      " or\n\n",
      "(2) email: the developers (see README.md)\n\n",
      "Thank you for your support.\n\n",
      kSeparator + "\n",
      "More information in:\n\n",
      "README.md, installed with Kavrel\n\n",
      kSeparator,
  };
  return pieces;
}

namespace {
// Whether every line of `text` shows whole in the display at `size`, side to side and top to bottom.
bool fits(Fl_Text_Display* d, const std::string& text, int size) {
  fl_font(d->textfont(), size);
  const int margins = 2 * 3;  // the display's own, either side
  int lines = 0;
  for (std::size_t at = 0, end; at <= text.size(); at = end + 1, ++lines) {
    end = std::min(text.find('\n', at), text.size());
    if (fl_width(text.c_str() + at, static_cast<int>(end - at)) > d->w() - Fl::box_dw(d->box()) - margins) return false;
  }
  return lines * fl_height() <= d->h() - Fl::box_dh(d->box());
}
}  // namespace

void fill_info_text(AppState& a) {
  std::string text;
  for (const std::string& piece : info_text_pieces()) {
    a.info_text->append(piece.c_str());
    text += piece;
  }
  Fl_Text_Display* d = ui->info_display;
  d->buffer(a.info_text);
  // Fonts differ from machine to machine, and at the toolkit's default size
  // the separator is wider than the window: the largest size that shows it all.
#ifndef _WIN32
  fl_open_display();  // X: measuring needs the display; Windows measures on the screen's own
#endif
  int size = FL_NORMAL_SIZE;
  while (size > 6 && !fits(d, text, size)) --size;
  d->textsize(size);
}
