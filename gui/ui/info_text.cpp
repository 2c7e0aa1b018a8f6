#include "ui/info_text.h"

#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include "app/app_state.h"
#include "app/globals.h"
#include "ui/main_ui.h"

namespace {
const std::string kSeparator = "==============================================";
}

const std::vector<std::string>& info_text_pieces() {
  static const std::vector<std::string> pieces = {
      kSeparator + "\n",
      "Kavrel (version 1.10)\n\n",
      "Written by the Kavrel developers\n",
      "Contact: kavrel@example.org\n\n",
      "Behaviour Analysis Laboratory\n",
      "Example Institute of Neuroscience\n",
      "Example University\n\n",
      kSeparator + "\n",
      "This program was developed with:\n",
      "\n",
      " - Windows SDK 6.0\n",
      " - FLTK 1.1.10 (https://www.fltk.org)\n\n",
      kSeparator + "\n",
      "Thank you for using Kavrel.\n\n",
      "If you like this program, please consider supporting\n",
      "the research of the Example Institute with a donation or a \n",
      "purchase through either:\n\n",
      "(1) https://www.example.org/support\n\n",
      " or\n\n",
      "(2) email:support@example.org (https://www.example.org)\n\n",
      "Thank you for your support.\n\n",
      kSeparator + "\n",
      "More information in:\n\n",
      "https://www.example.org/kavrel\n\n",
      kSeparator,
  };
  return pieces;
}

void fill_info_text(AppState& a) {
  for (const std::string& piece : info_text_pieces()) a.info_text->append(piece.c_str());
  ui->info_display->buffer(a.info_text);
}
