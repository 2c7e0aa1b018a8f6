#pragma once
// Runs jobs in worker processes, at most a given number at once: a crash or
// a hang in one harms no other. Each worker writes lines to a pipe; the
// pool hands them out as they arrive and tells when a worker has ended.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "worker_protocol.h"

// Windows cannot fork: there a worker is this program started again with
// this option and the job's number before its own arguments, and its main
// runs that job, writing to WorkerPool::child_output().
constexpr const char kWorkerOption[] = "--worker";

class WorkerPool {
 public:
  // Runs in the child (POSIX: the forked process); writes its messages to
  // `out` and returns. On Windows the started program runs the job instead.
  using Job = std::function<void(int out)>;

  struct Event {
    enum Kind { line, ended } kind = line;
    std::size_t job = 0;
    std::string text;     // line: one line the worker wrote
    int wait_status = 0;  // ended: as waitpid gives it (POSIX), or the exit code (Windows)
    std::string death;    // ended: why it did not end by itself ("" when it did)
  };

  explicit WorkerPool(int max_workers) : max_workers_(max_workers) {}
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool() { kill_all(); }

  bool has_room() const { return static_cast<int>(running_.size()) < max_workers_; }
  bool idle() const { return running_.empty(); }
  // Starts `run` as job number `job` in a new process; false (errno set)
  // when no process or pipe could be made.
  bool start(std::size_t job, const Job& run);
  // Waits up to `timeout_ms` for output and returns what happened, every
  // line of a worker before its end. A signal ends the wait early.
  std::vector<Event> wait(int timeout_ms);
  // Kills and reaps every running worker.
  void kill_all();
  // Asks every running worker to end and reaps it; a worker putting its
  // results in place holds the request until they all are (POSIX: it holds
  // signals around its renames). One still running after `grace_ms` is
  // killed. On Windows the same as kill_all.
  void stop_all(int grace_ms);
  // In a worker the program started (Windows): where its messages go.
  static int child_output();

 private:
  struct Worker {
    long long process = -1;  // pid, or the process handle
    long long pipe = -1;     // file descriptor, or the pipe's handle
    std::size_t job = 0;
    LineBuffer lines;
  };
  int max_workers_;
  std::vector<Worker> running_;
};
