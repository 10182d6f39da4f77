// TYPELAB_SET: one argument of one call changed while a program runs, so
// that what the program works out afterwards follows; a value the call
// refuses is refused as the call refuses it; a setting that cannot work is
// one line and exit code 1. And typelab-sweep, which steps one argument
// over values and lays the annotated pictures out in a strip.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/render.h"
#include "support/temp_dir.h"
#include "support/trace.h"

namespace {

using testing_support::render;

// The y of each string's start point, in order.
std::vector<long> starts_y(const testing_support::Render& r) {
  std::vector<long> ys;
  for (const testing_support::Call& c : r.trace.calls("GpiCharStringAt"))
    ys.push_back(testing_support::point(c.arg(0)).y);
  return ys;
}

// The raw line of the n-th call named `name` (from 1), less its call site.
std::string raw_line(const testing_support::Render& r, const std::string& name, int n) {
  for (const std::string& l : r.trace.raw())
    if (l.rfind(name + " ", 0) == 0 && --n == 0) return testing_support::without_site(l);
  return "";
}

// The comment's "text N box ... end (x,y)" of a string line.
std::string box_of(const std::string& line) {
  std::smatch m;
  return std::regex_search(line, m, std::regex(R"re(box (\S+) end (\S+))re")) ? m[1].str() + " " + m[2].str() : "";
}

TEST(LiveSet, ADoubledFirstBoxLaysTlslantsLinesOutFurtherApart) {
  const auto plain = render("tlslant");
  const auto doubled = render("tlslant", "800x600", 96, {{"TYPELAB_SET", "GpiSetCharBox#1=(42.625,42.625)"}});
  ASSERT_EQ(doubled.exit_code, 0) << doubled.error;
  EXPECT_EQ(raw_line(doubled, "GpiSetCharBox", 1), "GpiSetCharBox (42.625,42.625) -> 1 # set: was (21.3125,21.3125)");
  // The program steps its lines by the height the metrics give: twice the
  // box, twice the step, from the top down.
  const std::vector<long> a = starts_y(plain), b = starts_y(doubled);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GE(a.size(), 3u);
  for (size_t i = 1; i < a.size(); ++i) {
    const double step = double(a[i - 1] - a[i]), wide = double(b[i - 1] - b[i]);
    EXPECT_NEAR(wide / step, 2.0, 0.1) << "line " << i + 1;
  }
  EXPECT_LT(b[0], a[0]);  // the first line's top at the window's top: its start lower
}

TEST(LiveSet, AValueTheCallRefusesIsRefusedAsTheCallWould) {
  const auto r = render("tlslant", "400x300", 96, {{"TYPELAB_SET", "GpiSetCharShear#2=(5,0)"}});
  ASSERT_EQ(r.exit_code, 0) << r.error;
  EXPECT_EQ(raw_line(r, "GpiSetCharShear", 2),
            "GpiSetCharShear (5,0) -> 0 # set: was (92,38) refused: a shear with y 0");
}

TEST(LiveSet, ASettingThatCannotWorkIsOneLineAndExitCode1) {
  struct Case {
    const char* value;
    const char* says;
  };
  const Case cases[] = {
      {"GpiSetCharBox", "TYPELAB_SET must be CALL#N=VALUE"},
      {"GpiSetCharBox#0=(1,1)", "TYPELAB_SET must be"},
      {"GpiSetCharBx#1=(1,1)", "did you mean GpiSetCharBox?"},
      {"GpiErase#1=1", "GpiErase is not among the calls that can be changed"},
      {"GpiSetCharBox#1:2=(1,1)", "only the first argument of GpiSetCharBox"},
      {"GpiSetCharBox#1=40", "GpiSetCharBox takes a pair of numbers (a,b) there, got '40'"},
      {"GpiSetColor#1=CLR_BLEU", "GpiSetColor takes a whole number or a constant it takes there"},
  };
  for (const Case& c : cases) {
    const auto r = render("tlslant", "400x300", 96, {{"TYPELAB_SET", c.value}});
    EXPECT_EQ(r.exit_code, 1) << c.value;
    EXPECT_EQ(std::count(r.error.begin(), r.error.end(), '\n'), 1) << c.value << ": " << r.error;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << c.value << ": " << r.error;
  }
  // A constant's name is taken where the argument has named constants.
  const auto named = render("StrokeCap", "400x300", 96, {{"TYPELAB_SET", "GpiSetLineEnd#1=LINEEND_ROUND"}});
  ASSERT_EQ(named.exit_code, 0) << named.error;
  EXPECT_EQ(raw_line(named, "GpiSetLineEnd", 1).rfind("GpiSetLineEnd 3 -> 1 # LINEEND_ROUND set: was 1", 0), 0u)
      << raw_line(named, "GpiSetLineEnd", 1);
}

// A sweep of tlturn's first angle over the sixteen of its fan: the first
// copy of each run lies where the fan's copy of that angle lies, and the
// strip holds the sixteen runs' annotated pictures.
TEST(Sweep, TlturnsFirstAngleOverItsSixteenGivesThePicturesOfItsFan) {
  const auto fan = render("tlturn");
  ASSERT_EQ(fan.exit_code, 0) << fan.error;
  std::vector<std::string> angles;
  for (const testing_support::Call& c : fan.trace.calls("GpiSetCharAngle")) angles.push_back(c.arg(0));
  ASSERT_EQ(angles.size(), 16u);
  std::string list;
  for (const std::string& a : angles) list += (list.empty() ? "" : ";") + a;

  testing_support::TempDir dir;
  testing_support::Child sweep(
      TYPELAB_SWEEP, testing_support::environment({}), dir.file("stderr.txt"),
      testing_support::Child::Streams::StdoutAndStderr,
      {"tlturn", "GpiSetCharAngle#1=" + list, "--output", dir.file("strip.png"), "--steps", dir.file("steps")});
  const auto status = sweep.wait(std::chrono::minutes(2));
  ASSERT_TRUE(status);
  ASSERT_EQ(testing_support::exit_code(*status), 0) << sweep.output();
  const testing_support::Image strip = testing_support::load_png(dir.file("strip.png"));
  EXPECT_GT(strip.width, 4 * 320);
  EXPECT_GT(strip.height, 4 * 240);

  for (size_t i = 0; i < angles.size(); ++i) {
    const auto one =
        render("tlturn", "800x600", 96, {{"TYPELAB_SET", "GpiSetCharAngle#1=" + angles[i]}, {"TYPELAB_ANNOTATE", "1"}});
    ASSERT_EQ(one.exit_code, 0) << one.error;
    EXPECT_EQ(box_of(raw_line(one, "GpiCharStringAt", 1)), box_of(raw_line(fan, "GpiCharStringAt", int(i) + 1)))
        << angles[i];
    char name[32];
    // A size_t in 32 characters: always fits.
    (void)std::snprintf(name, sizeof name, "/step-%02zu.png", i + 1);
    EXPECT_TRUE(testing_support::load_png(dir.file("steps") + name) == one.image) << name;
  }
}

// A range's step count is a whole number from 2 to 256, all of what follows
// the slash: anything else is a usage error (2) before any program runs. A
// good range gets as far as looking for the program (1).
TEST(Sweep, ARangesStepCountIsReadWholeOrRefused) {
  const struct {
    const char* steps;
    int code;
  } cases[] = {{"3", 1},   {"256", 1}, {"5x", 2}, {"", 2},           {"1", 2},
               {"257", 2}, {"-3", 2},  {" 4", 2}, {"99999999999", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("steps '") + c.steps + "'");
    testing_support::TempDir dir;
    testing_support::Child sweep(
        TYPELAB_SWEEP, testing_support::environment({}), dir.file("stderr.txt"),
        testing_support::Child::Streams::StdoutAndStderr,
        {"no-such-program", std::string("GpiSetCharAngle#1=0..90/") + c.steps, "--output", dir.file("strip.png")});
    const auto status = sweep.wait(std::chrono::seconds(30));
    ASSERT_TRUE(status);
    EXPECT_EQ(testing_support::exit_code(*status), c.code) << sweep.output();
    EXPECT_NE(sweep.output().find(c.code == 2 ? "a range is" : "no program no-such-program"), std::string::npos)
        << sweep.output();
  }
}

}  // namespace
