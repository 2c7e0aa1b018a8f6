#include "ui/chooser.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/filename.H>

#include <string>

#include "system/paths.h"

namespace {
bool choosing = false;

// One chooser at a time: the second click of a double click on the button
// that opened it reaches that button again (the chooser does not hold the
// window's other clicks), and must neither open another over it nor take
// its proposed name unseen. A name typed without a folder is taken from
// the folder the chooser shows, not from the working directory.
char* one_chooser(const char* message, const char* pattern, const char* fname, int) {
  if (choosing) return nullptr;
  choosing = true;
  static Fl_File_Chooser* chooser = nullptr;
  if (!chooser) chooser = new Fl_File_Chooser(".", pattern, Fl_File_Chooser::SINGLE, message);
  chooser->filter(pattern);
  chooser->label(message);
  chooser->value(fname);
  chooser->show();
  while (chooser->shown()) Fl::wait();
  choosing = false;
  const char* chosen = chooser->value();
  if (!chosen || !*chosen) return nullptr;
  static std::string path;
  const char* folder = chooser->directory();
  path = fl_filename_isdir(chosen) ? std::string() : resolve_from(folder && *folder ? folder : ".", chosen);
  return path.empty() ? nullptr : path.data();
}
}  // namespace

FileChooser choose_file = one_chooser;
FileChooser file_chooser_dialog = one_chooser;
