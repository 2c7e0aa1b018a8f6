// What the fixtures need of the operating system, in the Windows build. Its
// tests run under Wine on Linux: scratch folders are Linux paths (Wine's Z:
// drive), and shell commands run in the Linux shell, which Wine starts from
// CreateProcess.
#include <direct.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

#include "support/fixtures.h"

namespace {

std::string scratch_name(const char* kind) {
  static std::atomic<unsigned> count{0};
  return std::string("/tmp/kavrel-") + kind + "-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(GetTickCount64()) + "-" + std::to_string(count++);
}

// Wine gives no process to wait on for a Linux program, nor hands it a
// pipe: the script leaves its exit status in a file, renamed into place once
// written, and takes its input from a file.
int run_in_linux_shell(const std::string& command, const std::string& input_file) {
  const std::string base = scratch_name("shell");
  write_file(base + ".sh", command + "\n");
  write_file(base + ".run", "sh '" + base + ".sh' < '" + (input_file.empty() ? "/dev/null" : input_file) +
                                "'\necho $? > '" + base + ".tmp' && mv '" + base + ".tmp' '" + base + ".rc'\n");
  std::wstring line = L"Z:\\bin\\sh ";
  for (char c : base + ".run") line += static_cast<wchar_t>(c);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    throw std::runtime_error("cannot start the shell for: " + command);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  if (pi.hThread) CloseHandle(pi.hThread);
  const std::string rc = base + ".rc";
  const bool ended = wait_until([&] { return exists(rc); }, 3600);
  const std::string status = read_file(rc);
  for (const char* end : {".sh", ".run", ".rc"}) std::remove((base + end).c_str());
  return ended ? std::atoi(status.c_str()) : -1;
}

}  // namespace

TempDir::TempDir() : path_(scratch_name("test")) {
  if (_mkdir(path_.c_str()) != 0) throw std::runtime_error("cannot make " + path_);
}

int shell(const std::string& command) { return run_in_linux_shell(command, ""); }

struct CommandInput::Process {
  std::string command;
  std::string input_file = scratch_name("input");
  FILE* input = nullptr;
};

CommandInput::CommandInput(const std::string& command) : process_(new Process{command}) {
  process_->input = std::fopen(process_->input_file.c_str(), "wb");
  if (!process_->input) throw std::runtime_error("cannot write " + process_->input_file);
}

CommandInput::~CommandInput() { finish(); }

bool CommandInput::write(const void* data, std::size_t bytes) {
  return process_->input && std::fwrite(data, 1, bytes, process_->input) == bytes;
}

int CommandInput::finish() {
  if (!process_->input) return -1;
  const bool written = std::fclose(process_->input) == 0;
  process_->input = nullptr;
  const int status = written ? run_in_linux_shell(process_->command, process_->input_file) : -1;
  std::remove(process_->input_file.c_str());
  return status;
}
