#include "scoring/locating.h"

#include <algorithm>

FoundAnimals locate_animals(MediaSource& m, const Protocol& protocol, int count) {
  ChangeMap map;
  start_change_map(map, m.width, m.height);
  if (!m.detector || m.frame_bytes <= 0) return find_animals(map, count);
  if (!m.whole_frame) media_limit_area(m, 0, 0, m.width, m.height);
  const double looked = std::min(kLocateSeconds, protocol.skip > 0 ? protocol.skip : protocol.span);
  const double end = std::min(m.length, protocol.start + looked);
  bool before = false;  // the frame a step before was fetched
  // Counted steps: a running sum would drift off the frames' times.
  for (int k = 0;; ++k) {
    const double t = protocol.start + k * kLocateStep;
    if (!(t < end)) break;
    const bool fetched = fetch_frame(m, t) == Grab::ok;
    if (fetched && before) add_change(map, m.current.data(), m.previous.data());
    before = fetched;
  }
  return find_animals(map, count);
}
