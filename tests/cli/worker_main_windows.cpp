// The Windows pool starts this program again with the worker option and the
// job's number first: those runs do the pool tests' jobs, others run the tests.
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "test_worker_jobs.h"
#include "worker_pool.h"
#include "worker_protocol.h"

namespace {

void say(const std::string& text) { ::_write(WorkerPool::child_output(), text.data(), static_cast<unsigned>(text.size())); }

int run_job(int job) {
  switch (job) {
    case kTalkingJob:
      for (int i = 1; i <= 200; ++i) say(progress_message(i));
      return 0;
    case kCrashingJob:
      say("p 1\n");
      TerminateProcess(GetCurrentProcess(), STATUS_ACCESS_VIOLATION);  // as a crash ends it
      return 1;
    case kHungJob:
      Sleep(INFINITE);
      return 1;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == kWorkerOption) return run_job(std::atoi(argv[2]));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
