#include "ui/chooser.h"

#include <FL/Fl_File_Chooser.H>

namespace {
bool choosing = false;

// One chooser at a time: the second click of a double click on the button
// that opened it reaches that button again (the chooser does not hold the
// window's other clicks), and must neither open another over it nor take
// its proposed name unseen.
char* one_chooser(const char* message, const char* pattern, const char* fname, int relative) {
  if (choosing) return nullptr;
  choosing = true;
  char* chosen = fl_file_chooser(message, pattern, fname, relative);
  choosing = false;
  return chosen;
}
}  // namespace

FileChooser choose_file = one_chooser;
FileChooser file_chooser_dialog = one_chooser;
