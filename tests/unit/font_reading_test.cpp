// What the font catalog reads and when: a program that matches one name
// reads one face, the face records' cache file and when it is not trusted,
// and fonts changed under a running program (rewritten in place, cut
// short). Also symbol faces whose letters only one of their charmaps maps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "font/catalog.h"
#include "font/face.h"
#include "font/records.h"
#include "shell/toolkit.h"
#include "support/anchor.h"
#include "support/env.h"
#include "support/fonts.h"
#include "support/process.h"
#include "support/surface.h"
#include "support/temp_dir.h"

using testing_support::Anchor;
using testing_support::kDingbats;
using testing_support::kMono;
using testing_support::kSans;
using testing_support::kSerif;
using testing_support::MemoryPS;
using testing_support::PrivateFonts;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

namespace fs = std::filesystem;
using tl::font::Catalog;

const std::string kSymbols = "/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Overwrites a file in place, at the same size: the directory's time stays.
void rewrite_in_place(const std::string& path, std::string bytes) {
  bytes.resize(size_t(fs::file_size(path)), '\0');
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.write(bytes.data(), std::streamsize(bytes.size()));
}

// Starts over as a new process does: nothing read in memory, nothing open;
// only the cache file, if any, remains.
void new_process() {
  Catalog::get().forget_metrics();
  Catalog::get().reload();
  tl::font::drop_face_cache();
}

// How many faces `what` has FreeType read.
uint64_t reads(const std::function<void()>& what) {
  uint64_t before = tl::font::faces_read();
  what();
  return tl::font::faces_read() - before;
}

std::vector<std::string> listed() {
  std::vector<std::string> out;
  for (const tl::font::FaceRef& f : Catalog::get().faces()) out.push_back(f->name);
  return out;
}

void set_box(HPS hps, int pels) {
  SIZEF box{pels * 65536, pels * 65536};
  GpiSetCharBox(hps, &box);
}

// Pels that are not white.
int ink(const MemoryPS& ps, int width, int height) {
  int n = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) n += ps.pixel(x, y) != 0xFFFFFF;
  return n;
}

// Six faces, four of them sorting before Liberation Serif.
class SixFaces : public ::testing::Test {
 protected:
  SixFaces() {
    fonts.copy(kSans, "a.ttf");
    fonts.link(kMono, "b.ttf");
    fonts.link(kDingbats, "c.otf");
    fonts.link(kSerif, "d.ttf");
    fonts.link(kSymbols, "e.otf");
    fonts.link("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "f.ttf");
    new_process();
  }
  TempDir cache_home;
  ScopedEnv xdg{"XDG_CACHE_HOME", cache_home.path()};
  ScopedEnv cache_on{"TYPELAB_FONT_CACHE", std::nullopt};
  PrivateFonts fonts;
  const std::string cache_file = Catalog::get().records_path();
};

// Realises Liberation Serif, measures it and draws in it.
void use_one_face(FONTMETRICS* fm) {
  MemoryPS ps;
  CreateOutlineFont(ps.hps(), 1, "Liberation Serif", 0, 0);
  GpiSetCharSet(ps.hps(), 1);
  GpiQueryFontMetrics(ps.hps(), sizeof *fm, fm);
  POINTL at{10, 100};
  GpiCharStringAt(ps.hps(), &at, 5, "Hello");
  GpiSetCharSet(ps.hps(), LCID_DEFAULT);
  GpiDeleteSetId(ps.hps(), 1);
}

TEST_F(SixFaces, AProgramThatMatchesOneNameReadsThatFaceOnly) {
  ASSERT_EQ(Catalog::get().faces().size(), 6u);  // writes the cache file
  const uint16_t registry = [] {
    for (const tl::font::FaceRef& f : Catalog::get().faces())
      if (f->name == "Liberation Serif") return f->registry;
    return uint16_t(0);
  }();
  ASSERT_EQ(registry, 5);

  // With the records of the faces before it in the cache file, only the
  // face drawn is read; its registry number is the listed one.
  new_process();
  FONTMETRICS fm{};
  EXPECT_EQ(reads([&] { use_one_face(&fm); }), 1u);
  EXPECT_STREQ(fm.szFacename, "Liberation Serif");
  EXPECT_EQ(fm.idRegistry, registry);

  // Without a cache, matching and drawing read that face alone (its
  // metrics, then the face drawn); the registry number then needs the
  // faces before it.
  ScopedEnv off("TYPELAB_FONT_CACHE", "0");
  new_process();
  MemoryPS ps;
  EXPECT_LE(reads([&] {
              CreateOutlineFont(ps.hps(), 1, "Liberation Serif", 0, 0);
              GpiSetCharSet(ps.hps(), 1);
              POINTL at{10, 100};
              GpiCharStringAt(ps.hps(), &at, 5, "Hello");
            }),
            2u);
  EXPECT_EQ(reads([&] { GpiQueryFontMetrics(ps.hps(), sizeof fm, &fm); }), 4u);
  EXPECT_EQ(fm.idRegistry, registry);
  GpiSetCharSet(ps.hps(), LCID_DEFAULT);
  GpiDeleteSetId(ps.hps(), 1);
}

TEST_F(SixFaces, TheCacheFileHoldsOnlyWhileItsFilesAndItsOwnBytesAreUnchanged) {
  const std::vector<std::string> all = listed();
  ASSERT_EQ(all.size(), 6u);
  ASSERT_TRUE(fs::exists(cache_file));
  new_process();
  EXPECT_EQ(reads([] { listed(); }), 0u);

  // A file touched, at the same size, to another nanosecond: its record
  // is stale, and it alone is read again when its face is realised. The
  // list and its numbers take the records as they are, without looking at
  // the files (no change named it).
  const std::string a = fonts.path("a.ttf");
  struct stat st;
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
  ASSERT_EQ(utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
  new_process();
  EXPECT_EQ(reads([] { listed(); }), 0u);
  {
    MemoryPS ps;
    EXPECT_EQ(reads([&] { CreateOutlineFont(ps.hps(), 1, "DejaVu Sans", 0, 0); }), 1u);
    EXPECT_EQ(reads([&] { CreateOutlineFont(ps.hps(), 2, "DejaVu Sans Bold", 0, 0); }), 0u);
  }

  // A cache file cut short, corrupted, of another version, or not one at
  // all is ignored, every face read, and the file written anew.
  const std::string good = slurp(cache_file);
  const std::string version = "typelab-face-records 4 ";
  ASSERT_EQ(good.compare(0, version.size(), version), 0);
  struct Case {
    const char* what;
    std::function<std::string(std::string)> spoil;
  } cases[] = {
      {"truncated", [](std::string s) { return s.substr(0, s.size() / 2); }},
      {"without its end line", [](std::string s) { return s.substr(0, s.rfind("end\t")); }},
      {"a digit changed",
       [](std::string s) {
         size_t at = s.find_first_of("123456789", s.find('\t'));
         s[at] = s[at] == '9' ? '8' : char(s[at] + 1);
         return s;
       }},
      {"another version", [&](std::string s) { return s.replace(0, version.size(), "typelab-face-records 99 "); }},
      {"rubbish", [](std::string) { return std::string(5000, '\x7f'); }},
      {"empty", [](std::string) { return std::string(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(cache_file, std::ios::binary | std::ios::trunc) << c.spoil(good);
    new_process();
    EXPECT_EQ(reads([&] { EXPECT_EQ(listed(), all); }), 6u);
    new_process();
    EXPECT_EQ(reads([] { listed(); }), 0u);
  }
}

// Whatever stands in the cache file's place, a start neither hangs nor
// runs out of memory: it reads the faces and puts a cache file there.
TEST_F(SixFaces, ACacheFileThatIsNoPlainFileOfSaneSizeIsReplaced) {
  const std::vector<std::string> all = listed();
  const std::string good = slurp(cache_file);
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(cache_file.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", cache_file); }},
      {"a link to the good file",
       [&] {
         std::ofstream(cache_file + ".elsewhere") << good;
         fs::create_symlink(cache_file + ".elsewhere", cache_file);
       }},
      {"100 GB, sparse",
       [&] {
         std::ofstream(cache_file) << good;
         ASSERT_EQ(::truncate(cache_file.c_str(), off_t(100) << 30), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(cache_file);
    c.make();
    new_process();
    EXPECT_EQ(reads([&] { EXPECT_EQ(listed(), all); }), 6u);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cache_file)));
    new_process();
    EXPECT_EQ(reads([] { listed(); }), 0u);
  }
}

// A record whose checksum holds but whose values no face can have: the
// file is not trusted at all.
TEST_F(SixFaces, ACacheFileWithValuesOutOfRangeIsIgnored) {
  const std::vector<std::string> all = listed();
  const std::string good = slurp(cache_file);
  const size_t body_end = good.rfind("end\t");
  auto with_field = [&](size_t field, const std::string& value) {
    // The first record with metrics (its sixth field 1), its field (0:
    // the file) replaced; the end line made right again.
    std::istringstream in(good.substr(0, body_end));
    std::string line, out;
    std::getline(in, line);
    out = line + "\n";
    size_t count = 0;
    for (bool done = false; std::getline(in, line); ++count) {
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string v; std::getline(fields, v, '\t');) f.push_back(v);
      if (!done && f.size() > field && f[5] == "1") {
        f[field] = value;
        done = true;
      }
      for (size_t i = 0; i < f.size(); ++i) out += (i ? "\t" : "") + f[i];
      out += "\n";
    }
    return out + tl::font::records_end(out, count);
  };
  struct Case {
    size_t field;
    const char* value;
  } cases[] = {
      {0, "relative/name.ttf"},
      {1, "-1"},
      {2, "-5"},
      {4, "1000000000"},
      {5, "2"},
      {6, "0"},             // an em of no units
      {7, "-2147483648"},   // an ascender that cannot be negated
      {8, "999999999999"},  // a descender past what an int holds
      {21, "7"},            // flags beyond italic and symbol encoding
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " = " + c.value);
    std::ofstream(cache_file, std::ios::binary | std::ios::trunc) << with_field(c.field, c.value);
    new_process();
    EXPECT_EQ(reads([&] { EXPECT_EQ(listed(), all); }), 6u);
    new_process();
    EXPECT_EQ(reads([] { listed(); }), 0u);
  }
}

TEST_F(SixFaces, TheCacheFileKeepsOnlyTheFacesOfItsConfigurationThatAreInstalled) {
  listed();
  EXPECT_NE(slurp(cache_file).find(fonts.path("c.otf")), std::string::npos);
  fonts.remove("c.otf");
  fonts.link(kSerif, "g.ttf");
  new_process();
  EXPECT_EQ(reads([] { listed(); }), 1u);
  const std::string now = slurp(cache_file);
  EXPECT_EQ(now.find(fonts.path("c.otf")), std::string::npos);
  EXPECT_NE(now.find(fonts.path("g.ttf")), std::string::npos);

  // Another configuration has a file of its own; this one's stays.
  {
    PrivateFonts other;
    other.link(kMono, "m.ttf");
    new_process();
    EXPECT_EQ(listed(), std::vector<std::string>{"DejaVu Sans Mono"});
    EXPECT_NE(Catalog::get().records_path(), cache_file);
    EXPECT_EQ(slurp(Catalog::get().records_path()).find(fonts.path("a.ttf")), std::string::npos);
  }
  EXPECT_EQ(slurp(cache_file), now);
}

// The single cache file of earlier versions, for every configuration at
// once, goes when this configuration's own file is written.
TEST_F(SixFaces, TheEarlierVersionsCacheFileIsRemoved) {
  const std::string legacy = cache_home.path() + "/typelab/faces";
  std::filesystem::create_directories(cache_home.path() + "/typelab");
  std::ofstream(legacy) << "typelab face records 2\n";
  listed();
  EXPECT_FALSE(slurp(cache_file).empty());
  EXPECT_FALSE(std::filesystem::exists(legacy));
}

TEST(FaceRecords, WritersAtOnceLoseNothingButTheReading) {
  TempDir dir;
  const std::string path = dir.file("faces");
  const tl::font::Stamp a = tl::font::stamp_of(kSans), b = tl::font::stamp_of(kSerif);
  tl::font::FaceRecords one(path), two(path);
  EXPECT_EQ(one.find(kSans, 0, a), nullptr);  // both read the file (none yet)
  EXPECT_EQ(two.find(kSerif, 0, b), nullptr);
  tl::font::FaceMetrics m;
  m.em = 2048;
  one.put(kSans, 0, {a, m});
  two.put(kSerif, 0, {b, std::nullopt});
  auto all = [](const std::string&) { return true; };
  ASSERT_TRUE(one.save(all));
  ASSERT_TRUE(two.save(all));  // takes in what the first wrote
  tl::font::FaceRecords later(path);
  const tl::font::FaceRecord* got = later.find(kSans, 0, a);
  ASSERT_NE(got, nullptr);
  ASSERT_TRUE(got->metrics);
  EXPECT_EQ(got->metrics->em, 2048);
  got = later.find(kSerif, 0, b);
  ASSERT_NE(got, nullptr);
  EXPECT_FALSE(got->metrics);
}

TEST_F(SixFaces, ACacheThatCannotBeWrittenOrIsTurnedOffIsNoError) {
  TempDir other;
  std::ofstream(other.file("not-a-directory")) << "x";
  {
    ScopedEnv unwritable("XDG_CACHE_HOME", other.file("not-a-directory"));
    for (int run = 0; run < 2; ++run) {
      new_process();
      EXPECT_EQ(reads([] { EXPECT_EQ(listed().size(), 6u); }), 6u);
    }
  }
  {
    ScopedEnv off("TYPELAB_FONT_CACHE", "0");
    for (int run = 0; run < 2; ++run) {
      new_process();
      EXPECT_EQ(reads([] { EXPECT_EQ(listed().size(), 6u); }), 6u);
    }
    EXPECT_FALSE(fs::exists(cache_file));
  }
}

TEST(FontChanges, AnInPlaceRewriteAtTheSameSizeIsAChange) {
  PrivateFonts fonts;
  fonts.copy(kSans, "a.ttf");
  fonts.copy(kSerif, "b.ttf");
  Anchor app;
  ASSERT_EQ(GpiQueryFontAction(app.hab(), QFA_PUBLIC), QFA_PUBLIC);
  ASSERT_EQ(GpiQueryFontAction(app.hab(), QFA_PUBLIC), 0);
  ASSERT_EQ(listed(), (std::vector<std::string>{"DejaVu Sans", "Liberation Serif"}));

  // Another font copied over it (padded to its size): listed by its own name.
  rewrite_in_place(fonts.path("b.ttf"), slurp(kMono));
  EXPECT_EQ(GpiQueryFontAction(app.hab(), QFA_PUBLIC), QFA_PUBLIC);
  EXPECT_EQ(GpiQueryFontAction(app.hab(), QFA_PUBLIC), 0);
  EXPECT_EQ(listed(), (std::vector<std::string>{"DejaVu Sans", "DejaVu Sans Mono"}));

  // Rubbish: no longer a face FreeType can open.
  rewrite_in_place(fonts.path("b.ttf"), std::string(4096, 'x'));
  EXPECT_EQ(GpiQueryFontAction(app.hab(), QFA_PUBLIC), QFA_PUBLIC);
  EXPECT_EQ(listed(), (std::vector<std::string>{"DejaVu Sans"}));
}

// Links made and removed while a program keeps asking: once the burst is
// over, the next question gives the list the folder holds, whatever the
// rebuilds in between saw.
TEST(FontChanges, ABurstOfChangesWhileAskingNeverLeavesTheListStale) {
  PrivateFonts fonts;
  Anchor app;
  const std::string sources[] = {kSans, kSerif, kMono};
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::atomic<bool> over{false};
    std::thread churn([&] {
      for (int i = 0; i < 60; ++i) {
        fonts.link(sources[i % 3], "r" + std::to_string(round) + "-" + std::to_string(i) + ".ttf");
        if (i % 4 == 3) fonts.remove("r" + std::to_string(round) + "-" + std::to_string(i - 2) + ".ttf");
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
      over = true;
    });
    while (!over) GpiQueryFontAction(app.hab(), QFA_PUBLIC);
    churn.join();
    GpiQueryFontAction(app.hab(), QFA_PUBLIC);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(fs::path(fonts.path("x")).parent_path())) files += e.is_symlink();
    EXPECT_EQ(listed().size(), files);
  }
}

// Where inotify cannot be set up, a file rewritten in place (its
// directory's time unchanged) is still noticed at the next question, by
// its own size and time.
// The catalog's first question made while inotify cannot be set up (no
// descriptor to be had, as when the process is out of them): it keeps to
// the directories' and files' stamps from then on.
void ask_without_inotify() {
  Catalog::get().unwatch();
  rlimit before;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  const int lowest_free = ::dup(0);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  rlimit none = before;
  none.rlim_cur = rlim_t(lowest_free);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  EXPECT_EQ(Catalog::get().refresh(), Catalog::Refresh::Unchanged);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
}

// Rewrites a file in place with another font's bytes, its time moved on by
// a nanosecond alone: the time is compared to the nanosecond.
void rewrite_within_the_second(const std::string& path, const std::string& source) {
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  rewrite_in_place(path, slurp(source));
  timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FontChanges, WithoutInotifyAnInPlaceRewriteIsNoticedByTheFilesOwnStamp) {
  PrivateFonts fonts;
  fonts.copy(kSans, "a.ttf");
  fonts.copy(kSerif, "b.ttf");
  Catalog::get().reload();
  ask_without_inotify();
  ASSERT_EQ(listed(), (std::vector<std::string>{"DejaVu Sans", "Liberation Serif"}));
  rewrite_within_the_second(fonts.path("b.ttf"), kMono);
  EXPECT_EQ(Catalog::get().refresh(), Catalog::Refresh::Changed);
  EXPECT_EQ(listed(), (std::vector<std::string>{"DejaVu Sans", "DejaVu Sans Mono"}));
  EXPECT_EQ(Catalog::get().refresh(), Catalog::Refresh::Unchanged);
  Catalog::get().unwatch();  // inotify again for the tests after this one
}

// A file rewritten just after the catalog was made again from the files
// (while fontconfig's fonts were loaded, before the stamps could be taken)
// is still a change at the next question: the stamps are those from before.
TEST(FontChanges, WithoutInotifyARewriteDuringTheRebuildIsNoticedAfterIt) {
  PrivateFonts fonts;
  fonts.copy(kSans, "a.ttf");
  fonts.copy(kSerif, "b.ttf");
  Catalog::get().reload();
  ask_without_inotify();
  bool rewritten = false;
  Catalog::get().after_read([&] {
    if (!std::exchange(rewritten, true)) rewrite_within_the_second(fonts.path("b.ttf"), kMono);
  });
  fonts.copy(kSerif, "c.ttf");
  EXPECT_EQ(Catalog::get().refresh(), Catalog::Refresh::Changed);
  Catalog::get().after_read(nullptr);
  ASSERT_TRUE(rewritten);
  EXPECT_EQ(Catalog::get().refresh(), Catalog::Refresh::Changed);
  EXPECT_EQ(listed(), (std::vector<std::string>{"DejaVu Sans", "DejaVu Sans Mono", "Liberation Serif"}));
  EXPECT_EQ(Catalog::get().refresh(), Catalog::Refresh::Unchanged);
  Catalog::get().unwatch();
}

// Font folders a program cannot read as fontconfig would: a FIFO, whose
// opening waits for a writer, and a file cut short while FreeType has it
// mapped (here every time, by a library that cuts it as it is mapped). The
// program still ends, with its picture, the file left out.
TEST(FontFolders, AFifoOrAFileCutShortWhileReadEndsNoProgram) {
  struct Case {
    const char* what;
    std::function<void(testing_support::FontConfig&)> make;
    testing_support::Env env;
  };
  testing_support::FontConfig fifo_fonts, cut_fonts;
  const TempDir shims;
  const Case cases[] = {
      {"a FIFO",
       [](testing_support::FontConfig& f) {
         f.copy(kSans, "a.ttf");
         ASSERT_EQ(::mkfifo(f.path("b.ttf").c_str(), 0600), 0);
       },
       {}},
      {"a file cut short as it is mapped",
       [](testing_support::FontConfig& f) {
         f.copy(kSans, "a.ttf");
         f.copy(kSerif, "b.ttf");
       },
       {{"LD_PRELOAD", shims.preloadable(TYPELAB_CUT_ON_MAP)},
        {"CUT_ON_MAP", cut_fonts.path("b.ttf")},
        {"ASAN_OPTIONS", testing_support::asan_options_with_preload()}}},
  };
  testing_support::FontConfig* configs[] = {&fifo_fonts, &cut_fonts};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    c.make(*configs[i]);
    TempDir out;
    testing_support::Env env = {{"FONTCONFIG_FILE", configs[i]->file()},
                                {"TYPELAB_OUTPUT", out.file("faces.png")},
                                {"TYPELAB_TRACE", out.file("trace.txt")},
                                {"DISPLAY", std::nullopt}};
    for (const auto& [name, value] : c.env) env[name] = value;
    testing_support::Child child("tlfaces", testing_support::environment(env), out.file("stderr.txt"));
    ASSERT_TRUE(child.started()) << child.start_error();
    auto status = child.wait(std::chrono::seconds(60));
    ASSERT_TRUE(status) << "tlfaces did not end";
    EXPECT_EQ(testing_support::exit_code(*status), 0)
        << testing_support::describe_status(*status) << ": " << child.output();
    EXPECT_TRUE(fs::exists(out.file("faces.png")));
    // The face that could be read is shown.
    EXPECT_NE(slurp(out.file("trace.txt")).find("DejaVu Sans"), std::string::npos);
  }
}

// An open face reads its file as it goes. A file replaced by another
// (renamed over it, as package managers do) changes nothing it draws; one
// cut short in place loses the glyphs not read yet, and nothing worse.
TEST(FontChanges, AFontFileReplacedOrCutShortUnderAnOpenFaceIsNoFault) {
  PrivateFonts fonts;
  fonts.copy(kSerif, "b.ttf");
  fonts.copy(kMono, "m.ttf");
  Catalog::get().refresh();
  MemoryPS ps(400, 140);
  auto draw = [&](const char* face, const char* text, LONG y) {
    CreateOutlineFont(ps.hps(), 1, face, 0, 0);
    GpiSetCharSet(ps.hps(), 1);
    set_box(ps.hps(), 32);
    POINTL at{10, y};
    EXPECT_EQ(GpiCharStringAt(ps.hps(), &at, LONG(std::strlen(text)), text), GPI_OK);
    GpiSetCharSet(ps.hps(), LCID_DEFAULT);
    GpiDeleteSetId(ps.hps(), 1);
  };
  auto fresh_ink = [&](const char* face, const char* text) {
    GpiErase(ps.hps());
    draw(face, text, 60);
    return ink(ps, 400, 140);
  };
  // Each face held open while the file changes under it.
  auto serif = tl::font::open_cached(fonts.path("b.ttf"), 0, false);
  auto mono = tl::font::open_cached(fonts.path("m.ttf"), 0, false);
  const int he = fresh_ink("Liberation Serif", "He");
  const int mono_he = fresh_ink("DejaVu Sans Mono", "He");
  ASSERT_GT(he, 100);

  // Replaced: the face still reads the file it opened.
  fonts.copy(kSans, "new.ttf");
  ASSERT_EQ(::rename(fonts.path("new.ttf").c_str(), fonts.path("b.ttf").c_str()), 0);
  EXPECT_EQ(fresh_ink("Liberation Serif", "He"), he);
  EXPECT_GT(fresh_ink("Liberation Serif", "WXYZ"), he);

  // Cut short in place: what FreeType can no longer read is left out
  // (outlines read before still draw, at the advances it can still read),
  // and nothing is drawn that was not there.
  ASSERT_EQ(::truncate(fonts.path("m.ttf").c_str(), 1024), 0);
  const int cut = fresh_ink("DejaVu Sans Mono", "He");
  EXPECT_GT(cut, mono_he / 2);
  EXPECT_LE(cut, mono_he);
  EXPECT_EQ(fresh_ink("DejaVu Sans Mono", "QRST"), 0);
}

// A copy of long-regular.ttf whose one character past Latin-1 (U+2014) is
// mapped as U+00D7 instead: every character it has then lies in Latin-1.
std::string latin1_face() {
  std::string f = slurp(std::string(TYPELAB_SOURCE_DIR) + "/tests/fixtures/long-regular.ttf");
  auto get16 = [&](size_t at) { return uint16_t(uint8_t(f[at]) << 8 | uint8_t(f[at + 1])); };
  auto put16 = [&](size_t at, uint16_t v) {
    f[at] = char(v >> 8);
    f[at + 1] = char(v);
  };
  for (size_t i = 0, n = get16(4); i < n; ++i) {
    const size_t rec = 12 + 16 * i;
    if (f.compare(rec, 4, "cmap") != 0) continue;
    const size_t cmap = size_t(uint8_t(f[rec + 8])) << 24 | size_t(uint8_t(f[rec + 9])) << 16 |
                        size_t(uint8_t(f[rec + 10])) << 8 | uint8_t(f[rec + 11]);
    const size_t sub = cmap + (size_t(get16(cmap + 8)) << 16 | get16(cmap + 10));  // the first subtable's
    const size_t segs = get16(sub + 6) / 2, ends = sub + 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs;
    for (size_t s = 0; s < segs; ++s)
      if (get16(ends + 2 * s) == 0x2014 && get16(starts + 2 * s) == 0x2014) {
        const uint16_t glyph = uint16_t(0x2014 + get16(deltas + 2 * s));
        put16(ends + 2 * s, 0xD7);
        put16(starts + 2 * s, 0xD7);
        put16(deltas + 2 * s, uint16_t(glyph - 0xD7));
      }
  }
  return f;
}

// A face of Latin-1 characters alone writes text in the default code page
// like any other; one without the Latin letters does not.
TEST(SymbolFaces, AFaceOfLatin1CharactersAloneIsATextFace) {
  PrivateFonts fonts;
  fonts.write("latin1.ttf", latin1_face());
  fonts.link(kDingbats, "d.otf");
  Catalog::get().reload();
  std::vector<std::pair<std::string, bool>> kinds;
  for (const tl::font::FaceRef& f : Catalog::get().faces()) kinds.emplace_back(f->name, f->symbol);
  ASSERT_EQ(kinds, (std::vector<std::pair<std::string, bool>>{{"D050000L", true},
                                                              {"Fixture Quite Long SemiExpanded", false}}));
  MemoryPS ps(200, 100);
  GpiErase(ps.hps());
  EXPECT_EQ(CreateOutlineFont(ps.hps(), 1, "Fixture Quite Long SemiExpanded", 0, 0), FONT_MATCH);
  GpiSetCharSet(ps.hps(), 1);
  set_box(ps.hps(), 48);
  POINTL at{20, 30};
  GpiCharStringAt(ps.hps(), &at, 3, "AZ\xD7");
  EXPECT_GT(ink(ps, 200, 100), 100);
  GpiSetCharSet(ps.hps(), LCID_DEFAULT);
  GpiDeleteSetId(ps.hps(), 1);
}

TEST(SymbolFaces, LettersDrawThroughTheCharmapThatMapsThem) {
  PrivateFonts fonts;
  fonts.link(kSans, "a.ttf");
  fonts.link(kSymbols, "s.otf");
  fonts.link(kDingbats, "d.otf");
  Catalog::get().refresh();
  for (const char* name : {"Standard Symbols PS", "D050000L"}) {
    for (const char* letter : {"a", "p", "A", "W", "1"}) {
      SCOPED_TRACE(std::string(name) + " '" + letter + "'");
      MemoryPS ps(100, 100);
      GpiErase(ps.hps());
      // Not found for the default code page, then realised as a symbol face.
      EXPECT_EQ(CreateOutlineFont(ps.hps(), 1, name, 0, 0), FONT_MATCH);
      GpiSetCharSet(ps.hps(), 1);
      set_box(ps.hps(), 64);
      POINTL at{20, 30};
      GpiCharStringAt(ps.hps(), &at, 1, letter);
      EXPECT_GT(ink(ps, 100, 100), 50);
      GpiSetCharSet(ps.hps(), LCID_DEFAULT);
      GpiDeleteSetId(ps.hps(), 1);
    }
  }
}

}  // namespace
