#include "app/settings.h"

#include <FL/Fl_Preferences.H>
#include <FL/Fl_Value_Input.H>

#include <sys/stat.h>

#include "app/app_state.h"
#include "app/globals.h"
#include "media/frame_limit.h"
#include "analysis/measure.h"
#include "system/paths.h"
#include "ui/callbacks.h"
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
    {"skip", &MainUi::skip},
    {"span", &MainUi::span},
};

bool is_folder(const std::string& path);

std::string kept_threshold_key(Measure m) { return std::string("movement_threshold_") + measure_name(m); }

std::string saved_folder() {
  char folder[4096] = "";
  store().get("folder", folder, "", sizeof folder);
  return is_folder(folder) ? folder : "";
}

bool is_folder(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void load_settings() {
  for (const Remembered& r : kRemembered) {
    Fl_Value_Input* field = ui->*r.field;
    double v = field->value();
    store().get(r.key, v, v);
    // The circle may have been set on a frame larger than the start-up view
    // (HD): it comes back whole, for the next such video.
    const bool circle = field == ui->x0 || field == ui->y0 || field == ui->radius;
    if (circle && v > field->maximum() && v <= kMaxFrameSide) field->maximum(v);
    field->value(field->clamp(v));
  }
  char name[32] = "";
  store().get("measure", name, measure_name(kDefaultMeasure), sizeof name);
  Measure m = kDefaultMeasure;
  // The field holds the chosen measure's threshold; the others' are kept for when they are chosen.
  app->choose_measure(measure_named(name, m) ? m : kDefaultMeasure, true);
  app->kept_thresholds.clear();
  for (Measure each : all_measures()) {
    double v = default_movement_threshold(each);
    if (store().get(kept_threshold_key(each).c_str(), v, v)) app->kept_thresholds[each] = v;
  }
  show_measure();
}

void save_settings() {
  for (const Remembered& r : kRemembered) store().set(r.key, (ui->*r.field)->value());
  store().set("measure", measure_name(app->measure()));
  app->kept_thresholds[app->threshold_shown] = ui->movement_threshold->value();
  for (const auto& [m, v] : app->kept_thresholds) store().set(kept_threshold_key(m).c_str(), v);
  // A folder that does not exist (a failed open) is not worth remembering.
  if (is_folder(app->dir)) store().set("folder", app->dir.c_str());
  store().flush();
}

std::string chooser_start(const std::string& proposed_name) {
  // The folder of the last file chosen, when it is one; a failed Open of a
  // path whose folder does not exist falls back on the last one that did.
  static std::string last_folder;
  if (is_folder(app->dir)) last_folder = app->dir;
  const std::string folder = !last_folder.empty() ? last_folder : saved_folder();
  return folder.empty() ? proposed_name : in_folder(folder, proposed_name);
}
