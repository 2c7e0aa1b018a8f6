#pragma once
// Runs one job at a time on a worker thread of its own: while a frame is
// being used, the next one is decoded on the other core. The job and its
// owner share state: the owner touches it only while no job runs, which
// an Idle guard at the top of each of its calls makes sure of.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class Prefetcher {
 public:
  explicit Prefetcher(std::function<void(std::int64_t)> job) : job_(std::move(job)) {}
  Prefetcher(const Prefetcher&) = delete;
  Prefetcher& operator=(const Prefetcher&) = delete;
  ~Prefetcher();

  // Starts the job for `arg`, after the last one has ended.
  void start(std::int64_t arg);
  // Returns once no job runs. Everything the job touched is the caller's again.
  void wait();

  // Waits on construction: the owner's call holds the shared state alone.
  class Idle {
   public:
    explicit Idle(Prefetcher& p) { p.wait(); }
  };

 private:
  void run();

  std::function<void(std::int64_t)> job_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread worker_;
  std::int64_t arg_ = 0;
  bool pending_ = false;
  bool quit_ = false;
};
