// The worker processes of kavrel-score record and what they tell the parent.
#include <gtest/gtest.h>

#include <signal.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <map>
#include <string>
#include <vector>

#include "test_worker_jobs.h"
#include "worker_pool.h"
#include "worker_protocol.h"

namespace {

// Checks the text messages that pass from scoring workers to their parent, then the pool that runs
// those workers. The protocol tests write messages and parse them back, and feed a line buffer
// with bytes cut at awkward places. The pool tests start real child processes and collect their
// output and ends through wait. On Windows the job number alone selects the child's work;
// elsewhere the child runs the callable given to start.
TEST(WorkerProtocol, MessagesReadBackAsWritten) {
  ScoreLine l;
  l.total = 115;
  l.bins = 48;
  l.samples = 2401;
  l.status = "damaged: frames end at 301.2 s";
  l.immobile_bins = {false, true, true, false};
  l.measured_bins = {true, true, true, false};
  struct Case {
    std::string text;
    WorkerMessage::Kind kind;
  };
  const std::string result = result_message(2, l);
  ASSERT_EQ(result.back(), '\n');
  // The refused cases include a count with trailing text, a bin field with a stray letter (01z)
  // and a result that stops before its status.
  for (const Case& c : std::vector<Case>{{progress_message(1250), WorkerMessage::progress},
                                         {result.substr(0, result.size() - 1), WorkerMessage::result},
                                         {"p", WorkerMessage::unknown},
                                         {"p 12 extra", WorkerMessage::unknown},
                                         {"r 1 2", WorkerMessage::unknown},
                                         {"r 0 5 1 51 01z ok", WorkerMessage::unknown},
                                         {"r 0 5 1 51 01", WorkerMessage::unknown},
                                         {"x 1 2 3 4 ok", WorkerMessage::unknown}}) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    // The parser takes a line without its newline, as LineBuffer hands it out.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    EXPECT_EQ(parse_worker_message(text).kind, c.kind);
  }
  EXPECT_EQ(parse_worker_message("p 1250").samples, 1250);
  const WorkerMessage m = parse_worker_message(result.substr(0, result.size() - 1));
  EXPECT_EQ(m.circle, 2u);
  EXPECT_EQ(m.line.total, 115);
  EXPECT_EQ(m.line.bins, 48);
  EXPECT_EQ(m.line.samples, 2401);
  EXPECT_EQ(m.line.status, l.status);
  EXPECT_EQ(m.line.immobile_bins, l.immobile_bins);
  EXPECT_EQ(m.line.measured_bins, l.measured_bins);
  // A lone "-" in the bin field reads as no bins, and the status after it may hold spaces and
  // colons.
  EXPECT_TRUE(parse_worker_message("r 0 -1 0 0 - cannot open video: x").line.immobile_bins.empty());
}

TEST(WorkerProtocol, AStatusWithLineBreaksStaysOneMessage) {
  ScoreLine l;
  l.status = "cannot open video: a\nb\r\nc";
  const std::string text = result_message(0, l);
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  // Each break character becomes one space, so "\r\n" leaves two.
  EXPECT_EQ(parse_worker_message(text.substr(0, text.size() - 1)).line.status, "cannot open video: a b  c");
}

TEST(WorkerProtocol, LinesAreWholeHoweverTheBytesArrive) {
  LineBuffer b;
  std::string line;
  b.append("p 2", 3);
  EXPECT_FALSE(b.next(line));
  // These ten bytes finish "p 25", bring "p 50" whole and leave "r 0" held back until its newline
  // arrives.
  b.append("5\np 50\nr 0", 10);
  ASSERT_TRUE(b.next(line));
  EXPECT_EQ(line, "p 25");
  ASSERT_TRUE(b.next(line));
  EXPECT_EQ(line, "p 50");
  EXPECT_FALSE(b.next(line));
  b.append(" 1 2 3 - ok\n", 12);
  ASSERT_TRUE(b.next(line));
  EXPECT_EQ(line, "r 0 1 2 3 - ok");
}

TEST(WorkerPool, EveryLineComesBeforeItsWorkersEndAndADeathIsTold) {
  WorkerPool pool(2);
#ifdef _WIN32
  // The jobs run in the tests' own main (worker_main_windows.cpp).
  ASSERT_TRUE(pool.start(kTalkingJob, {}));
  ASSERT_TRUE(pool.start(kCrashingJob, {}));
#else
  auto say = [](int out, const std::string& text) { EXPECT_EQ(write(out, text.data(), text.size()), ssize_t(text.size())); };
  ASSERT_TRUE(pool.start(kTalkingJob, [&](int out) {
    for (int i = 1; i <= 200; ++i) say(out, progress_message(i));
  }));
  ASSERT_TRUE(pool.start(kCrashingJob, [&](int out) {
    say(out, "p 1\n");
    raise(SIGKILL);  // not a fault the sanitizers would catch and turn into an exit
  }));
#endif
  // A worker keeps its place until wait has reported its end, even if the process is already gone.
  EXPECT_FALSE(pool.has_room());
  std::map<std::size_t, std::vector<std::string>> lines;
  std::map<std::size_t, int> ended;
  std::map<std::size_t, std::string> death;
  while (!pool.idle()) {
    for (const WorkerPool::Event& e : pool.wait(1000)) {
      // Checked before the event is stored, so both a late line and a second end for the same job
      // fail.
      EXPECT_EQ(ended.count(e.job), 0u) << "nothing after a worker's end";
      if (e.kind == WorkerPool::Event::line)
        lines[e.job].push_back(e.text);
      else
        ended[e.job] = e.wait_status, death[e.job] = e.death;
    }
  }
  ASSERT_EQ(lines[kTalkingJob].size(), 200u);
  EXPECT_EQ(lines[kTalkingJob].back(), "p 200");
  EXPECT_EQ(lines[kCrashingJob], std::vector<std::string>{"p 1"});
  EXPECT_EQ(death.at(kTalkingJob), "");
#ifdef _WIN32
  EXPECT_EQ(ended.at(kTalkingJob), 0);
  EXPECT_EQ(death.at(kCrashingJob), "Segmentation fault");
#else
  // Here wait_status is the raw status of waitpid, to be read with the W macros; on Windows it is
  // compared as a plain exit code.
  EXPECT_TRUE(WIFEXITED(ended.at(kTalkingJob)));
  ASSERT_TRUE(WIFSIGNALED(ended.at(kCrashingJob)));
  EXPECT_EQ(WTERMSIG(ended.at(kCrashingJob)), SIGKILL);
  EXPECT_EQ(death.at(kCrashingJob), strsignal(SIGKILL));
#endif
  EXPECT_TRUE(pool.has_room());
}

TEST(WorkerPool, KillAllStopsAHungWorker) {
  WorkerPool pool(1);
#ifdef _WIN32
  ASSERT_TRUE(pool.start(kHungJob, {}));
#else
  // pause returns only after a signal handler has run, so this worker neither writes nor ends by
  // itself.
  ASSERT_TRUE(pool.start(kHungJob, [](int) { pause(); }));
#endif
  EXPECT_TRUE(pool.wait(50).empty());
  pool.kill_all();
  // The pool must be idle as soon as kill_all returns, with no further wait to collect the end.
  EXPECT_TRUE(pool.idle());
}

}  // namespace
