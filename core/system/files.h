#pragma once
// The files the program reads and the result files it writes, opened as
// each operating system lets it be done safely.
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// What a name is, not following a link.
enum class FileKind { none, regular, link, directory, other };
FileKind kind_of(const std::string& name);

// The names in a folder (not "." or ".."), sorted; false when it cannot be read.
bool names_in(const std::string& folder, std::vector<std::string>& names);

// Opens a file the program reads: only a regular file, and never waiting
// on the way (a FIFO would wait for a writer forever). Null with the
// reason otherwise: "cannot open: ...", "cannot open: Is a directory" or
// "not a regular file".
std::FILE* open_for_reading(const std::string& path, std::string& why);

// A result file under its temporary name: made or emptied without following
// a link or waiting, locked against every other run while open, and renamed
// into place while still held. Failures give the system's reason, "in use
// by another run" or "not a regular file".
class LockedFile {
 public:
  LockedFile() = default;
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile() { close(); }

  bool open(const std::string& path, std::string& why);
  bool is_open() const;
  bool write(const std::string& text, std::string& why);
  // Everything written, on the disk.
  bool sync(std::string& why);
  // Renames it to `name` (replacing a file or a link there) and closes it.
  bool rename_to(const std::string& name, std::string& why);
  // Removes it and closes it.
  void remove();
  void close();

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  std::string path_;
  int slot_ = -1;  // its place among the files removed on termination
};

// From here on, a termination or interrupt of this process (a worker its
// pool stops) first removes every LockedFile still open, which no rename
// has put in place: it leaves no temporary file behind. POSIX only: on
// Windows a stopped worker is ended outright.
void remove_open_files_when_terminated();

}  // namespace platform
