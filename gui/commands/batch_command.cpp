// Batch Processing: re-scores every movement index file named in a list.
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_state.h"

#include "scoring/recorded_run.h"
#include "app/globals.h"
#include "app/settings.h"
#include "scoring/batch.h"
#include "commands/window_commands.h"
#include "system/paths.h"
#include "ui/callbacks.h"
#include "ui/chooser.h"
#include "ui/readouts.h"

// A cancelled chooser returns before app's path is touched. Otherwise batch_process_list runs the
// lambda for the list's entries and takes back the total it returns, negative for an entry that
// failed.
void batch_process() {
  const char* chosen = choose_file("Open List File", "*.txt", chooser_start("FileList.txt").c_str(), 0);
  if (!chosen) return;
  set_file_path(*app, chosen);
  // Copied here because process_movement_file points app at each entry in turn: once the batch has
  // run, app->path no longer names the list.
  const std::string list = app->path, written_to = in_folder(app->dir, kBatchOutput);
  std::string first_failure;
  std::vector<std::string> not_whole;  // entries scored whose results are not whole, with why
  int entries = 0, failed = 0;
  const Error written = batch_process_list(app->name, kBatchOutput, [&](const std::string& entry, const std::string& path) {
    ++entries;
    std::string failure;
    RecordingRescored r;
    const int total = app->process_movement_file(path.c_str(), &failure, &r);
    // The && evaluates failed++ only for a failed entry, so every failure is counted but just the
    // first one's reason is kept.
    if (total < 0 && failed++ == 0) first_failure = failure;
    if (total >= 0 && r.status != "ok") not_whole.push_back(entry + " (" + r.status + ")");
    return total;
  });
  // Without a saved output the counts mean nothing to the user, so neither the readouts nor the
  // summary below are reached.
  if (!written.ok()) {
    complain("Batch not saved: " + written.message());
    return;
  }
  // The totals are the list's: the readouts say so, and where they went.
  if (entries > 0)
    show_readout_source(list, failed + not_whole.size() > 0 ? "not all whole" : "ok",
                        "Totals of " + list + " written to " + written_to + "; the Immobility Time shown is its last "
                        "entry's, and each folder's " + kRescoreOutput + " holds the verdicts of its last entry");
  std::string message;
  if (failed > 0)
    message = list + ": " + std::to_string(failed) + " of " + std::to_string(entries) +
              " entries not re-scored (-1 in " + kBatchOutput + "); the first: " + first_failure;
  // Failed entries and entries that are not whole are disjoint, split by the sign of total, so
  // both paragraphs can appear, one under the other.
  if (!not_whole.empty()) {
    if (!message.empty()) message += "\n";
    message += list + ": " + std::to_string(not_whole.size()) + " of " + std::to_string(entries) +
               " entries re-scored from results that are not whole (their totals in " + kBatchOutput + " are not):";
    // Keeps the message short: with 13 such entries, ten are named and the last line reads "and 3
    // more".
    constexpr std::size_t kListed = 10;
    for (std::size_t k = 0; k < not_whole.size() && k < kListed; ++k) message += "\n" + not_whole[k];
    if (not_whole.size() > kListed) message += "\nand " + std::to_string(not_whole.size() - kListed) + " more";
  }
  if (!message.empty()) complain(message);
}

void on_batch_processing(Fl_Widget*, void*) { batch_process(); }
