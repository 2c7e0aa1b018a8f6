/*
 * Runs each job in a forked child that writes to a pipe, and gathers the lines and ends of all
 * children with poll. A worker stays in running_ from its start until it is reaped, and leaves the
 * list together with its pipe's descriptor.
 */
#include "worker_pool.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

bool WorkerPool::start(std::size_t job, const Job& run) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // Read ends inherited from earlier workers would keep those pipes alive after the parent has
    // gone.
    for (const Worker& w : running_) ::close(static_cast<int>(w.pipe));
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    // The _exit that follows skips exit handlers and stdio flushing, so the job must flush what it
    // buffers itself.
    run(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return false;
  }
  Worker w;
  w.process = pid;
  w.pipe = fds[0];
  w.job = job;
  running_.push_back(std::move(w));
  return true;
}

std::vector<WorkerPool::Event> WorkerPool::wait(int timeout_ms) {
  std::vector<Event> events;
  std::vector<pollfd> polls;
  for (const Worker& w : running_) polls.push_back(pollfd{static_cast<int>(w.pipe), POLLIN, 0});
  if (::poll(polls.data(), polls.size(), timeout_ms) < 0) return events;  // a signal: the caller looks at it
  // Here p follows polls and i follows running_, which shrinks: if worker 1 of three ends, i stays
  // 1 while p goes on to 2.
  for (std::size_t i = 0, p = 0; i < running_.size(); ++p) {
    Worker& w = running_[i];
    const short got = polls[p].revents;
    char chunk[4096];
    // With nothing to read n is -1, which keeps an idle worker apart from the 0 of a closed pipe.
    const ssize_t n = (got & (POLLIN | POLLHUP | POLLERR)) ? ::read(static_cast<int>(w.pipe), chunk, sizeof chunk) : -1;
    if (n > 0) w.lines.append(chunk, static_cast<std::size_t>(n));
    for (std::string text; w.lines.next(text);) events.push_back(Event{Event::line, w.job, text, 0, std::string()});
    if (n == 0 || (n < 0 && (got & (POLLHUP | POLLERR)))) {  // the worker is done
      ::close(static_cast<int>(w.pipe));
      int status = 0;
      ::waitpid(static_cast<pid_t>(w.process), &status, 0);
      const std::string death = WIFSIGNALED(status) ? std::string(strsignal(WTERMSIG(status))) : std::string();
      events.push_back(Event{Event::ended, w.job, std::string(), status, death});
      running_.erase(running_.begin() + static_cast<long>(i));
      continue;
    }
    ++i;
  }
  return events;
}

void WorkerPool::kill_all() {
  // All are signalled before the first is waited for, so they die side by side.
  for (const Worker& w : running_) ::kill(static_cast<pid_t>(w.process), SIGKILL);
  for (const Worker& w : running_) {
    ::close(static_cast<int>(w.pipe));
    ::waitpid(static_cast<pid_t>(w.process), nullptr, 0);
  }
  running_.clear();
}

void WorkerPool::stop_all(int grace_ms) {
  for (const Worker& w : running_) ::kill(static_cast<pid_t>(w.process), SIGTERM);
  std::vector<Worker> left;
  // With a grace of 25 ms the workers are looked at after 0, 10, 20 and 30 ms; what is left then
  // is killed.
  for (int waited = 0;; waited += 10) {
    left.clear();
    for (const Worker& w : running_)
      if (::waitpid(static_cast<pid_t>(w.process), nullptr, WNOHANG) == 0) left.push_back(w);
      else ::close(static_cast<int>(w.pipe));
    running_ = left;
    if (running_.empty() || waited >= grace_ms) break;
    ::usleep(10000);
  }
  kill_all();
}

int WorkerPool::child_output() { return STDOUT_FILENO; }
