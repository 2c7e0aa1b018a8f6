#pragma once
#include <string>

#include "analysis/protocol.h"
#include "app/file_path.h"

class Fl_Text_Buffer;

// The program's own state: the last chosen file, the position in the
// video and the sampling step.
struct AppState : FilePath {
  AppState();

  Fl_Text_Buffer* info_text;
  double position = 0.0;  // seconds of stream time
  int minutes = 0;        // the position's split as last shown
  double seconds = 0.0;
  double step = kSampleStep;  // the sampling step, never changed
  std::string video;  // the open video's whole path; empty when none opened

  void open_video(const char* path);
  void show_position();
  // Total immobility seconds of a movement index file re-scored with the
  // window's thresholds and saved, or -1 (with why in `failure`).
  int process_movement_file(const char* path, std::string* failure = nullptr);
};
