// kavrel-score report: a day's results in one page, showing what the result
// files say and each circle where its record puts it.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "analysis/region.h"
#include "report.h"
#include "scoring/markup.h"
#include "support/fixtures.h"
#include "support/swim_scene.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The JPEG stills of a page, in its order.
std::vector<std::string> stills_of(const std::string& html) {
  std::vector<std::string> stills;
  const std::string mark = "data:image/jpeg;base64,";
  for (std::size_t at = html.find(mark); at != std::string::npos; at = html.find(mark, at + 1)) {
    const std::size_t from = at + mark.size();
    stills.push_back(base64_decode(html.substr(from, html.find('"', from) - from)));
  }
  return stills;
}

struct Rgb {
  int r, g, b;
};

// A still decoded by FFmpeg's own tool, as any viewer would show it.
std::vector<std::uint8_t> decode_jpeg(const TempDir& dir, const std::string& jpeg) {
  write_file(dir / "still.jpg", jpeg);
  if (!run("ffmpeg -loglevel error -y -i '" + dir / "still.jpg' -f rawvideo -pix_fmt rgb24 '" + dir / "still.rgb'"))
    return {};
  const std::string raw = read_file(dir / "still.rgb");
  return std::vector<std::uint8_t>(raw.begin(), raw.end());
}

Rgb pixel(const std::vector<std::uint8_t>& rgb, int width, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
  return at + 2 < rgb.size() ? Rgb{rgb[at], rgb[at + 1], rgb[at + 2]} : Rgb{-1, -1, -1};
}

bool reddish(Rgb p) { return p.r > 170 && p.g < 110 && p.b < 110; }
bool orange(Rgb p) { return p.r > 170 && p.g > 100 && p.g < 220 && p.b < 100; }

}  // namespace

TEST(Report, ShowsEveryResultAsItsFilesSayAndEachCircleOnItsFrame) {
  TempDir work;
  const SwimScene scene = make_swim_scene(320, 240, 2, 3);
  // A video whose path is markup (its slash makes a folder of its start).
#ifdef _WIN32
  const std::string hostile_dir = "&amp;", hostile_file = "é,.avi";  // Windows names hold no < > or "
#else
  const std::string hostile_dir = "<script>alert(1)<", hostile_file = "script>é,\".avi";
#endif
  const std::string hostile = hostile_dir + "/" + hostile_file;
  ASSERT_TRUE(make_dir(work / hostile_dir));
  ASSERT_TRUE(write_swim_video(work / "two rats.avi", scene, 22, 10));
  ASSERT_TRUE(write_swim_video(work / hostile, scene, 12, 10));  // too short for the window: not ok
  // A circle over each cylinder, in whole pixels.
  std::vector<Circle> circles;
  std::string circle_options;
  for (const SwimAnimal& a : scene.animals) {
    circles.push_back(Circle{std::round(a.cx - a.cylinder), std::round(a.cy - a.cylinder), std::round(a.cylinder)});
    circle_options += " --circle " + std::to_string(int(circles.back().x0)) + "," +
                      std::to_string(int(circles.back().y0)) + "," + std::to_string(int(circles.back().r));
  }
  // A person marked 5-15 s of the first video's first animal immobile; a
  // row of the video without a circle is neither animal's.
  write_file(work / "two rats.avi_human.csv", "file,start_s,end_s\ntwo rats.avi_c1,5,15\ntwo rats.avi,0,20\n");
  const std::string in_work = "cd '" + work.path() + "' && " + KAVREL_SCORE;
  const int recorded = shell(in_work + " record --skip 0 --span 20" + circle_options +
                             " --report day.html 'two rats.avi' '" + hostile + "' > summary.csv");
  EXPECT_EQ(recorded, 1) << "a result is not ok";
  const std::string html = read_file(work / "day.html");
  ASSERT_FALSE(html.empty());

  // Every row of the summary is in the table, its status as the summary says it.
  const std::vector<std::string> rows = lines_of(read_file(work / "summary.csv"));
  ASSERT_EQ(rows.size(), 5u);
  int not_ok = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const bool ok = rows[i].find(",ok,") != std::string::npos;
    not_ok += !ok;
    if (!ok) {
      EXPECT_NE(rows[i].find("short: "), std::string::npos) << rows[i];
    }
  }
  EXPECT_EQ(not_ok, 2);
  EXPECT_NE(html.find("<title>Kavrel report: 4 results</title>"), std::string::npos);
  EXPECT_NE(html.find("2 of 4 results are not ok"), std::string::npos);
  EXPECT_NE(html.find("<th>immobility_s</th>"), std::string::npos);
  EXPECT_NE(html.find("<td class=\"status-not-ok\">short: 120 of 201 samples</td>"), std::string::npos) << html;

  // The hostile name is text: the page's one script is its own.
  EXPECT_NE(html.find(markup_text(hostile_dir)), std::string::npos);
  EXPECT_NE(html.find(markup_text(hostile_file)), std::string::npos);
  EXPECT_EQ(html.find("<script>alert"), std::string::npos);
  std::size_t scripts = 0;
  for (std::size_t at = html.find("<script"); at != std::string::npos; at = html.find("<script", at + 1)) ++scripts;
  EXPECT_EQ(scripts, 1u);
  EXPECT_EQ(html.find("http://"), std::string::npos) << "nothing fetched";
  EXPECT_EQ(html.find("https://"), std::string::npos);

  // Each still shows its own circle red and the video's other one orange,
  // where the records put them; the frame's inside is left as it was.
  const std::vector<std::string> stills = stills_of(html);
  ASSERT_EQ(stills.size(), 4u);
  for (std::size_t s = 0; s < 2; ++s) {
    const std::vector<std::uint8_t> rgb = decode_jpeg(work, stills[s]);
    ASSERT_EQ(rgb.size(), 320u * 240 * 3) << "kept at its size: narrower than 480";
    for (std::size_t k = 0; k < circles.size(); ++k) {
      const Circle& c = circles[k];
      const int cx = int(c.x0 + c.r), cy = int(c.y0 + c.r), r = int(c.r);
      for (const Rgb p : {pixel(rgb, 320, cx + r - 2, cy), pixel(rgb, 320, cx - r + 2, cy), pixel(rgb, 320, cx, cy + r - 2)})
        EXPECT_TRUE(k == s ? reddish(p) : orange(p)) << "still " << s << " circle " << k << ": " << p.r << "," << p.g << "," << p.b;
      EXPECT_FALSE(reddish(pixel(rgb, 320, cx, cy))) << "its centre";
    }
  }

  // The first trace shows the person's bins, and where they and Kavrel disagree.
  const std::string mark = "data:image/svg+xml;base64,";
  std::vector<std::string> traces;
  for (std::size_t at = html.find(mark); at != std::string::npos; at = html.find(mark, at + 1))
    traces.push_back(base64_decode(html.substr(at + mark.size(), html.find('"', at + mark.size()) - at - mark.size())));
  ASSERT_EQ(traces.size(), 5u) << "the raster and four traces";
  std::size_t human = 0;
  for (std::size_t at = traces[1].find("class=\"human\""); at != std::string::npos; at = traces[1].find("class=\"human\"", at + 1))
    ++human;
  EXPECT_EQ(human, 2u) << "bins 5-10 and 10-15 s";
  EXPECT_NE(traces[1].find("hand-scored 10 s"), std::string::npos);
  EXPECT_EQ(traces[2].find("class=\"human\""), std::string::npos) << "no marks of the second circle";

  // The same page from the folder's results (but for when it was made).
  const int again = shell(in_work + " report -o again.html . '" + hostile_dir + "' > again.out 2>&1");
  EXPECT_EQ(again, 1) << "not every result is ok";
  const auto without_made = [](std::string page) {
    const std::size_t from = page.find("<p class=\"made\">");
    return from == std::string::npos ? page : page.erase(from, page.find("</p>", from) - from);
  };
  std::string folder_page = read_file(work / "again.html");
  EXPECT_EQ(without_made(folder_page), without_made(html));
  EXPECT_NE(html.find("<th>Thresholds</th><td>Movement 6, Length 2.5 s</td>"), std::string::npos);

  // Re-scored with other thresholds, the page says both.
  ASSERT_EQ(shell(in_work + " report --movement-threshold 4 -o other.html . > /dev/null 2>&1"), 0);
  EXPECT_NE(read_file(work / "other.html").find("<th>Thresholds</th><td>Movement 4, Length 2.5 s (recorded with "
                                                "Movement 6, Length 2.5 s)</td>"),
            std::string::npos);

  // A record edited to hold what no recording writes says so, value by value.
  const std::string record = work / "two rats.avi_c1_run.json";
  std::string edited = read_file(record);
  const auto set = [&](const std::string& field, const std::string& value) {
    const std::size_t at = edited.find("\"" + field + "\": ");
    ASSERT_NE(at, std::string::npos) << field;
    const std::size_t from = at + field.size() + 4;
    edited.replace(from, edited.find_first_of(",\n", from) - from, value);
  };
  set("samples", "9000");
  set("frame_rate", "-5");
  set("outside_circle_pct", "150");
  write_file(record, edited);
  ASSERT_EQ(shell(in_work + " report -o edited.html . > /dev/null 2>&1"), 0);
  const std::string page = read_file(work / "edited.html");
  EXPECT_NE(page.find("<th>Record</th><td>holds what no recording writes (frame_rate -5 is negative; "
                      "outside_circle_pct 150 is not a share from 0 to 100 %; samples 9000 is more than the window "
                      "holds (201)): it was edited or damaged"),
            std::string::npos)
      << page;
  std::size_t rows_said = 0;
  for (std::size_t at = page.find("<th>Record</th>"); at != std::string::npos; at = page.find("<th>Record</th>", at + 1))
    ++rows_said;
  EXPECT_EQ(rows_said, 1u) << "the records as made say nothing of it";
}

TEST(Report, EscapesEveryTextItShows) {
  ReportPage page;
  page.title = "day <1> & \"2\"";
  page.columns = {"file", "status"};
  ReportItem it;
  it.name = "<img src=x onerror=alert(1)>.avi_MI.txt";
  it.cells = {it.name, "damaged: <b>"};
  it.status = "damaged: <b>";
  it.scored_with = {{"Video", "</td><script>x()</script>"}};
  page.items.push_back(it);
  const std::string html = report_html(page);
  EXPECT_EQ(html.find("<img src=x"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_EQ(html.find("</td><script>"), std::string::npos);
  EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt;.avi_MI.txt"), std::string::npos);
  EXPECT_NE(html.find("<title>day &lt;1&gt; &amp; &quot;2&quot;</title>"), std::string::npos);
  EXPECT_NE(html.find("1 of 1 results are not ok"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"#r1\">&lt;img"), std::string::npos) << "the not-ok list links to it";
}
