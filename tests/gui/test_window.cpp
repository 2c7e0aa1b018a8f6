// The main window and the information window as built.
#include "gui_fixture.h"  // before the toolkit: X11 defines clash with the test library

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Value_Input.H>

#include <FL/fl_draw.H>

#include "media/media_source.h"
#include "system/version.h"
#include "ui/callbacks.h"
#include "ui/info_text.h"
#include "ui/video_box.h"

namespace {

using WindowTest = GuiTest;

TEST_F(WindowTest, EveryFieldIsSetAndNothingIsShown) {
  // Held as const void* because the widgets have different types. A field added to the window has
  // to be added here by hand to be checked.
  const void* fields[] = {ui->main_window, ui->video_box, ui->x0, ui->y0, ui->radius, ui->boundary_toggle,
                          ui->play_toggle, ui->position_text, ui->video_time, ui->real_speed, ui->five_sec,
                          ui->file_name, ui->record_toggle, ui->record_time, ui->record_clock,
                          ui->immobility_time, ui->movement_threshold, ui->length_threshold,
                          ui->show_difference, ui->info_window, ui->info_display};
  for (const void* f : fields) EXPECT_NE(f, nullptr);
  EXPECT_FALSE(ui->main_window->shown());
  EXPECT_FALSE(ui->info_window->visible());
  EXPECT_EQ(ui->main_window->w(), 912);
  EXPECT_EQ(ui->main_window->h(), 530);
  EXPECT_STREQ(ui->main_window->label(), "Kavrel");
  // FLTK gives the resizable child what the window gains: 320 x 170 more turns the 640 x 480 view
  // into 960 x 650, while the controls keep their size.
  EXPECT_EQ(ui->main_window->resizable(), ui->video_box);
  EXPECT_EQ(ui->main_window->user_data(), ui);
  // Counts direct children only; widgets nested in the controls' group don't change it.
  EXPECT_EQ(ui->main_window->children(), 4);  // the view, its border, the controls, the name
  EXPECT_EQ(ui->info_window->w(), 395);
  EXPECT_EQ(ui->info_window->h(), 587);
  EXPECT_STREQ(ui->info_window->label(), "Kavrel Information");
  EXPECT_TRUE(ui->info_window->modal());
}

TEST_F(WindowTest, ControlsStartAtTheirDefaults) {
  struct Control {
    Fl_Value_Input* widget;
    const char* label;
    double value, maximum, step;
    int x, y;
  };
  // Positions are in the window's coordinates, not the enclosing group's, as FLTK keeps them. The
  // maxima are the start-up ones, before any video is opened.
  const Control controls[] = {
      {ui->x0, "X0", 166, 640, 1, 690, 296},
      {ui->y0, "Y0", 96, 480, 1, 765, 296},
      {ui->radius, "R", 190, 320, 1, 835, 296},
      {ui->video_time, "Video Time", 0, 1000, 0.1, 755, 76},
      {ui->movement_threshold, "Movement Threshold", 6, 256, 0.1, 665, 337},
      {ui->length_threshold, "Length Threshold", 2.5, 5, 0.1, 665, 362},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.label);
    EXPECT_STREQ(c.widget->label(), c.label);
    EXPECT_EQ(c.widget->value(), c.value);
    EXPECT_EQ(c.widget->minimum(), 0);
    EXPECT_EQ(c.widget->maximum(), c.maximum);
    EXPECT_DOUBLE_EQ(c.widget->step(), c.step);
    EXPECT_EQ(c.widget->color(), 215u);
    EXPECT_EQ(c.widget->x(), c.x);
    EXPECT_EQ(c.widget->y(), c.y);
  }
  EXPECT_EQ(ui->boundary_toggle->value(), 1);
  for (Fl_Button* b : {ui->play_toggle, ui->record_toggle, ui->show_difference}) {
    EXPECT_EQ(b->value(), 0);
    // A toggle button keeps its value after the click, which the callbacks read as on or off; a
    // plain button would be back at 0 on release.
    EXPECT_EQ(b->type(), FL_TOGGLE_BUTTON);
  }
  EXPECT_EQ(ui->record_toggle->color(), 207u);
  EXPECT_EQ(ui->record_toggle->selection_color(), 1u);
  EXPECT_EQ(ui->real_speed->value(), 0);
  EXPECT_EQ(ui->five_sec->value(), 0);
  // Other tests call these handlers directly, so the link from widget to handler is checked here.
  EXPECT_EQ(ui->record_toggle->callback(), on_record);
  EXPECT_EQ(ui->x0->callback(), on_region_change);
  EXPECT_EQ(ui->video_time->callback(), on_video_time);
}

TEST_F(WindowTest, TheInformationTextHas37Lines) {
  const Fl_Text_Buffer* buffer = ui->info_display->buffer();
  ASSERT_EQ(buffer, app->info_text);
  char* text = app->info_text->text();
  const std::string s(text);
  // text() hands over a malloc'd copy, so it is released with free once the string has its own.
  free(text);
  std::size_t sum = 0;
  for (const std::string& piece : info_text_pieces()) sum += piece.size();
  EXPECT_EQ(info_text_pieces().size(), 25u);
  // Equal sizes mean the pieces are joined with nothing put between them and nothing dropped.
  EXPECT_EQ(s.size(), sum);
  // The last line ends without a newline, so 36 newlines make 37 lines.
  EXPECT_EQ(std::count(s.begin(), s.end(), '\n') + 1, 37);
  EXPECT_EQ(s.back(), '=');
  EXPECT_EQ(s.substr(0, 47), std::string(46, '=') + "\n");
  EXPECT_NE(s.find("or a \npurchase through either:\n\n"), std::string::npos);
}

// A methods section cites what the window states: this program's version as
// its run records give it, the libraries it runs with, nothing made up; and
// every line is seen whole.
TEST_F(WindowTest, TheInformationStatesTheVersionsItRunsWith) {
  char* text = app->info_text->text();
  const std::string s(text);
  free(text);
  EXPECT_NE(s.find("Kavrel (version " + program_version() + ")\n\n"), std::string::npos) << s;
  EXPECT_NE(s.find(" - " + ffmpeg_version() + "\n"), std::string::npos) << s;
  // The number packs major, minor and patch in two decimal digits each after the major: 10203
  // would read as 1.2.3.
  const int v = Fl::api_version();
  const std::string fltk =
      std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." + std::to_string(v % 100);
  EXPECT_NE(s.find(" - FLTK " + fltk + " (https://www.fltk.org)"), std::string::npos) << s;
  // rfind from position 0 can match only at the start, so this is a "begins with" test. It ties
  // the suite to FFmpeg's major version 5.
  EXPECT_EQ(ffmpeg_version().rfind("FFmpeg 5.", 0), 0u) << ffmpeg_version();
  for (const char* wrong : {"1.10", "Windows SDK", "1.1.10", "example.org", "Example"})
    EXPECT_EQ(s.find(wrong), std::string::npos) << wrong;
  Fl_Text_Display* d = ui->info_display;
  // fl_width and fl_height measure in the current font, so the display's own must be set first.
  fl_font(d->textfont(), d->textsize());
  const double room = d->w() - Fl::box_dw(d->box()) - 2 * 3;  // the display's own margins
  // Walks the text line by line: for "ab\n\ncd" the spans are 0..2, 3..3 and 4..6, then at = 7
  // ends the loop. The last line has no newline, so npos is cut down to the size.
  for (std::size_t at = 0, end; at < s.size(); at = end + 1) {
    end = std::min(s.find('\n', at), s.size());
    EXPECT_LE(fl_width(s.c_str() + at, static_cast<int>(end - at)), room) << s.substr(at, end - at);
  }
  // The 37 is the line count the test above requires; the two change together.
  EXPECT_LE(37 * fl_height(), d->h() - Fl::box_dh(d->box())) << "no line below the window's edge";
  // Keeps the fit from being reached by shrinking the text.
  EXPECT_GE(d->textsize(), 8) << "still readable";
}

TEST_F(WindowTest, InformationOpensAndCloseHidesIt) {
  ui->main_window->show();
  on_information(nullptr, nullptr);
  Fl::check();
  EXPECT_TRUE(ui->info_window->shown());
  // modal() on the window is only a flag; Fl::modal() names it once it is shown and holds the
  // input.
  EXPECT_EQ(Fl::modal(), ui->info_window);
  on_close(nullptr, nullptr);
  Fl::check();
  EXPECT_FALSE(ui->info_window->visible());
  EXPECT_TRUE(ui->main_window->visible());
}

}  // namespace

namespace {
// Every label the side panel draws lies inside the frame that holds it, and
// every text a note shows fits its box: nothing is cut off or drawn over a border.
std::vector<std::string> clipped_labels() {
  std::vector<std::string> clipped;
  ui->main_window->show();
  for_each_widget(ui->main_window, [&](Fl_Widget* w) {
    if (!w->label() || !*w->label() || w->labeltype() == FL_NO_LABEL || w == ui->video_box) return;
    Fl_Group* frame = w->parent();
    // Only direct children of a sunken frame are measured; a widget inside a further plain group
    // is passed over.
    if (!frame || frame == ui->main_window || frame->box() != FL_DOWN_FRAME) return;
    fl_font(w->labelfont(), w->labelsize());
    // Zero going in asks for the label's natural width; another value could be taken as a width to
    // wrap at.
    int lw = 0, lh = 0;
    w->measure_label(lw, lh);
    const Fl_Align a = w->align();
    int left = w->x(), right = w->x() + w->w();
    // A label outside its widget is drawn beside it: 20 pixels wide and left of a field at x 690,
    // it spans 670..690. Labels above or below, and inside ones not aligned left, keep the
    // widget's own span.
    if (!(a & FL_ALIGN_INSIDE) && (a & FL_ALIGN_RIGHT)) left = w->x() + w->w(), right = left + lw;
    else if (!(a & FL_ALIGN_INSIDE) && (a & FL_ALIGN_LEFT)) right = w->x(), left = right - lw;
    else if (a & FL_ALIGN_INSIDE) right = (a & FL_ALIGN_LEFT) ? w->x() + lw : right;
    else if (!(a & (FL_ALIGN_TOP | FL_ALIGN_BOTTOM))) left = w->x() + (w->w() - lw) / 2, right = left + lw;
    // A centred inside label leaves left and right at the widget's edges, so its width needs this
    // separate comparison.
    const bool inside_box = !(a & FL_ALIGN_INSIDE) || lw <= w->w();
    // The 2 pixels are the frame's border: a frame at x 650, 250 wide, accepts 652 to 898.
    if (left < frame->x() + 2 || right > frame->x() + frame->w() - 2 || !inside_box)
      clipped.push_back(std::string(w->label()) + " (" + std::to_string(left) + ".." + std::to_string(right) +
                        " in " + std::to_string(frame->x()) + ".." + std::to_string(frame->x() + frame->w()) + ")");
  });
  return clipped;
}
}  // namespace

TEST_F(WindowTest, NoLabelIsCutOffOrDrawnOverItsFrame) {
  // Compared with an empty list rather than a count, so a failure prints each label with its
  // range.
  EXPECT_EQ(clipped_labels(), std::vector<std::string>{});
  // The longest the scored window's note says.
  ui->scored_window->copy_label("will score 1000.0\u20131240.0 s (short)");
  // Measured again because empty labels are skipped, and this note is empty while no video is
  // open.
  EXPECT_EQ(clipped_labels(), std::vector<std::string>{});
}
