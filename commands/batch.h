#pragma once
#include <functional>
#include <string>

constexpr const char* kBatchOutput = "Immobility_Time.txt";

// Reads the entries of `list` (white-space separated, any length), hands
// each to `process` in order and writes "entry<TAB>result" per entry to
// "Immobility_Time.txt" in the working directory as it is at the start.
// Returns false, with the reason in `error`, when that file could not be
// written; the entries are processed all the same.
bool batch_process_list(const std::string& list, const std::function<int(const std::string& entry)>& process,
                        std::string& error);
