/*
 * Makes the videos and files the tests work on, and gives them polling and failure capture. Coded
 * videos go as raw grey frames through a pipe to ffmpeg, and read_frame_code later recovers each
 * frame's index from the decoded picture, so writer and reader must agree on the block grid and
 * grey levels. Failures surface in different ways: exceptions, false, an empty string or a gtest
 * failure.
 */
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "system/failure_hook.h"

TempDir::~TempDir() { run("rm -rf '" + path_ + "'"); }

const std::vector<Codec>& test_codecs() {
  static const std::vector<Codec> codecs = {
      {"wmv2_asf", "wmv", "-c:v wmv2 -q:v 2 -g 12"},
      {"mpeg4_avi", "avi", "-c:v mpeg4 -q:v 2 -g 12 -bf 2"},
      {"mjpeg_avi", "avi", "-c:v mjpeg -q:v 2 -pix_fmt yuvj420p"},
      {"h264_mp4", "mp4", "-c:v libx264 -crf 12 -g 12 -bf 2 -pix_fmt yuv420p"},
      // A stream without an index: a seek lands between keyframes.
      {"mpeg4_ts", "ts", "-c:v mpeg4 -q:v 2 -g 12 -bf 2"},
  };
  return codecs;
}

std::string real_clip(const std::string& file) {
  const char* folder = std::getenv("KAVREL_DATA_DIR");
  // A variable that is set but empty counts as unset, so the build's folder is used.
  const std::string path = std::string(folder && *folder ? folder : KAVREL_DATA_DIR) + "/" + file;
  return access(path.c_str(), R_OK) == 0 ? path : std::string();
}

bool real_clips_required() {
  const char* required = std::getenv("KAVREL_REQUIRE_DATA");
  return required && std::string(required) == "1";
}

bool run(const std::string& command) { return shell(command) == 0; }

void write_coded_video(const std::string& path, const Codec& codec, int frames, int fps) {
  const std::string cmd = "ffmpeg -loglevel error -y -f rawvideo -pix_fmt gray -s " + std::to_string(kCodeWidth) +
                          "x" + std::to_string(kCodeHeight) + " -r " + std::to_string(fps) + " -i - " +
                          codec.options + " '" + path + "'";
  CommandInput ffmpeg(cmd);
  std::vector<unsigned char> frame(kCodeWidth * kCodeHeight);
  for (int n = 0; n < frames; ++n) {
    for (int y = 0; y < kCodeHeight; ++y)
      for (int x = 0; x < kCodeWidth; ++x) {
        // Blocks are 16 pixels square, numbered row by row: x = 20, y = 40 gives 2 * 4 + 1 = bit
        // 9. Twelve bits tell 4096 frames apart; frame 4096 would look like frame 0.
        const int bit = (y / 16) * 4 + x / 16;
        frame[y * kCodeWidth + x] = (n >> bit) & 1 ? 230 : 20;
      }
    ffmpeg.write(frame.data(), frame.size());
  }
  // The file is complete only once the input has ended and ffmpeg has exited.
  if (ffmpeg.finish() != 0) throw std::runtime_error("ffmpeg failed: " + cmd);
}

int read_frame_code(const std::uint8_t* rgb, std::size_t bytes, int width) {
  int code = 0;
  for (int bit = 0; bit < 12; ++bit) {
    // Samples the middle of each block, away from edges that lossy coding blurs: bit 9 is read at
    // x = 24, y = 40.
    const int x = (bit % 4) * 16 + 8, y = (bit / 4) * 16 + 8;
    const std::size_t green = static_cast<std::size_t>(3 * (y * width + x) + 1);
    if (green >= bytes) throw std::out_of_range("the frame code lies outside the image");
    // 125 lies midway between the written levels 20 and 230.
    if (rgb[green] > 125) code |= 1 << bit;
  }
  return code;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

bool make_dir(const std::string& path) { return std::filesystem::create_directory(path); }

bool wait_until(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is tested before the clock, so one that already holds succeeds even with a bound
  // of 0.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

ReportedFailures::ReportedFailures() {
  set_failure_hook([this](const std::string& subject, const Error& status) {
    codes += std::to_string(status.code());
    messages.push_back(subject + ": " + status.message());
  });
}

// The hook captured `this`, so it must be gone before the object is.
ReportedFailures::~ReportedFailures() { set_failure_hook(nullptr); }

void enter_dir(const std::string& dir) {
  if (::chdir(dir.c_str()) != 0) ADD_FAILURE() << "cannot enter " << dir;
}

std::string base64_decode(const std::string& s) {
  const std::string k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned v = 0;
  int bits = 0;
  for (char c : s) {
    const std::size_t d = k.find(c);
    if (d == std::string::npos) break;  // '=' or the end
    v = (v << 6) | static_cast<unsigned>(d);
    bits += 6;
    // Takes the top 8 pending bits and keeps the rest for the next character: "TW" gives 19 * 64 +
    // 22 = 1238 with 12 bits, and 1238 >> 4 is 77, 'M', leaving 4. Older bits shifted out of `v`
    // are already written.
    if (bits >= 8) out += static_cast<char>((v >> (bits -= 8)) & 0xff);
  }
  return out;
}
