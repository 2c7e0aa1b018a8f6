/*
 * Finds the animals by adding up how much each pixel changes between frames kLocateStep apart,
 * then searching that map for circles. The frame times are cut into stretches, each worked through
 * by its own thread into its own ChangeMap. Once all threads are joined the maps are merged and
 * searched, unless a stop was asked for.
 */
#include "scoring/locating.h"

#include "analysis/protocol.h"
#include "scoring/stretches.h"

#include <algorithm>
#include <cstdio>
#include <thread>

FoundAnimals locate_animals(MediaSource& m, const Protocol& protocol, int count, int parts, LocateProgress* progress,
                            ChangeMap* seen) {
  ChangeMap map;
  start_change_map(map, m.width, m.height);
  if (!m.detector || m.frame_bytes <= 0) return find_animals(map, count);
  // A skip of 120 s is looked at for 45 s, one of 30 s for 30 s; with no skip the span sets the
  // length. The video's end can shorten it further.
  const double looked = std::min(kLocateSeconds, protocol.skip > 0 ? protocol.skip : protocol.span);
  const double end = std::min(m.length, protocol.start + looked);
  if (end - protocol.start < kLocateLeast) {
    FoundAnimals none;
    char why[120];
    std::snprintf(why, sizeof why, "too short to see movement: %.2f s of video from %.1f s, at least %.0f s needed",
                  std::max(0.0, end - protocol.start), protocol.start, kLocateLeast);
    none.status = why;
    return none;
  }
  // Counted steps: a running sum would drift off the frames' times.
  int times = 0;
  while (protocol.start + times * kLocateStep < end) ++times;
  const auto at = [&](int k) { return protocol.start + k * kLocateStep; };
  if (times < 2) return find_animals(map, count);
  if (progress) progress->frames = times;
  const auto stopped = [progress] { return progress && progress->stop.load(); };
  // Each part compares the same pairs of frames as one pass would: it
  // starts on the frame a step before its first, so any number of parts
  // finds the same circles. Parts start after keyframes where the index
  // has them, as a recording's stretches do.
  parts = std::clamp(parts, 1, std::max(1, times / 2));
  std::vector<double> later;
  // Frame 0 is left out because it has no frame before it. Entry i therefore holds frame i + 1,
  // which is why 1 is added to the cuts below.
  for (int k = 1; k < times; ++k) later.push_back(at(k));
  const std::vector<std::size_t> cut =
      stretch_starts(later, at(0), static_cast<std::size_t>(parts), media_keyframe_times(m));
  // Sized before any thread starts, and each thread writes to its own element, so the maps need no
  // lock.
  std::vector<ChangeMap> maps(static_cast<std::size_t>(parts));
  std::vector<std::thread> threads;
  for (int s = 0; s < parts; ++s) {
    const int a = 1 + static_cast<int>(cut[static_cast<std::size_t>(s)]);
    const int b = 1 + static_cast<int>(cut[static_cast<std::size_t>(s) + 1]);
    threads.emplace_back([&, s, a, b] {
      MediaSource own;
      // A source holds one reading position and one pair of frames, so threads cannot share it.
      // The first part uses the caller's, the others open the file again.
      MediaSource& source = s == 0 ? m : own;
      if (s > 0) {
        own.decode_ahead = m.decode_ahead;
        own.whole_frame = m.whole_frame;
        media_open(own, m.file.c_str());
      }
      ChangeMap& part = maps[static_cast<std::size_t>(s)];
      start_change_map(part, source.width, source.height);
      if (source.frame_bytes != m.frame_bytes) return;
      const FramePart whole{0, 0, source.width, source.height};
      media_limit_area(source, whole, whole);
      // Fetches the frame before the part's first. With five frames cut at 0, 2 and 4, the first
      // part compares frames 1 and 2 with those before them, and the second starts on frame 2 to
      // compare 3 and 4.
      bool before = fetch_frame(source, at(a - 1)) == Grab::ok;
      for (int k = a; k < b && !stopped(); ++k) {
        const bool fetched = fetch_frame(source, at(k)) == Grab::ok;
        // A change needs two neighbouring frames. If frame 7 cannot be fetched, both 6-7 and 7-8
        // are left out, and 8-9 counts again.
        if (fetched && before) add_change(part, source.current.data(), source.previous.data());
        before = fetched;
        if (progress) ++progress->looked;
      }
    });
  }
  // The threads refer to locals of this function, so all must end before any return below.
  for (std::thread& t : threads) t.join();
  // Tested before merging, so maps cut short by a stop are not searched.
  if (stopped()) {
    FoundAnimals none;
    none.status = "stopped";
    return none;
  }
  for (const ChangeMap& part : maps) merge_change(map, part);
  if (seen) *seen = map;
  return find_animals(map, count);
}
