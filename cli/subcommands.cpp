/*
 * Ties each subcommand's name to the function that runs it and to its usage text, and looks names
 * up in that one table. A subcommand missing from the table cannot be found by name.
 */
#include "commands.h"

// The table is built on the first call and lives until the program ends, so references and
// pointers into it stay good. The usage of `report` is joined with `kReportName` while the table
// is built. Each usage text carries its own indentation and ends in a line break, so that texts
// can be printed one after another; a new entry should keep to the same columns.
const std::vector<Subcommand>& subcommands() {
  static const std::vector<Subcommand> table = {
      {"record", record_command,
       "  kavrel-score record [options] VIDEO...   score videos as Record does\n"
       "  kavrel-score record [options] --table SESSIONS.csv\n"
       "                                           score the videos and circles a table lists\n"},
      {"locate", locate_command,
       "  kavrel-score locate [--animals N] [--start S] [--skip S] VIDEO...\n"
       "                                           find the animals by where the video moves before\n"
       "                                           the scored window; prints a table for record --table\n"},
      {"rescore", rescore_command,
       "  kavrel-score rescore [options] FILE...   re-score movement index files (Process Data)\n"},
      {"batch", batch_command,
       "  kavrel-score batch [options] LIST        re-score the files a list names (Batch Processing)\n"},
      {"calibrate", calibrate_command,
       "  kavrel-score calibrate --manual HUMAN.csv... [--plots DIR] MI_FILE...\n"
       "                                           thresholds that agree best with a person's scoring,\n"
       "                                           and how people agree with each other and with Kavrel\n"},
      {"plot", plot_command,
       "  kavrel-score plot [options] MI_FILE...   movement index and immobile bins as SVG\n"
       "  kavrel-score plot --raster FILE... -o OUT.svg\n"
       "                                           one row of immobile bins per _II.txt or _MI.txt\n"},
      {"noise", noise_command,
       "  kavrel-score noise [--circle X0,Y0,R] EMPTY_VIDEO...\n"
       "                                           the movement index of an empty arena and the lowest\n"
       "                                           Movement Threshold its noise would not trip\n"},
      {"summarize", summarize_command,
       "  kavrel-score summarize [options] FILE... the summary of existing _II.txt or _MI.txt files\n"
       "                                           (_MI.txt with the thresholds of its _run.json,\n"
       "                                           unless thresholds are given)\n"},
      {"report", report_command,
       "  kavrel-score report [-o REPORT.html] FILE_OR_FOLDER...\n"
       "                                           one HTML page of results (a folder: its _MI.txt\n"
       "                                           files): the table, each circle on its frame, the\n"
       "                                           traces and how each was scored (" +
           std::string(kReportName) + ")\n"},
  };
  return table;
}

// Compares whole names with case: "record" is found, while "Record", "rec" and an empty name give
// null, which the caller has to check before use. The first match wins, so names must differ. The
// result points into the static table and is not the caller's to delete.
const Subcommand* find_subcommand(const std::string& name) {
  for (const Subcommand& s : subcommands())
    if (name == s.name) return &s;
  return nullptr;
}
