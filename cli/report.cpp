/*
 * Builds the whole report page as one string, from data already gathered by the caller. The head
 * and style come first, then the list of results not ok, the summary table, the raster and a
 * section per result, with the sorting script last. An item's index ties these together, since the
 * links in the list and the table point to the section made from the same index. Pictures are
 * embedded as base64 and texts from the page pass through markup_text, so the page needs no other
 * file.
 */
#include "report.h"

#include "scoring/markup.h"

namespace {

// Packs three bytes into 24 bits and writes them as four characters of six bits each. A short last
// group is filled with zero bits and marked with '=': the two bytes of "Hi" give "SGk=".
std::string base64(const std::uint8_t* data, std::size_t n) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // The group count is rounded up, so 4 bytes reserve 8 characters and the string never has to
  // grow.
  out.reserve((n + 2) / 3 * 4);
  for (std::size_t i = 0; i < n; i += 3) {
    const std::uint32_t v = (std::uint32_t{data[i]} << 16) | (i + 1 < n ? std::uint32_t{data[i + 1]} << 8 : 0) |
                            (i + 2 < n ? std::uint32_t{data[i + 2]} : 0);
    out += k[(v >> 18) & 63];
    out += k[(v >> 12) & 63];
    out += i + 1 < n ? k[(v >> 6) & 63] : '=';
    out += i + 2 < n ? k[v & 63] : '=';
  }
  return out;
}

// The plot goes in as an image rather than as inline markup, so its ids and styles stay apart from
// the page's and from other plots'. Base64 holds no quotes, so the address needs no escaping; the
// alt text does.
std::string svg_image(const std::string& svg, const std::string& alt) {
  return "<img class=\"plot\" loading=\"lazy\" decoding=\"async\" alt=\"" + markup_text(alt) +
         "\" src=\"data:image/svg+xml;base64," +
         base64(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()) + "\">";
}

// `css` goes into the attribute unescaped, so it must stay a fixed class name from the code, never
// text from a result. Both columns of a fact are escaped.
std::string facts_table(const std::vector<Fact>& facts, const char* css) {
  std::string t = std::string("<table class=\"") + css + "\">";
  for (const Fact& f : facts) t += "<tr><th>" + markup_text(f.first) + "</th><td>" + markup_text(f.second) + "</td></tr>";
  return t + "</table>\n";
}

// Sorting by a click on a column's header: numbers as numbers, empty cells last.
constexpr const char* kScript = R"(<script>
document.querySelectorAll('table.sortable').forEach(function (table) {
  table.querySelectorAll('th').forEach(function (th, column) {
    th.tabIndex = 0;
    function sort() {
      var ascending = th.getAttribute('aria-sort') !== 'ascending';
      table.querySelectorAll('th').forEach(function (h) { h.removeAttribute('aria-sort'); });
      th.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
      var body = table.tBodies[0], rows = Array.prototype.slice.call(body.rows);
      function key(row) {
        var text = row.cells[column].textContent.trim();
        return { empty: text === '', number: text !== '' && isFinite(text) ? Number(text) : NaN, text: text };
      }
      rows.sort(function (a, b) {
        var x = key(a), y = key(b);
        if (x.empty !== y.empty) return x.empty ? 1 : -1;
        var d = !isNaN(x.number) && !isNaN(y.number) ? x.number - y.number : x.text.localeCompare(y.text);
        return ascending ? d : -d;
      });
      rows.forEach(function (row) { body.appendChild(row); });
    }
    th.addEventListener('click', sort);
    th.addEventListener('keydown', function (e) { if (e.key === 'Enter') sort(); });
  });
});
</script>
)";

// The class names here must match those report_html writes; renaming one on either side loses its
// styling without any error. For print, a result is kept from breaking across pages where it fits.
constexpr const char* kStyle = R"(<style>
body { font-family: sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.6em; margin-bottom: 0.2em; }
h2 { font-size: 1.2em; margin-top: 1.6em; word-break: break-all; }
table { border-collapse: collapse; font-size: 0.85em; }
th, td { border: 1px solid #bbb; padding: 2px 6px; text-align: left; }
table.sortable th { background: #eee; cursor: pointer; white-space: nowrap; }
table.sortable th[aria-sort=ascending]::after { content: " \25B2"; }
table.sortable th[aria-sort=descending]::after { content: " \25BC"; }
td.status-not-ok, p.not-ok { color: #a40000; }
p.all-ok { color: #1d6b2a; }
.pictures { display: flex; flex-wrap: wrap; gap: 1em; align-items: flex-start; }
figure { margin: 0; }
figure img { max-width: 100%; border: 1px solid #ccc; }
img.plot { width: 640px; }
figcaption { font-size: 0.8em; color: #555; max-width: 640px; }
.legend span { display: inline-block; width: 1em; height: 0.6em; margin: 0 0.3em 0 0.8em; }
section.result { border-top: 2px solid #ddd; }
@media print {
  body { margin: 0; }
  section.result { break-inside: avoid; }
  table.sortable th { cursor: auto; }
  img.plot { width: 100%; }
}
</style>
)";

}  // namespace

// Expects the caller to have filled in everything, including captions that explain an absent
// picture: nothing is read from disk here. Empty pictures and empty fact lists are left out, while
// an empty item list still gives a page, with a table of headers only.
std::string report_html(const ReportPage& page) {
  std::string h =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // Nothing but what the page holds: no request leaves it, whatever a name contains.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
      "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      markup_text(page.title) + "</title>\n" + kStyle + "</head>\n<body>\n<h1>" + markup_text(page.title) +
      "</h1>\n<p class=\"made\">" + markup_text(page.made) + "</p>\n";

  std::vector<std::size_t> not_ok;
  // Positions are kept rather than names, because the links below are made from positions.
  for (std::size_t i = 0; i < page.items.size(); ++i)
    if (page.items[i].status != "ok") not_ok.push_back(i);
  // Anchors come from the position, so two results of the same name, or names with spaces or
  // quotes, still link properly. The first item is "r1".
  const auto anchor = [](std::size_t i) { return "r" + std::to_string(i + 1); };
  if (not_ok.empty()) {
    h += "<p class=\"all-ok\">Every result is ok: whole, every sample measured.</p>\n";
  } else {
    h += "<p class=\"not-ok\">" + std::to_string(not_ok.size()) + " of " + std::to_string(page.items.size()) +
         " results are not ok:</p>\n<ul class=\"not-ok\">\n";
    for (std::size_t i : not_ok)
      h += "<li><a href=\"#" + anchor(i) + "\">" + markup_text(page.items[i].name) + "</a>: " +
           markup_text(page.items[i].status) + "</li>\n";
    h += "</ul>\n";
  }

  // The script finds the table by the class "sortable" and moves only the rows of its first body,
  // which is why the header row sits in a thead of its own.
  h += "<table class=\"sortable\" id=\"results\">\n<thead><tr>";
  for (const std::string& c : page.columns) h += "<th>" + markup_text(c) + "</th>";
  h += "</tr></thead>\n<tbody>\n";
  for (std::size_t i = 0; i < page.items.size(); ++i) {
    const ReportItem& it = page.items[i];
    h += "<tr>";
    for (std::size_t c = 0; c < it.cells.size(); ++c) {
      const std::string text = markup_text(it.cells[c]);
      // The first cell links to the result's section. The status cell is found by its column's
      // title, so renaming that column in the summary would lose the colour; a cell beyond the
      // last title is still written, as a plain one.
      if (c == 0) h += "<td><a href=\"#" + anchor(i) + "\">" + text + "</a></td>";
      else if (c < page.columns.size() && page.columns[c] == "status")
        h += std::string("<td class=\"") + (it.status == "ok" ? "status-ok" : "status-not-ok") + "\">" + text + "</td>";
      else h += "<td>" + text + "</td>";
    }
    h += "</tr>\n";
  }
  h += "</tbody>\n</table>\n";
  if (!page.raster_svg.empty())
    h += "<figure class=\"raster\">" + svg_image(page.raster_svg, "Immobile bins of every result") +
         "<figcaption>Immobile bins of every result, one row each.</figcaption></figure>\n";

  // Must run over the same items in the same order as the table above, or the links would lead to
  // other results.
  for (std::size_t i = 0; i < page.items.size(); ++i) {
    const ReportItem& it = page.items[i];
    h += "<section class=\"result\" id=\"" + anchor(i) + "\">\n<h2>" + markup_text(it.name) + "</h2>\n<p class=\"" +
         (it.status == "ok" ? "all-ok" : "not-ok") + "\">Status: " + markup_text(it.status) + "</p>\n";
    h += "<div class=\"pictures\">\n<figure class=\"still\">";
    // Without a picture the figure stays, because its caption then says why there is none.
    if (!it.still.empty())
      // Lazy: a 100-video day opens at once, each picture decoded as it is scrolled to.
      h += "<img loading=\"lazy\" decoding=\"async\" alt=\"" + markup_text("The frame of " + it.name) +
           "\" src=\"data:image/jpeg;base64," +
           base64(it.still.data(), it.still.size()) + "\">";
    h += "<figcaption>" + markup_text(it.still_caption);
    // The legend explains colours drawn into the still, so it is left out when there is no still.
    // These values only describe the picture and must be kept in step with the code that draws the
    // circles.
    if (!it.still.empty())
      h += "<br><span class=\"legend\"><span style=\"background:#ff2020\"></span>this result's circle"
           "<span style=\"background:#00c8ff\"></span>the ring the circle check reads"
           "<span style=\"background:#ffa000\"></span>the video's other circles</span>";
    h += "</figcaption></figure>\n";
    if (!it.trace_svg.empty())
      h += "<figure class=\"trace\">" + svg_image(it.trace_svg, "Movement index of " + it.name) + "<figcaption>" +
           markup_text(it.trace_caption) + "</figcaption></figure>\n";
    h += "</div>\n";
    if (!it.endpoints.empty()) h += "<h3>Endpoints</h3>\n" + facts_table(it.endpoints, "facts endpoints");
    if (!it.scored_with.empty()) h += "<h3>Scored with</h3>\n" + facts_table(it.scored_with, "facts scored-with");
    h += "</section>\n";
  }
  // The script looks for its tables as soon as it runs, so it has to follow them in the page.
  return h + kScript + "</body>\n</html>\n";
}
