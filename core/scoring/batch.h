#pragma once
#include <functional>
#include <string>

#include "system/error.h"

struct BatchEntryStatus {
  std::string entry;
  int total = -1;
  std::string status;  // "ok", or why not
};

#include <vector>

constexpr const char* kBatchOutput = "Immobility_Time.txt";
// Beside it, each entry's total with its status: the batch file's totals
// are bare numbers, and a short or damaged result's must not pass for whole.
constexpr const char* kBatchStatusOutput = "Immobility_Time_status.txt";

// Reads the entries of the list file `list`, hands each to `process` in
// order, and writes "entry<TAB>result" per entry to `output` (in place
// only when whole). Entries are white-space separated, except that a line
// naming an existing file whole is one entry (names with spaces). A
// relative entry is found from the list's folder; `process` gets the entry
// as written and that path. Fails when the list cannot be read (then
// nothing is written) or the output cannot be written.
Error batch_process_list(const std::string& list, const std::string& output,
                          const std::function<int(const std::string& entry, const std::string& path)>& process);

// Writes "Entry<TAB>Total<TAB>Status" and a line per entry to
// kBatchStatusOutput in the folder of `batch_output` (in place only when whole).
Error write_batch_statuses(const std::string& batch_output, const std::vector<BatchEntryStatus>& entries);
