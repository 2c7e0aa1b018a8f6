#include "app/settings.h"

#include <FL/Fl_Preferences.H>
#include <FL/Fl_Value_Input.H>

#include <sys/stat.h>

#include "app/app_state.h"
#include "app/globals.h"
#include "ui/main_ui.h"

namespace {

Fl_Preferences& store() {
  static Fl_Preferences prefs(Fl_Preferences::USER, "kavrel", "kavrel");
  return prefs;
}

struct Remembered {
  const char* key;
  Fl_Value_Input* MainUi::*field;
};
const Remembered kRemembered[] = {
    {"x0", &MainUi::x0},
    {"y0", &MainUi::y0},
    {"r", &MainUi::radius},
    {"movement_threshold", &MainUi::movement_threshold},
    {"length_threshold", &MainUi::length_threshold},
};

std::string saved_folder() {
  char folder[4096] = "";
  store().get("folder", folder, "", sizeof folder);
  struct stat st;
  return folder[0] && ::stat(folder, &st) == 0 && S_ISDIR(st.st_mode) ? folder : "";
}

}  // namespace

void load_settings() {
  for (const Remembered& r : kRemembered) {
    Fl_Value_Input* field = ui->*r.field;
    double v = field->value();
    store().get(r.key, v, v);
    field->value(field->clamp(v));
  }
}

void save_settings() {
  for (const Remembered& r : kRemembered) store().set(r.key, (ui->*r.field)->value());
  if (!app->dir.empty()) store().set("folder", app->dir.c_str());
  store().flush();
}

std::string chooser_start(const std::string& proposed_name) {
  if (!app->dir.empty()) return proposed_name;
  const std::string folder = saved_folder();
  return folder.empty() ? proposed_name : folder + "/" + proposed_name;
}
