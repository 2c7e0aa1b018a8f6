// Any bytes as a video file: opened and grabbed forward, back and past the end.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "system/platform.h"
#include "media/media_source.h"
#include "scoring/sampling.h"

// Writes each input to a scratch file, opens it with one circle and grabs frames at scattered
// times; results are ignored, so only a crash or a sanitizer report counts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::media_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The process id keeps fuzzers running side by side off each other's file.
  static const std::string path = "/tmp/kavrel-fuzz-video-" + std::to_string(getpid());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  MediaSource m;
  CircleSet circles;
  open_with_circles(m, circles, path.c_str(), {Circle{0, 0, 8}});
  for (double t : {0.0, 0.1, 0.2, 5.0, 0.05, 1e6, -1.0}) grab_frame(m, circles, t);
  return 0;
}
