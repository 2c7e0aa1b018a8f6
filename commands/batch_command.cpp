// Batch Processing: re-scores every movement index file named in a list.
#include <cstdio>
#include <string>

#include "app/app_state.h"
#include "app/globals.h"
#include "commands/batch.h"
#include "ui/callbacks.h"
#include "ui/chooser.h"

// Lets the user choose a list file and has the application re-score the movement files it names.
// Without a choice it returns before the application's path is changed; a failure to write the
// results is told on standard error.
void batch_process() {
  const char* chosen = choose_file("Open List File", "*.txt", "FileList.txt", 0);
  if (!chosen) return;
  set_file_path(*app, chosen);
  std::string error;
  if (!batch_process_list(app->name, kBatchOutput,
                          [](const std::string&, const std::string& path) {
                            return app->process_movement_file(path.c_str());
                          },
                          error))
    std::fprintf(stderr, "kavrel: %s\n", error.c_str());
}

void on_batch_processing(Fl_Widget*, void*) { batch_process(); }
