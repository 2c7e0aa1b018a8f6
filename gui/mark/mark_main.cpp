// kavrel-mark VIDEO: hand scoring of immobility (see mark/mark_window.h).
#include <FL/Fl.H>

#include <cstdio>
#include <cmath>
#include <cstring>
#include <string>

#include "analysis/number_format.h"
#include "mark/mark_window.h"
#include "scoring/human_scores.h"
#include "system/platform.h"
#include "ui/chooser.h"

namespace {

const char* const kUsage =
    "Usage: kavrel-mark [--rater NAME] [--circle K] [--start S] [--skip S] [--span S] VIDEO\n"
    "Plays VIDEO; hold I while the animal is immobile (T: I toggles instead).\n"
    "Space play/pause, Left/Right 1 s, Shift+Left/Right one frame, [ and ] half and double speed;\n"
    "click a mark on the bar to remove it. The marks are saved after each one to VIDEO_human.csv\n"
    "(VIDEO_human_NAME.csv with --rater NAME), as kavrel-score calibrate --manual reads them.\n"
    "--circle K: of several animals, the one in circle K (numbered as kavrel-score numbers them,\n"
    "left to right): its marks go to VIDEO_cK_human.csv, beside VIDEO_cK_MI.txt's results.\n"
    "--start, --skip and --span show the scored window as kavrel-score record takes it\n"
    "(120 to 360 s by default).\n";

// The options; false with why in `error`.
bool parse(int argc, char** argv, MarkOptions& o, std::string& error) {
  // Options and the video may come in either order. An option takes the next argument whatever it
  // looks like, so in `--start -5` the -5 is its value, not an unknown option.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rater" || a == "--circle" || a == "--start" || a == "--skip" || a == "--span") {
      // The comma operator sets `error` first and then yields false, so the reason and the refusal
      // leave together.
      if (i + 1 >= argc) return error = a + " needs a value", false;
      const std::string v = argv[++i];
      if (a == "--circle") {
        double k = 0;
        // The range check lets fractions through; comparing with floor refuses them, so 2.5 fails
        // and 2 passes. This message replaces whatever in_range wrote.
        if (!in_range(a, v, 1, 1000, k, error) || k != std::floor(k)) return error = "--circle: 1, 2, ... not '" + v + "'", false;
        o.circle = static_cast<int>(k);
      } else if (a == "--rater") {
        // Checked here because the name becomes part of the marks' file name.
        if (!valid_rater_name(v)) return error = "--rater: 1 to 40 letters, digits, '-' or '_', got '" + v + "'", false;
        o.rater = v;
      } else if (!(a == "--start"  ? in_range(a, v, kStartPosition, o.start, error)
                   : a == "--skip" ? in_range(a, v, kSkipSetting, o.skip, error)
                                   : in_range(a, v, kSpanSetting, o.span, error))) {
        return false;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is too short to count as an option and is taken as the video's name.
      return error = "unknown option " + a, false;
    } else if (!o.video.empty()) {
      return error = "one video at a time", false;
    } else {
      o.video = a;
    }
  }
  if (o.video.empty()) error = "no video given";
  // Success is read from `error` itself, so the caller must pass it in empty.
  return error.empty();
}

}  // namespace

int main(int argc, char** argv) {
  // Help is answered only as the sole argument; parse knows neither spelling and would refuse it
  // as an unknown option.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  MarkOptions options;
  std::string error;
  if (!parse(argc, argv, options, error)) {
    std::fprintf(stderr, "kavrel-mark: %s\n%s", error.c_str(), kUsage);
    // 2 means a bad command line; 1, below, means the window failed or the marks were not saved.
    return 2;
  }
  platform::media_init();
  Fl::visual(FL_RGB);
  MarkWindow window(options);
  if (!window.failure().empty()) {
    std::fprintf(stderr, "kavrel-mark: %s\n", window.failure().c_str());
    return 1;
  }
  window.show();
  // A problem with the marks does not end the session, unlike a failure above: it is told once the
  // window is up.
  if (!window.marks_problem().empty()) show_alert(window.marks_problem().c_str());
  Fl::run();
  platform::media_shutdown();
  return window.marks().saved() ? 0 : 1;
}
