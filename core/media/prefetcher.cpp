#include "media/prefetcher.h"

Prefetcher::~Prefetcher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void Prefetcher::start(std::int64_t arg) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // One job at a time: a start while one runs would hand it a second argument under way.
    changed_.wait(lock, [this] { return !pending_; });
    arg_ = arg;
    pending_ = true;
  }
  if (!worker_.joinable()) worker_ = std::thread(&Prefetcher::run, this);
  changed_.notify_all();
}

void Prefetcher::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !pending_; });
}

void Prefetcher::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || quit_; });
    if (quit_) return;
    const std::int64_t arg = arg_;
    lock.unlock();
    job_(arg);
    lock.lock();
    pending_ = false;
    changed_.notify_all();
  }
}
