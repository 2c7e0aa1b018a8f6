#pragma once
#include <map>
#include <string>
#include <vector>

#include "analysis/protocol_settings.h"
#include "analysis/region.h"
#include "app/file_path.h"
class Fl_Text_Buffer;
enum class Measure;
struct Protocol;
struct RecordingRescored;

// The program's own state: the last chosen file, the position in the
// video and the protocol it scores by.
struct AppState : FilePath {
  AppState();

  Fl_Text_Buffer* info_text;
  double position = 0.0;  // seconds of stream time
  int minutes = 0;        // the position's split as last shown
  double seconds = 0.0;
  double step = kSampleStep;  // the sample step; also what navigation and playback move by
  std::string video;  // the open video's whole path; empty when none opened
  // The animals Find Animal found in the open video (a click on one puts
  // the circle on it), and the circles Record scores besides the window's,
  // each into files of its own: empty for one animal.
  std::vector<Circle> animals;
  std::vector<Circle> more_circles;

  void open_video(const char* path);
  void show_position();
  // What Record would score from the position ("will score a-b s").
  void show_scored_window();
  // What Record and Process Data score by: the protocol from the position,
  // with the thresholds the controls show.
  Protocol scoring_protocol() const;
  // The measure the Index/Relative choice shows, and choosing one there:
  // the Movement Threshold field then shows its own (kept from when it was
  // chosen last, or its default), the other's kept. `field_is_its`: the
  // field holds m's already (settings read back).
  Measure measure() const;
  void choose_measure(Measure m, bool field_is_its = false);
  // Each measure's Movement Threshold while another is chosen: a lab's
  // calibrated value comes back when its measure is chosen again.
  std::map<Measure, double> kept_thresholds;
  Measure threshold_shown{};  // whose Movement Threshold the field holds
  // Total immobility seconds of a movement index file re-scored with the
  // window's thresholds and saved, or -1 (with why in `failure`); `out`
  // gets the whole outcome (its status with its recording's).
  int process_movement_file(const char* path, std::string* failure = nullptr, RecordingRescored* out = nullptr);
};

// "<input> re-scored into <its folder>/ImmobilityIndex.txt".
std::string rescored_into(const FilePath& input);
