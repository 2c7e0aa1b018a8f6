/*
 * Runs each job by starting the program again with the job's number on its command line and its
 * standard output tied to a pipe. The pool looks at the pipes in turn, hands out whole lines, and
 * takes a broken pipe as the sign that a worker has ended. Each Worker owns a process handle and
 * the read end of its pipe, both closed when it is reaped.
 */
#include "worker_pool.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// One argument as the C runtime's command-line parser will read it back.
std::wstring quoted(const std::wstring& a) {
  // An empty argument needs its quotes, or it would vanish from the command line.
  if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos) return a;
  std::wstring q = L"\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t slashes = 0;
    // Backslashes are counted first because their meaning depends on what follows them: they are
    // special to the parser before a quote and plain elsewhere.
    for (; i < a.size() && a[i] == L'\\'; ++i) ++slashes;
    if (i == a.size()) {
      q.append(slashes * 2, L'\\');
      break;
    }
    // Before a quote the run is doubled and one more escapes the quote, so 1 backslash becomes 3;
    // before other characters it stays as it is.
    q.append(a[i] == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    q += a[i];
  }
  return q + L"\"";
}

// This program's own command line with the worker option and `job` first.
std::wstring worker_command_line(std::size_t job) {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  // The empty line returned here makes start report failure.
  if (!args || count < 1) return std::wstring();
  std::wstring line = quoted(args[0]);
  std::string option = kWorkerOption;
  line += L" " + std::wstring(option.begin(), option.end()) + L" " + std::to_wstring(job);
  for (int i = 1; i < count; ++i) line += L" " + quoted(args[i]);
  LocalFree(args);
  return line;
}

// Why a worker that ended with `code` did not end by itself ("" when it did).
std::string death_of(DWORD code) {
  switch (code) {
    case STATUS_ACCESS_VIOLATION: return "Segmentation fault";
    case STATUS_STACK_OVERFLOW: return "Stack overflow";
    case STATUS_CONTROL_C_EXIT: return "Interrupt";
    default: {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
      // Codes from 0xC0000000 up are the system's error statuses: 0xC0000094 gives "exception
      // 0xC0000094", while an exit code of 1 gives an empty string, an end of the worker's own.
      return code >= 0xC0000000 ? std::string("exception ") + hex : std::string();
    }
  }
}

}  // namespace

bool WorkerPool::start(std::size_t job, const Job&) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return false;
  // The pipe was made with both ends inheritable; the worker is to get the write end alone.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  std::wstring line = worker_command_line(job);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = write_end;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, so it is given the string's own buffer, not a
  // constant.
  const BOOL started =
      !line.empty() && CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  // Closed whether or not the start worked. An open copy here would keep the pipe from ever
  // breaking, and wait would not notice the worker's end.
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    return false;
  }
  // The process handle is kept, for the wait and the exit code.
  CloseHandle(pi.hThread);
  Worker w;
  w.process = reinterpret_cast<long long>(pi.hProcess);
  w.pipe = reinterpret_cast<long long>(read_end);
  w.job = job;
  running_.push_back(std::move(w));
  return true;
}

std::vector<WorkerPool::Event> WorkerPool::wait(int timeout_ms) {
  // Anonymous pipes cannot be waited on together: they are looked at in turn.
  std::vector<Event> events;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    for (std::size_t i = 0; i < running_.size();) {
      Worker& w = running_[i];
      const HANDLE pipe = reinterpret_cast<HANDLE>(w.pipe);
      DWORD ready = 0;
      // Peeking does not block, as ReadFile would on an empty pipe and hold up the other workers.
      // It fails once the write end is closed and the pipe is drained.
      bool ended = !PeekNamedPipe(pipe, nullptr, 0, nullptr, &ready, nullptr);
      if (!ended && ready > 0) {
        char chunk[4096];
        DWORD n = 0;
        if (ReadFile(pipe, chunk, sizeof chunk, &n, nullptr) && n > 0)
          w.lines.append(chunk, n);
        else
          ended = true;
      }
      for (std::string text; w.lines.next(text);) events.push_back(Event{Event::line, w.job, text, 0, std::string()});
      if (ended) {  // the worker's end of the pipe is closed: it is done
        const HANDLE process = reinterpret_cast<HANDLE>(w.process);
        WaitForSingleObject(process, INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(process, &code);
        CloseHandle(pipe);
        CloseHandle(process);
        events.push_back(Event{Event::ended, w.job, std::string(), static_cast<int>(code), death_of(code)});
        // This destroys what w refers to, and the next worker moves into place i, so i is not
        // advanced.
        running_.erase(running_.begin() + static_cast<long>(i));
        continue;
      }
      ++i;
    }
    // Returns after the first round that brought something; a timeout of 0 still makes one round.
    if (!events.empty() || running_.empty() || std::chrono::steady_clock::now() >= until) return events;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void WorkerPool::kill_all() {
  for (const Worker& w : running_) TerminateProcess(reinterpret_cast<HANDLE>(w.process), 1);
  for (const Worker& w : running_) {
    CloseHandle(reinterpret_cast<HANDLE>(w.pipe));
    WaitForSingleObject(reinterpret_cast<HANDLE>(w.process), INFINITE);
    CloseHandle(reinterpret_cast<HANDLE>(w.process));
  }
  running_.clear();
}

void WorkerPool::stop_all(int) { kill_all(); }

int WorkerPool::child_output() {
  // The messages are lines ending in LF alone, as the pool reads them.
  ::_setmode(1, _O_BINARY);
  return 1;
}
