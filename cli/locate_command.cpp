// kavrel-score locate: where each video's animals move before its scored
// window, as rows of a table record --table takes.
#include <algorithm>
#include <cstdio>
#include <string>

#include "analysis/number_format.h"
#include "commands.h"
#include "scoring/locating.h"
#include "summary.h"
#include "system/platform.h"
#include "video_job.h"

int locate_command(const ScoreOptions& o) {
  std::printf("%s\n", kLocateColumns);
  bool ok = true;
  // Each video's frames are shared among the cores, as record shares its window.
  const int parts = o.jobs > 0 ? o.jobs : platform::processors();
  for (const std::string& video : o.inputs) {
    MediaSource m;
    m.whole_frame = false;
    m.decode_ahead = false;  // the parts keep the cores busy; one job is one thread
    media_open(m, video.c_str());
    FoundAnimals found;
    if (m.status < 0 || m.frame_bytes <= 0)
      found.status = "cannot open video: " + m.failure.message();
    else
      found = locate_animals(m, o.protocol, o.animals, parts);
    const std::string file = csv_field(video);
    if (found.animals.empty()) {
      // No circle is guessed: the row says why, and record --table refuses it.
      std::printf("%s,,,,%s,,\n", file.c_str(), csv_field(found.status).c_str());
      std::fprintf(stderr, "kavrel-score: %s: %s\n", video.c_str(), found.status.c_str());
      ok = false;
      continue;
    }
    for (const FoundAnimal& a : found.animals)
      std::printf("%s,%s,%s,%s,ok,%s,%s\n", file.c_str(), format_double(a.circle.x0).c_str(),
                  format_double(a.circle.y0).c_str(), format_double(a.circle.r).c_str(),
                  format_fixed(100 * a.share, 1).c_str(), format_fixed(100 * found.rival, 1).c_str());
  }
  return summary_written(ok ? 0 : 1);
}
