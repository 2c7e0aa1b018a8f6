// kavrel-score: Record, Process Data and Batch Processing without a window,
// for whole folders of videos.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/file_path.h"
#include "app/platform.h"
#include "commands/batch.h"
#include "commands/rescore.h"
#include "media/frame_reader.h"
#include "tools/calibrate_command.h"
#include "tools/progress.h"
#include "tools/score_options.h"
#include "tools/score_video.h"

namespace {

// Leaves plain text as it is. Text with a comma, quote or line break is wrapped in quotes and its
// own quotes are doubled, so a"b becomes "a""b".
std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// Flushed so that each row shows at once even through a pipe. A status other than ok is repeated
// on standard error.
void print_line(const ScoreLine& l) {
  std::printf("%s,%d,%d,%d,%s\n", csv_field(l.file).c_str(), l.total, l.bins, l.samples, csv_field(l.status).c_str());
  std::fflush(stdout);
  if (l.status != "ok") std::fprintf(stderr, "kavrel-score: %s: %s\n", l.file.c_str(), l.status.c_str());
}

// One worker process per video: it reports progress and its result lines
// through a pipe, so that a crash or a hang in one video harms no other.
struct Worker {
  pid_t pid = -1;
  int pipe = -1;
  // Place of the video in o.inputs, in the results and in the progress display.
  std::size_t index = 0;
  std::string buffer;
};

void run_worker(const std::string& video, const ScoreOptions& o, int out) {
  // Standard output is the summary's; the video source's status numbers stay out of it.
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  // From here the stream owns the descriptor. The fclose at the end must stay: the child leaves
  // through _exit, which does not write out stdio buffers, so result lines would be lost.
  FILE* report = fdopen(out, "w");
  const std::vector<ScoreLine> lines = score_video(video, o, [&](int samples) {
    if (samples % 25 == 0) {
      std::fprintf(report, "p %d\n", samples);
      std::fflush(report);
    }
  });
  for (const ScoreLine& l : lines) {
    std::string status = l.status;
    // A line break ends a report line and a tab parts file from status, so neither may occur
    // inside the status.
    for (char& c : status)
      if (c == '\n' || c == '\t') c = ' ';
    std::fprintf(report, "r %d %d %d %s\t%s\n", l.total, l.bins, l.samples, l.file.c_str(), status.c_str());
  }
  std::fclose(report);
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
  // Without a given count there is one job per online core; sysconf can return -1, so the result
  // is kept at 1 or more.
  const int jobs = o.jobs > 0 ? o.jobs : std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
  // The cores are shared among the videos, not among the threads of each.
  if (jobs > 1 && o.inputs.size() > 1) decoder_threads = 1;
  Progress progress(o.inputs.size());
  // One slot per input, filled as its worker reports, so the summary follows the order of the
  // inputs and not that of finishing.
  std::vector<std::vector<ScoreLine>> results(o.inputs.size());
  std::vector<Worker> running;
  std::size_t next = 0;
  while (next < o.inputs.size() || !running.empty()) {
    while (next < o.inputs.size() && static_cast<int>(running.size()) < jobs) {
      int fds[2];
      if (pipe(fds) != 0) {
        std::perror("kavrel-score: pipe");
        return 1;
      }
      // Text still buffered at the fork would be copied into the child and could be written twice.
      std::fflush(nullptr);
      const pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        run_worker(o.inputs[next], o, fds[1]);
        _exit(0);
      }
      // The parent must drop its copy of the write end before the next fork, or a later worker
      // would inherit it. While a copy is open, read does not return 0 and the end of this worker
      // goes unseen.
      close(fds[1]);
      if (pid < 0) {
        close(fds[0]);
        std::perror("kavrel-score: fork");
        return 1;
      }
      running.push_back(Worker{pid, fds[0], next, {}});
      progress.started(next);
      ++next;
    }
    std::vector<pollfd> polls;
    for (const Worker& w : running) polls.push_back(pollfd{w.pipe, POLLIN, 0});
    if (poll(polls.data(), polls.size(), 500) < 0 && errno != EINTR) return 1;
    for (std::size_t i = 0; i < running.size();) {
      Worker& w = running[i];
      char chunk[4096];
      // POLLHUP is checked too because a closed pipe may report it without POLLIN, and a read of 0
      // bytes is what marks the end. -1 means that nothing was read.
      const ssize_t n = (polls[i].revents & (POLLIN | POLLHUP)) ? read(w.pipe, chunk, sizeof chunk) : -1;
      if (n > 0) w.buffer.append(chunk, static_cast<std::size_t>(n));
      // Takes whole lines only: from "p 25\np 5" the 25 is used, and "p 5" waits in the buffer for
      // the next read.
      for (std::size_t eol; (eol = w.buffer.find('\n')) != std::string::npos; w.buffer.erase(0, eol + 1)) {
        const std::string line = w.buffer.substr(0, eol);
        if (line.rfind("p ", 0) == 0) {
          progress.advanced(w.index, std::atoi(line.c_str() + 2));
        } else if (line.rfind("r ", 0) == 0) {
          ScoreLine l;
          char rest[8192] = {0};
          // The width 8191 leaves one byte of `rest` for the closing zero. The last conversion
          // takes spaces and tabs as well, so a file name with spaces stays whole.
          if (std::sscanf(line.c_str() + 2, "%d %d %d %8191[^\n]", &l.total, &l.bins, &l.samples, rest) == 4) {
            const std::string tail = rest;
            // Split at the last tab, since a file name may hold one and the status cannot after
            // the replacing in run_worker.
            const std::size_t tab = tail.rfind('\t');
            l.file = tail.substr(0, tab);
            l.status = tab == std::string::npos ? "" : tail.substr(tab + 1);
            results[w.index].push_back(l);
          }
        }
      }
      if (n == 0) {  // the worker is done
        close(w.pipe);
        int status = 0;
        // Collects the child so that it does not stay a zombie; its exit status matters only if no
        // result line came.
        waitpid(w.pid, &status, 0);
        if (results[w.index].empty()) {
          ScoreLine l;
          l.file = o.inputs[w.index];
          l.status = WIFSIGNALED(status) ? "worker died: " + std::string(strsignal(WTERMSIG(status)))
                                          : "worker failed";
          results[w.index].push_back(l);
        }
        progress.finished(w.index);
        running.erase(running.begin() + static_cast<long>(i));
        continue;
      }
      ++i;
    }
  }
  progress.done();
  bool all_ok = true;
  std::printf("file,immobility_s,bins,samples,status\n");
  for (const auto& lines : results)
    for (const ScoreLine& l : lines) {
      print_line(l);
      all_ok = all_ok && l.status == "ok";
    }
  return all_ok ? 0 : 1;
}

// Process Data on one path, told as a summary line.
ScoreLine rescore_one(FilePath& file, const std::string& path, const ScoreOptions& o) {
  RescoreResult r;
  ScoreLine l;
  l.file = path;
  // Moves the working directory to the path's folder, so a relative path depends on where the call
  // before it ended.
  l.total = process_movement_file(file, path.c_str(), o.movement_threshold, o.length_threshold, &r);
  l.bins = r.bins;
  l.samples = r.samples;
  if (l.total < 0)
    l.status = "cannot open";
  else if (!r.write_error.empty())
    l.status = "cannot write " + r.write_error;
  print_line(l);
  return l;
}

int rescore(const ScoreOptions& o) {
  std::printf("file,immobility_s,bins,samples,status\n");
  const std::string start = platform::current_dir();
  bool all_ok = true;
  for (const std::string& input : o.inputs) {
    platform::change_dir(start);  // each file as given on the command line
    FilePath file;
    // The call stands left of &&, so the remaining files are scored after a failure too.
    all_ok = rescore_one(file, input, o).status == "ok" && all_ok;
  }
  return all_ok ? 0 : 1;
}

// Needs at least one input. The entries share one FilePath and the working directory is not reset
// between them, unlike in rescore(), so a bare name is looked for in the folder of the entry
// before it.
int batch(const ScoreOptions& o) {
  FilePath file;
  set_file_path(file, o.inputs[0].c_str());
  // Only a warning: the run goes on, and a list that cannot be opened gives an empty result.
  if (access(file.name.c_str(), R_OK) != 0)
    std::fprintf(stderr, "kavrel-score: %s: cannot open list: %s\n", o.inputs[0].c_str(), std::strerror(errno));
  std::printf("file,immobility_s,bins,samples,status\n");
  bool all_ok = true;
  std::string error;
  const bool written = batch_process_list(file.name, [&](const std::string& entry) {
    const ScoreLine l = rescore_one(file, entry, o);
    all_ok = all_ok && l.status == "ok";
    return l.total;
  }, error);
  if (!written) std::fprintf(stderr, "kavrel-score: %s\n", error.c_str());
  return all_ok && written ? 0 : 1;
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
  // parse_options has refused unknown commands, so what is left is batch.
  return batch(options);
}
