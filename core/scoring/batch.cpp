/*
 * The list is read and split into entries in full before the first one is processed, so a list
 * that is refused runs nothing and leaves the output alone. Each entry then goes to the callback
 * together with a path resolved against the list's folder, and its result becomes one line of a
 * result file committed at the end. A second table, with a status per entry, is written separately
 * into the folder of that output.
 */
#include "scoring/batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "system/paths.h"
#include "system/platform.h"
#include "scoring/input_file.h"
#include "scoring/result_file.h"
#include "scoring/tokens.h"

namespace {

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entries of one line: the whole line when it names a file, its words otherwise.
void entries_of(const std::string& line, const std::string& folder, std::vector<std::string>& out) {
  const char* space = " \t\r\n\v\f";
  const std::size_t first = line.find_first_not_of(space);
  if (first == std::string::npos) return;
  // Trimming both ends also drops the carriage return of a CR LF line, which would otherwise
  // become part of the file name.
  const std::string whole = line.substr(first, line.find_last_not_of(space) - first + 1);
  // Only a line with inner white space needs the disk asked; a single word comes out of the loop
  // below the same. "my clip.avi" is one entry if that file exists, otherwise "my" and "clip.avi".
  if (whole.find_first_of(space) != std::string::npos && is_regular_file(resolve_from(folder, whole))) {
    out.push_back(whole);
    return;
  }
  for (std::size_t at = first; at < line.size();) {
    const std::size_t end = std::min(line.find_first_of(space, at), line.size());
    out.push_back(line.substr(at, end - at));
    // After the last word this is npos, which is not below the size and so ends the loop.
    at = line.find_first_not_of(space, end);
  }
}

}  // namespace

Error batch_process_list(const std::string& list, const std::string& output,
                          const std::function<int(const std::string&, const std::string&)>& process) {
  Error opened;
  InputFile in = open_input_file(list, opened);
  if (!in) {
    // The opener's reason may carry this prefix itself; it is cut off so that the message doesn't
    // say "cannot open" twice.
    const std::string said = "cannot open: ", why = opened.message();
    return Error::failed(list + ": cannot open list: " + (why.rfind(said, 0) == 0 ? why.substr(said.size()) : why));
  }
  // Entries are found from the list's folder, whatever the working directory becomes.
  std::string folder = folder_of(list);
  if (folder.empty() || folder[0] != '/') folder = resolve_from(platform::current_dir(), folder);
  const std::string out_path = resolve_from(platform::current_dir(), output);

  std::vector<std::string> entries;
  std::string line;
  bool cut = false;
  int number = 1;
  // A line longer than any path is no entry: it is refused, not held whole.
  const auto take_line = [&]() -> Error {
    if (cut) return Error::failed(list + ": line " + std::to_string(number) + " is longer than " +
                                  std::to_string(kMaxToken) + " characters");
    entries_of(line, folder, entries);
    line.clear();
    ++number;
    return Error();
  };
  for (int c; (c = std::fgetc(in.get())) != EOF;) {
    if (c != '\n') {
      // A line of exactly kMaxToken characters still passes; one more sets `cut`, and the rest is
      // read without being stored until take_line refuses it. A zero byte becomes a space, so it
      // separates words.
      if (line.size() < kMaxToken)
        line.push_back(static_cast<char>(c == 0 ? ' ' : c));
      else
        cut = true;
      continue;
    }
    if (Error e = take_line(); !e.ok()) return e;
  }
  // The last line may lack a line feed. If the file ended in one, this line is empty and adds no
  // entry.
  if (Error e = take_line(); !e.ok()) return e;
  in.reset();

  ResultFile out;
  out.open(out_path);
  for (const std::string& entry : entries) {
    // The result is written whatever its value, so an entry that returns -1 doesn't stop those
    // after it.
    const int result = process(entry, resolve_from(folder, entry));
    out.line(entry + '\t' + std::to_string(result));
  }
  out.commit();
  return out.error();
}

Error write_batch_statuses(const std::string& batch_output, const std::vector<BatchEntryStatus>& entries) {
  const std::string out_path = resolve_from(platform::current_dir(), batch_output);
  ResultFile out;
  out.open(in_folder(folder_of(out_path), kBatchStatusOutput));
  out.line("Entry\tTotal\tStatus");
  // A status is one line of text whatever a record held.
  for (const BatchEntryStatus& e : entries) {
    std::string status = e.status;
    // A tab or line break inside the status would split the row or shift its columns.
    std::replace_if(status.begin(), status.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
    out.line(e.entry + '\t' + std::to_string(e.total) + '\t' + status);
  }
  out.commit();
  return out.error();
}
