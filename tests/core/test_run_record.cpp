// The record of a run as JSON: written once, read whatever its order and spacing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "scoring/json.h"
#include "scoring/recorded_run.h"
#include "scoring/run_record.h"
#include "support/fixtures.h"

namespace {

RunRecord sample_record() {
  RunRecord r;
  r.program_version = "1.0.0";
  r.video = "/data/rat \"7\"\\é.avi";
  r.video_bytes = 123456;
  r.video_modified = "2026-12-01T10:00:00Z";
  r.width = 640;
  r.height = 480;
  r.frame_rate = 29.97;
  r.stream_length = 370.5;
  r.decoder = "h264";
  r.circle = Circle{166, 96, 190};
  r.protocol.thresholds = Thresholds{6.5, 2.5};
  r.protocol.start = 3.2;
  r.protocol.skip = 0;
  r.protocol.span = 360;
  r.samples = 3601;
  r.outside = 0.224;
  r.swimming = 4.86192;
  r.status = "circle misses movement: 22% outside";
  return r;
}

void expect_same(const RunRecord& a, const RunRecord& b) {
  EXPECT_EQ(a.protocol.thresholds.movement, b.protocol.thresholds.movement);
  EXPECT_EQ(a.protocol.thresholds.length, b.protocol.thresholds.length);
  EXPECT_EQ(a.protocol.start, b.protocol.start);
  EXPECT_EQ(a.protocol.skip, b.protocol.skip);
  EXPECT_EQ(a.protocol.span, b.protocol.span);
  EXPECT_EQ(a.protocol.step, b.protocol.step);
  EXPECT_EQ(a.protocol.bin, b.protocol.bin);
  EXPECT_EQ(a.protocol.measure, b.protocol.measure);
  EXPECT_EQ(a.scale, b.scale);
  EXPECT_EQ(a.circle.x0, b.circle.x0);
  EXPECT_EQ(a.circle.y0, b.circle.y0);
  EXPECT_EQ(a.circle.r, b.circle.r);
  EXPECT_EQ(a.samples, b.samples);
  EXPECT_NEAR(a.outside, b.outside, 1e-9);
  EXPECT_EQ(a.swimming, b.swimming);
  EXPECT_EQ(a.status, b.status);
}

}  // namespace

// What one run wrote, the next reads back; and the same members in another
// order, on other lines, with other spacing, read the same.
TEST(RunRecordFile, ReadsWhatItWroteInAnyOrderAndSpacing) {
  TempDir dir;
  const RunRecord written = sample_record();
  const std::string text = run_record_text(written);
  write_file(dir / "a_run.json", text);
  RunRecord read;
  ASSERT_TRUE(read_run_record(dir / "a_run.json", read).ok());
  expect_same(read, written);

  // The members reversed, on one line, then spread with tabs and CR LF.
  JsonValue j;
  ASSERT_TRUE(parse_json(text, j));
  std::string one_line = "{", spread = "{\r\n";
  for (auto m = j.members.rbegin(); m != j.members.rend(); ++m) {
    const std::size_t at = text.find(json_string(m->first) + ": ");
    ASSERT_NE(at, std::string::npos) << m->first;
    const std::size_t from = at + json_string(m->first).size() + 2, end = text.find('\n', from);
    std::string value = text.substr(from, end - from);
    if (!value.empty() && value.back() == ',') value.pop_back();
    one_line += (one_line.size() > 1 ? "," : "") + json_string(m->first) + ":" + value;
    spread += std::string(spread.size() > 3 ? ",\r\n" : "") + "\t" + json_string(m->first) + " :\t " + value;
  }
  for (const std::string& other : {one_line + "}", spread + "\r\n}\r\n"}) {
    SCOPED_TRACE(other);
    write_file(dir / "b_run.json", other);
    RunRecord again;
    ASSERT_TRUE(read_run_record(dir / "b_run.json", again).ok());
    expect_same(again, written);
  }
}

// The index's records stay as they were; another measure is named, with
// its scale, and one this program does not know is not read as the index.
TEST(RunRecordFile, NamesTheMeasureOnlyWhenItIsNotTheIndex) {
  TempDir dir;
  RunRecord index = sample_record();
  EXPECT_EQ(run_record_text(index).find("measure"), std::string::npos);
  RunRecord relative = sample_record();
  relative.protocol.measure = Measure::relative;
  relative.scale = 1481;
  const std::string text = run_record_text(relative);
  EXPECT_NE(text.find("\"measure\": \"relative\",\n  \"scale_moved_pixels\": 1481,\n  \"movement_threshold\""),
            std::string::npos)
      << text;
  write_file(dir / "a_run.json", text);
  RunRecord read;
  ASSERT_TRUE(read_run_record(dir / "a_run.json", read).ok());
  expect_same(read, relative);
  std::string unknown = text;
  unknown.replace(unknown.find("relative"), 8, "silhouette");
  write_file(dir / "b_run.json", unknown);
  EXPECT_FALSE(read_run_record(dir / "b_run.json", read).ok());
}

// A record there that cannot be read, or names what this build cannot
// honour, decides nothing: re-scoring its file is refused by name, never
// scored by the caller's protocol in its place. Only a record that is not
// there at all leaves the caller's, and says so.
TEST(RunRecordFile, ARecordThatCannotBeHonouredIsRefusedByName) {
  TempDir dir;
  RunRecord relative = sample_record();
  relative.protocol.measure = Measure::relative;
  relative.scale = 1481;
  const std::string text = run_record_text(relative);
  const auto replaced = [&](const std::string& was, const std::string& now) {
    std::string t = text;
    t.replace(t.find(was), was.size(), now);
    return t;
  };
  const struct {
    std::string record, why;
  } cases[] = {
      {replaced("\"relative\"", "\"future\""), "a measure this build does not know ('future')"},
      {text.substr(0, text.size() / 2), "not whole JSON"},
      {replaced("\"samples\": 3601", "\"samples\": \"3601\""), "its samples is not a number"},
      {replaced("\"status\": ", "\"state\": "), "no status"},
      {replaced("\"span_s\": 360", "\"span_s\": null"), "its span_s is not a number"},
      {replaced("\"scale_moved_pixels\": 1481,", ""), "no scale_moved_pixels for the relative movement"},
  };
  write_file(dir / "v.avi_MI.txt", "Index\tRecordTime\tVideoTime\tMI\r\n0\t0\t0\t1\r\n");
  ProtocolGiven everything;
  everything.thresholds = everything.measure = everything.start = everything.skip = everything.span = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    write_file(dir / "v.avi_run.json", c.record);
    RunRecord read;
    const Error e = read_run_record(dir / "v.avi_run.json", read);
    EXPECT_FALSE(e.ok());
    EXPECT_NE(e.message().find(c.why), std::string::npos) << e.message();
    // Whatever the caller gives, the recording's status is not known: refused.
    for (const ProtocolGiven& given : {ProtocolGiven{}, everything}) {
      const RecordingRescored r = rescore_recording(dir / "v.avi_MI.txt", std::string(), Protocol(), given);
      EXPECT_EQ(r.result.total, -1);
      EXPECT_EQ(r.status, dir / "v.avi_run.json: unreadable record of the run: " + e.message());
    }
  }
  std::remove((dir / "v.avi_run.json").c_str());
  const RecordedRun none = recorded_run_of(dir / "v.avi_MI.txt");
  EXPECT_FALSE(none.found);
  std::string told;
  rescore_protocol(none, Protocol(), ProtocolGiven{}, told);
  EXPECT_EQ(told, "no record of the run beside it: scored as the movement index with the options' window and thresholds");
}

TEST(Json, ReadsWellFormedTextAndRefusesTheRest) {
  JsonValue v;
  // In a raw string the escapes reach the parser undecoded. The pair d83d, de00 is one character,
  // U+1F600, expected below as the four UTF-8 bytes f0 9f 98 80.
  ASSERT_TRUE(parse_json(R"( {"a": [1, -0.5e1, true, null], "b": {"c": "\u00e9\ud83d\ude00\n\"x\""}} )", v));
  ASSERT_EQ(v.kind, JsonValue::Kind::object);
  const JsonValue* a = v.find("a");
  ASSERT_TRUE(a && a->kind == JsonValue::Kind::array && a->items.size() == 4);
  EXPECT_EQ(a->items[1].number, -5.0);
  EXPECT_TRUE(a->items[2].boolean);
  EXPECT_EQ(a->items[3].kind, JsonValue::Kind::null);
  EXPECT_EQ(v.find("b")->find("c")->text, "\xc3\xa9\xf0\x9f\x98\x80\n\"x\"");
  // Beyond a double, and what C writes for no number: numbers a reader can refuse by name.
  for (const auto& [text, expected] : {std::pair{"1e999", HUGE_VAL}, {"-1e999", -HUGE_VAL}, {"1e-999", 0.0}, {"inf", HUGE_VAL}}) {
    ASSERT_TRUE(parse_json(text, v)) << text;
    EXPECT_EQ(v.number, expected) << text;
  }
  // Kept out of the loop above because NaN equals nothing, itself included.
  ASSERT_TRUE(parse_json("nan", v));
  EXPECT_TRUE(std::isnan(v.number));
  // Balanced brackets, so it is the depth of 65 that must be refused.
  const std::string deep = std::string(65, '[') + std::string(65, ']');
  for (const std::string& bad : {std::string("{"), std::string("{\"a\":}"), std::string("[1,]"), std::string("\"\\x\""),
                                 std::string("01"), std::string("1."), std::string("\"\\ud800\""),
                                 std::string("{} {}"), std::string("\"a\nb\""), std::string("{\"a\" 1}"), deep}) {
    std::string why;
    EXPECT_FALSE(parse_json(bad, v, &why)) << bad;
    EXPECT_NE(why.find(" at byte "), std::string::npos) << bad << ": " << why;
  }
}
