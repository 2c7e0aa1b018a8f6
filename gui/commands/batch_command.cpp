// Batch Processing: re-scores every movement index file named in a list.
#include <cstdio>
#include <string>

#include "app/app_state.h"
#include "app/globals.h"
#include "app/settings.h"
#include "scoring/batch.h"
#include "commands/commands.h"
#include "ui/callbacks.h"
#include "ui/chooser.h"

void batch_process() {
  const char* chosen = choose_file("Open List File", "*.txt", chooser_start("FileList.txt").c_str(), 0);
  if (!chosen) return;
  set_file_path(*app, chosen);
  const std::string list = app->path;
  std::string first_failure;
  int entries = 0, failed = 0;
  const Error written = batch_process_list(app->name, kBatchOutput, [&](const std::string&, const std::string& path) {
    ++entries;
    std::string failure;
    const int total = app->process_movement_file(path.c_str(), &failure);
    if (total < 0 && failed++ == 0) first_failure = failure;
    return total;
  });
  if (!written.ok())
    complain("Batch not saved: " + written.message());
  else if (failed > 0)
    complain(list + ": " + std::to_string(failed) + " of " + std::to_string(entries) +
             " entries not re-scored (-1 in " + kBatchOutput + "); the first: " + first_failure);
}

void on_batch_processing(Fl_Widget*, void*) { batch_process(); }
