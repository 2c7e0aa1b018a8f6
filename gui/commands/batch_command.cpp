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

void batch_process() {
  const char* chosen = choose_file("Open List File", "*.txt", chooser_start("FileList.txt").c_str(), 0);
  if (!chosen) return;
  set_file_path(*app, chosen);
  const std::string list = app->path, written_to = in_folder(app->dir, kBatchOutput);
  std::vector<std::string> failures;   // entries not re-scored, with why
  std::vector<std::string> not_whole;  // entries scored whose results are not whole, with why
  std::vector<BatchEntryStatus> statuses;
  int entries = 0;
  const Error written = batch_process_list(app->name, kBatchOutput, [&](const std::string& entry, const std::string& path) {
    ++entries;
    std::string failure;
    RecordingRescored r;
    const int total = app->process_movement_file(path.c_str(), &failure, &r);
    if (total < 0) failures.push_back(failure);
    if (total >= 0 && r.status != "ok") not_whole.push_back(entry + " (" + r.status + ")");
    // The result's own words, as kavrel-score batch writes them; the window's own refusal where there is none.
    statuses.push_back(BatchEntryStatus{entry, total, r.status.empty() || r.status == "ok" ? (total < 0 ? failure : "ok") : r.status});
    return total;
  });
  if (!written.ok()) {
    complain("Batch not saved: " + written.message());
    return;
  }
  // Each total's status beside them: the batch file's numbers are bare.
  const Error statuses_written = write_batch_statuses(list, statuses);
  const int failed = static_cast<int>(failures.size());
  // The totals are the list's: the readouts say so, and where they went.
  if (entries > 0)
    show_readout_source(list, failed + not_whole.size() > 0 || !statuses_written.ok() ? "not all whole" : "ok",
                        "Totals of " + list + " written to " + written_to + " (their statuses to " +
                        kBatchStatusOutput + "); the Immobility Time shown is its last "
                        "entry's, and each folder's " + kRescoreOutput + " holds the verdicts of its last entry");
  // Every entry that is not whole is named, up to a screenful.
  constexpr std::size_t kListed = 10;
  const auto listed = [&](const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t k = 0; k < items.size() && k < kListed; ++k) text += "\n" + items[k];
    if (items.size() > kListed) text += "\nand " + std::to_string(items.size() - kListed) + " more";
    return text;
  };
  std::string message;
  if (failed > 0)
    message = list + ": " + std::to_string(failed) + " of " + std::to_string(entries) +
              " entries not re-scored (-1 in " + kBatchOutput + "):" + listed(failures);
  if (!not_whole.empty()) {
    if (!message.empty()) message += "\n";
    message += list + ": " + std::to_string(not_whole.size()) + " of " + std::to_string(entries) +
               " entries re-scored from results that are not whole (their totals in " + kBatchOutput + " are not):" +
               listed(not_whole);
  }
  if (!message.empty()) message += std::string("\nEach entry's status is in ") + kBatchStatusOutput + ".";
  if (!statuses_written.ok()) message += (message.empty() ? "" : "\n") + ("Statuses not saved: " + statuses_written.message());
  if (!message.empty()) complain(message);
}

void on_batch_processing(Fl_Widget*, void*) { batch_process(); }
