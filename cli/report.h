#pragma once
// A day's results as one self-contained HTML page: the summary's table
// (sortable), what is not ok and why, the raster, and per result its frame
// with the circles, its trace, its endpoints and how it was scored.
// Everything it shows is embedded; it fetches nothing.
#include <cstdint>
#include <string>
#include <vector>

// A row of facts: what and its value, shown as text.
using Fact = std::pair<std::string, std::string>;

struct ReportItem {
  std::string name;                // the result file, as the summary names it
  std::vector<std::string> cells;  // its summary row, column by column
  std::string status;              // "ok" or why not
  std::vector<std::uint8_t> still; // JPEG of the frame at the window's start; empty: none
  std::string still_caption;       // what it shows, or why there is none
  std::string trace_svg;           // its movement index plot; empty: none
  std::string trace_caption;
  std::vector<Fact> endpoints;     // latency, bouts, minutes...
  std::vector<Fact> scored_with;   // program, thresholds, protocol, video...
};

struct ReportPage {
  std::string title;
  std::string made;                   // when and by what
  std::vector<std::string> columns;   // the summary's
  std::vector<ReportItem> items;
  std::string raster_svg;             // every result's bins; empty: none
};

// The page as HTML. Every name and text is escaped: a file named
// "<script>..." shows as that name and runs nothing.
std::string report_html(const ReportPage& page);
