#pragma once
// Test videos made with FFmpeg's encoders, and scratch folders.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A fresh folder under /tmp, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// An encoder and container FFmpeg writes, with options for small, sharp files.
struct Codec {
  const char* name;       // for test names
  const char* extension;  // container, by file name
  const char* options;    // ffmpeg output options
};
const std::vector<Codec>& test_codecs();

// Frames of width x height whose picture says their own index: a grid of
// 4 x 3 blocks, each black or white for one bit, which lossy coding keeps.
constexpr int kCodeWidth = 64;
constexpr int kCodeHeight = 48;
void write_coded_video(const std::string& path, const Codec& codec, int frames, int fps);
// The index a top-down RGB frame image of kCodeWidth x kCodeHeight shows.
int read_frame_code(const std::uint8_t* rgb, std::size_t bytes, int width);
template <class Bytes>
int read_frame_code(const Bytes& rgb, int width) {
  return read_frame_code(rgb.data(), rgb.size(), width);
}

// The path of a real clip in the shared data folder (KAVREL_DATA_DIR in
// the environment, else the build's), or "" when it is not there.
std::string real_clip(const std::string& file);
// Whether a missing real clip fails its test (CI: KAVREL_REQUIRE_DATA=1)
// rather than skipping it.
bool real_clips_required();

// Runs a POSIX shell command: its exit status, or -1 when it did not end
// by itself. (The Windows build's tests run under Wine: there the command
// runs in the Linux shell, and `wine` starts the build's programs.)
int shell(const std::string& command);
// True when the command exits 0.
bool run(const std::string& command);

// A shell command whose standard input the test writes.
class CommandInput {
 public:
  explicit CommandInput(const std::string& command);
  ~CommandInput();
  CommandInput(const CommandInput&) = delete;
  CommandInput& operator=(const CommandInput&) = delete;
  bool write(const void* data, std::size_t bytes);
  // Ends the input and waits: the command's exit status, -1 as shell() gives it.
  int finish();

 private:
  struct Process;
  std::unique_ptr<Process> process_;
};
std::string read_file(const std::string& path);
// Base64 text decoded (up to its padding), as a page's data: images hold it.
std::string base64_decode(const std::string& s);
bool exists(const std::string& path);
void write_file(const std::string& path, const std::string& content);
// False when the folder could not be made.
bool make_dir(const std::string& path);

// Polls until done() holds; false only after a bound that only a hang reaches.
// Tests wait for a condition this way, never for a span of time.
bool wait_until(const std::function<bool()>& done, double seconds = 60);

// Makes `dir` the working directory (tests put it back after the window's
// commands have moved it).
void enter_dir(const std::string& dir);

// Collects what the core reports while it lives (the window prints the same
// codes on standard output): `codes` each code in turn, `messages` each
// "subject: reason".
class ReportedFailures {
 public:
  ReportedFailures();
  ~ReportedFailures();
  ReportedFailures(const ReportedFailures&) = delete;
  ReportedFailures& operator=(const ReportedFailures&) = delete;
  std::string codes;
  std::vector<std::string> messages;
};

#ifndef _WIN32
// While it lives, files cannot grow past `bytes`: a write beyond fails as
// on a full disk (the signal that would end the process is ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long long soft_;
};
#endif
