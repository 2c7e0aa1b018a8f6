// kavrel-score: Record, Process Data and Batch Processing without a window,
// for whole folders of videos.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "system/paths.h"
#include "system/platform.h"
#include "scoring/batch.h"
#include "scoring/rescore.h"
#include "media/frame_reader.h"
#include "calibrate_command.h"
#include "progress.h"
#include "score_options.h"
#include "score_video.h"

namespace {

std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

const char* const kSummaryHeader = "file,immobility_s,bins,samples,status\n";

void print_line(const ScoreLine& l) {
  std::printf("%s,%d,%d,%d,%s\n", csv_field(l.file).c_str(), l.total, l.bins, l.samples, csv_field(l.status).c_str());
  std::fflush(stdout);
  if (l.status != "ok") std::fprintf(stderr, "kavrel-score: %s: %s\n", l.file.c_str(), l.status.c_str());
}

// The summary is the run's result: a summary that could not be written is a failure.
int summary_written(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "kavrel-score: cannot write the summary: %s\n", std::strerror(errno ? errno : EIO));
    return status == 0 ? 1 : status;
  }
  return status;
}

volatile std::sig_atomic_t interrupted = 0;
void on_interrupt(int) { interrupted = 1; }

// One worker process per video: it reports progress and its results through
// a pipe, so that a crash or a hang in one video harms no other. Messages are
// lines: "p SAMPLES", and "r CIRCLE TOTAL BINS SAMPLES STATUS" with no line
// break in STATUS; file names never cross the pipe, the parent knows them.
struct Worker {
  pid_t pid = -1;
  int pipe = -1;
  std::size_t index = 0;
  std::string buffer;
};

std::string one_line(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

void run_worker(const std::string& video, const ScoreOptions& o, int out) {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  // Standard output is the summary's; the video source's status numbers stay out of it.
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  FILE* report = fdopen(out, "w");
  const std::vector<ScoreLine> lines = score_video(video, o, [&](int samples) {
    if (samples % 25 == 0) {
      std::fprintf(report, "p %d\n", samples);
      std::fflush(report);
    }
  });
  for (std::size_t k = 0; k < lines.size(); ++k)
    std::fprintf(report, "r %zu %d %d %d %s\n", k, lines[k].total, lines[k].bins, lines[k].samples,
                 one_line(lines[k].status).c_str());
  std::fclose(report);
}

// A file by its folder's real path, so that two names of one folder are seen as one.
std::string real_file(const std::string& folder, const std::string& name) {
  char real[PATH_MAX];
  return (::realpath(folder.c_str(), real) ? std::string(real) : folder) + "/" + name;
}

// Two inputs that would write the same files: the second would spoil the first.
bool outputs_collide(const std::vector<std::string>& inputs, const std::function<std::string(const std::string&)>& key,
                     const std::string& what) {
  std::map<std::string, std::string> seen;
  for (const std::string& input : inputs) {
    const auto [at, fresh] = seen.emplace(key(input), input);
    if (!fresh) {
      std::fprintf(stderr, "kavrel-score: %s and %s would write the same %s (%s); score them in separate folders or "
                   "with --out\n", at->second.c_str(), input.c_str(), what.c_str(), at->first.c_str());
      return true;
    }
  }
  return false;
}

int record(const ScoreOptions& o) {
  if (!o.out_dir.empty()) {
    struct stat st;
    if (stat(o.out_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(o.out_dir.c_str(), W_OK) != 0) {
      std::fprintf(stderr, "kavrel-score: %s: cannot write results there: %s\n", o.out_dir.c_str(),
                   std::strerror(errno ? errno : ENOTDIR));
      return 1;
    }
  }
  const auto key = [&](const std::string& v) {
    return real_file(o.out_dir.empty() ? folder_of(v) : o.out_dir, file_name_of(v));
  };
  if (outputs_collide(o.inputs, key, "result files")) return 2;
  const std::size_t circles = o.circles.empty() ? 1 : o.circles.size();
  auto row_name = [&](std::size_t video, std::size_t k) {
    return circles == 1 ? o.inputs[video] : o.inputs[video] + "#c" + std::to_string(k + 1);
  };

  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  const int jobs = o.jobs > 0 ? o.jobs : std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
  // The cores are shared among the videos, not among the threads of each.
  if (jobs > 1 && o.inputs.size() > 1) decoder_threads = 1;
  Progress progress(o.inputs.size());
  std::vector<std::vector<ScoreLine>> results(o.inputs.size());
  std::vector<bool> done(o.inputs.size(), false), printed(o.inputs.size(), false);
  bool all_ok = true;
  auto print_video = [&](std::size_t v) {
    for (const ScoreLine& l : results[v]) {
      print_line(l);
      all_ok = all_ok && l.status == "ok";
    }
    printed[v] = true;
  };
  std::printf("%s", kSummaryHeader);
  std::fflush(stdout);
  std::size_t next_row = 0;  // rows come in input order, each as soon as its video is done

  std::vector<Worker> running;
  std::size_t next = 0;
  while ((next < o.inputs.size() || !running.empty()) && !interrupted) {
    while (next < o.inputs.size() && static_cast<int>(running.size()) < jobs) {
      int fds[2];
      if (pipe(fds) != 0) {
        std::perror("kavrel-score: pipe");
        interrupted = 1;
        break;
      }
      std::fflush(nullptr);
      const pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        for (const Worker& w : running) close(w.pipe);
        run_worker(o.inputs[next], o, fds[1]);
        _exit(0);
      }
      close(fds[1]);
      if (pid < 0) {
        close(fds[0]);
        std::perror("kavrel-score: fork");
        interrupted = 1;
        break;
      }
      running.push_back(Worker{pid, fds[0], next, {}});
      progress.started(next);
      ++next;
    }
    std::vector<pollfd> polls;
    for (const Worker& w : running) polls.push_back(pollfd{w.pipe, POLLIN, 0});
    if (poll(polls.data(), polls.size(), 500) < 0) continue;  // a signal: the loop looks at it
    for (std::size_t i = 0; i < running.size();) {
      Worker& w = running[i];
      char chunk[4096];
      const ssize_t n = (polls[i].revents & (POLLIN | POLLHUP | POLLERR)) ? read(w.pipe, chunk, sizeof chunk) : -1;
      if (n > 0) w.buffer.append(chunk, static_cast<std::size_t>(n));
      for (std::size_t eol; (eol = w.buffer.find('\n')) != std::string::npos; w.buffer.erase(0, eol + 1)) {
        const std::string line = w.buffer.substr(0, eol);
        ScoreLine l;
        std::size_t k = 0;
        int used = 0;
        if (line.rfind("p ", 0) == 0) {
          progress.advanced(w.index, std::atoi(line.c_str() + 2));
        } else if (std::sscanf(line.c_str(), "r %zu %d %d %d %n", &k, &l.total, &l.bins, &l.samples, &used) == 4 &&
                   used > 0 && k < circles && results[w.index].size() == k) {
          l.file = row_name(w.index, k);
          l.status = line.substr(static_cast<std::size_t>(used));
          results[w.index].push_back(l);
        }
      }
      if (n == 0 || (n < 0 && (polls[i].revents & (POLLHUP | POLLERR)))) {  // the worker is done
        close(w.pipe);
        int status = 0;
        waitpid(w.pid, &status, 0);
        if (results[w.index].size() != circles && interrupted) {  // stopped by the interrupt, not done
          running.erase(running.begin() + static_cast<long>(i));
          continue;
        }
        std::string failure;
        if (results[w.index].size() != circles)
          failure = WIFSIGNALED(status) ? "worker died: " + std::string(strsignal(WTERMSIG(status))) : "worker failed";
        for (std::size_t c = results[w.index].size(); c < circles; ++c) {
          ScoreLine l;
          l.file = row_name(w.index, c);
          l.status = failure;
          results[w.index].push_back(l);
        }
        done[w.index] = true;
        progress.finished(w.index);
        running.erase(running.begin() + static_cast<long>(i));
        continue;
      }
      ++i;
    }
    for (; next_row < o.inputs.size() && done[next_row]; ++next_row) print_video(next_row);
  }
  if (interrupted) {
    // Stop every worker: their results stay in their temporary files, the earlier ones in place.
    for (const Worker& w : running) kill(w.pid, SIGKILL);
    for (const Worker& w : running) {
      close(w.pipe);
      waitpid(w.pid, nullptr, 0);
    }
    for (std::size_t v = 0; v < o.inputs.size(); ++v)
      if (done[v] && !printed[v]) print_video(v);
    std::fprintf(stderr, "kavrel-score: interrupted: %zu of %zu videos scored\n",
                 static_cast<std::size_t>(std::count(done.begin(), done.end(), true)), o.inputs.size());
    summary_written(130);
    return 130;
  }
  progress.done();
  return summary_written(all_ok ? 0 : 1);
}

// Where an input's re-scored verdicts go.
std::string rescore_folder(const std::string& input, const ScoreOptions& o) {
  return o.out_dir.empty() ? folder_of(input) : o.out_dir;
}
std::string rescore_output(const std::string& input, const ScoreOptions& o) {
  return rescore_folder(input, o) + "/" + kRescoreOutput;
}

// Process Data on one path, told as a summary line.
ScoreLine rescore_one(const std::string& name, const std::string& path, const std::string& output,
                      const ScoreOptions& o) {
  const RescoreResult r = rescore_movement_file(path, output, o.movement_threshold, o.length_threshold);
  ScoreLine l;
  l.file = name;
  l.total = r.total;
  l.bins = r.bins;
  l.samples = r.samples;
  l.status = rescore_status(r);
  print_line(l);
  return l;
}

int rescore(const ScoreOptions& o) {
  const auto key = [&](const std::string& input) { return real_file(rescore_folder(input, o), kRescoreOutput); };
  if (outputs_collide(o.inputs, key, kRescoreOutput)) return 2;
  std::printf("%s", kSummaryHeader);
  bool all_ok = true;
  for (const std::string& input : o.inputs)
    all_ok = rescore_one(input, input, rescore_output(input, o), o).status == "ok" && all_ok;
  return summary_written(all_ok ? 0 : 1);
}

int batch(const ScoreOptions& o) {
  const std::string& list = o.inputs[0];
  const std::string output = (o.out_dir.empty() ? folder_of(list) : o.out_dir) + "/" + kBatchOutput;
  std::printf("%s", kSummaryHeader);
  bool all_ok = true;
  std::string error;
  // Entries are scored into the summary and the batch file only: their
  // verdict files would overwrite one another in a shared folder.
  const bool written = batch_process_list(list, output, [&](const std::string& entry, const std::string& path) {
    const ScoreLine l = rescore_one(entry, path, std::string(), o);
    all_ok = all_ok && l.status == "ok";
    return l.total;
  }, error);
  if (!written) std::fprintf(stderr, "kavrel-score: %s\n", error.c_str());
  return summary_written(all_ok && written ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  platform::media_init();
  ScoreOptions options;
  std::string error;
  if (!parse_options(argc, argv, options, error)) {
    std::fprintf(stderr, "kavrel-score: %s\n\n%s", error.c_str(), kScoreUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(kScoreUsage, stdout);
    return 0;
  }
  if (options.command == "record") return record(options);
  if (options.command == "rescore") return rescore(options);
  if (options.command == "calibrate") return calibrate_command(options);
  if (options.command == "plot") return plot_command(options);
  return batch(options);
}
