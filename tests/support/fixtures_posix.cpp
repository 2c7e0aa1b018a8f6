// What the fixtures need of the operating system, on Linux.
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "support/fixtures.h"

TempDir::TempDir() {
  // A writable array, because mkdtemp puts the chosen name in place of the X's.
  char tmpl[] = "/tmp/kavrel-test-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

namespace {
// A command killed by a signal has no exit code and gives -1, as does the -1 that system() or
// pclose() returns on failure.
int exit_status(int wait_status) { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }
}  // namespace

int shell(const std::string& command) { return exit_status(std::system(command.c_str())); }

struct CommandInput::Process {
  FILE* pipe;
};

CommandInput::CommandInput(const std::string& command) : process_(new Process{popen(command.c_str(), "w")}) {
  if (!process_->pipe) throw std::runtime_error("cannot start: " + command);
}

CommandInput::~CommandInput() { finish(); }

bool CommandInput::write(const void* data, std::size_t bytes) {
  return process_->pipe && std::fwrite(data, 1, bytes, process_->pipe) == bytes;
}

int CommandInput::finish() {
  if (!process_->pipe) return -1;
  const int status = pclose(process_->pipe);
  // Clearing the pipe lets the destructor call finish() again after an explicit call without
  // closing it twice.
  process_->pipe = nullptr;
  return exit_status(status);
}

FileSizeLimit::FileSizeLimit(unsigned long long bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  soft_ = limit.rlim_cur;
  // The hard limit stays as it was, so the destructor may raise the soft one again without
  // privileges. The signal stays ignored afterwards.
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = soft_;
  setrlimit(RLIMIT_FSIZE, &limit);
}
