#include "ui/chooser.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Window.H>
#include <FL/filename.H>

#include <string>

#include "system/paths.h"

namespace {
bool choosing = false;
Fl_File_Chooser* chooser = nullptr;
Fl_Callback* name_typed = nullptr;  // the chooser's own callback of its name field
void* name_typed_data = nullptr;

// The chooser makes a name typed without a folder whole from the working
// directory at every key, and leaves the cursor before what it put there:
// each further letter lands in front of the folder ("/d/v/d/o/d/m" for
// "mov"). A name typed is made whole here first, from the folder the
// chooser shows, with the cursor after it; the chooser goes on from there.
void on_name_typed(Fl_Widget* w, void* data) {
  Fl_File_Input* field = static_cast<Fl_File_Input*>(w);
  const char* folder = chooser->directory();
  const std::string typed = field->value();
  if (!typed.empty() && folder && *folder) {
    const std::string whole = resolve_from(folder, typed);
    if (whole != typed) {
      const int from_end = field->size() - field->position();
      field->value(whole.c_str());
      const int at = field->size() - from_end;
      field->position(at, at);
    }
  }
  if (name_typed) name_typed(w, data);
}

// The name field, found once among the chooser's widgets.
Fl_File_Input* name_field(Fl_Group* g) {
  for (int i = 0; i < g->children(); ++i) {
    if (Fl_File_Input* f = dynamic_cast<Fl_File_Input*>(g->child(i))) return f;
    if (Fl_Group* inner = g->child(i)->as_group())
      if (Fl_File_Input* f = name_field(inner)) return f;
  }
  return nullptr;
}

// One chooser at a time: the second click of a double click on the button
// that opened it reaches that button again (the chooser does not hold the
// window's other clicks), and must neither open another over it nor take
// its proposed name unseen. A name typed without a folder is taken from
// the folder the chooser shows, not from the working directory.
char* one_chooser(const char* message, const char* pattern, const char* fname, int type) {
  if (choosing) return nullptr;
  choosing = true;
  if (!chooser) {
    chooser = new Fl_File_Chooser(".", pattern, type, message);
    if (Fl_File_Input* field = chooser->newButton->window() ? name_field(chooser->newButton->window()) : nullptr) {
      name_typed = field->callback();
      name_typed_data = field->user_data();
      field->callback(on_name_typed, name_typed_data);
    }
  }
  chooser->type(type);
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

char* existing_file(const char* message, const char* pattern, const char* fname, int) {
  return one_chooser(message, pattern, fname, Fl_File_Chooser::SINGLE);
}
char* new_file(const char* message, const char* pattern, const char* fname, int) {
  return one_chooser(message, pattern, fname, Fl_File_Chooser::CREATE);
}
}  // namespace

FileChooser choose_file = existing_file;
FileChooser file_chooser_dialog = existing_file;
FileChooser choose_new_file = new_file;
FileChooser new_file_chooser_dialog = new_file;
