// The table of calls against the public header: every entry point in both,
// each with the header's own types; and the sets of named constants, read
// both ways.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>

#include "calls/calls.h"

namespace {

// "BOOL(HPS, LONG)" for each entry point the public headers declare, by
// name: the return type and the parameters' types, their names left out.
std::map<std::string, std::string> declared_entry_points() {
  std::map<std::string, std::string> out;
  for (const char* header : {"window.h", "graphics.h"}) {
    std::ifstream in(std::string(TYPELAB_SOURCE_DIR) + "/platform/include/typelab/" + header);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty()) << header;
    // A declaration starts a line with a return type in capitals.
    static const std::regex decl(R"(\n([A-Z]+) (\w+)\(([^;]*)\);)");
    // The iterators point into text and decl, so both are named objects that outlive the loop. A
    // match ends at the semicolon, which leaves the following newline free to begin the next
    // declaration.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), decl); it != std::sregex_iterator(); ++it) {
      std::string types, params = (*it)[3];
      // An empty parameter list skips the loop and yields "()".
      for (size_t at = 0; at < params.size();) {
        // With no comma left, find gives npos and min turns it into the end of the string. The
        // last parameter is then taken whole, and at moves past the size, which ends the loop.
        const size_t comma = std::min(params.find(',', at), params.size());
        // A declaration may wrap over several lines, so each run of whitespace becomes one space
        // before the types are compared as text.
        std::string p = std::regex_replace(params.substr(at, comma - at), std::regex(R"(\s+)"), " ");
        p = std::regex_replace(p, std::regex(R"(^ | $)"), "");
        // The type is all but the parameter's name, where it has one.
        const size_t name = p.find_last_of(" *");
        // For "const char* name" the last space or star is the space before the name, so "const
        // char* " is kept and trimmed below. A lone word such as "HPS" has neither and stays
        // whole, as does a parameter that ends in its star.
        if (name != std::string::npos && name + 1 < p.size() && p.find(' ') != std::string::npos)
          p = p.substr(0, name + 1);
        p = std::regex_replace(p, std::regex(R"( $)"), "");
        types += (types.empty() ? "" : ", ") + p;
        at = comma + 1;
      }
      out[(*it)[2]] = std::string((*it)[1]) + "(" + types + ")";
    }
  }
  return out;
}

TEST(CallTable, HoldsEveryEntryPointOfThePublicHeaderWithItsTypes) {
  const std::map<std::string, std::string> header = declared_entry_points();
  // A floor on the count, since a pattern that matched next to nothing would let the first loop
  // below pass without checking much.
  ASSERT_GT(header.size(), 40u);
  std::map<std::string, std::string> table;
  for (const tl::calls::Call& c : tl::calls::all()) table[c.name] = c.type;
  for (const auto& [name, type] : header) {
    // Asked before table[name], which would add an empty entry for an absent name and report a
    // wrong type instead of a lacking row.
    ASSERT_TRUE(table.count(name)) << name << " is declared in the public header but has no row in calls.def";
    EXPECT_EQ(table[name], type) << name;
  }
  for (const auto& [name, type] : table) EXPECT_TRUE(header.count(name)) << name << " has a row but no declaration";
}

TEST(CallTable, EachCallIsFoundByItsNameAndIdAndItsArgumentsBySet) {
  for (const tl::calls::Call& c : tl::calls::all()) {
    // Addresses are compared, not contents: both lookups must return the very element of all().
    // Two rows sharing a name or an id would fail here.
    EXPECT_EQ(tl::calls::find(c.name), &c);
    EXPECT_EQ(&tl::calls::get(c.id), &c);
  }
  const tl::calls::Call* create = tl::calls::find("WinCreateStdWindow");
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create->letters, "LLSSLL");
  EXPECT_EQ(create->args[1].set, tl::calls::find_set("fcf"));
  EXPECT_EQ(create->makes, tl::calls::Handle::Frame);
  const tl::calls::Call* text = tl::calls::find("GpiCharStringAt");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->letters, "P?LS");
  EXPECT_TRUE(text->draws);
  // Lookup by name is exact: a misspelling gives null, and offering a near name is left to
  // nearest().
  EXPECT_EQ(tl::calls::find("GpiSetCharShaer"), nullptr);
}

TEST(CallTable, NamesAValueAndReadsTheNameBack) {
  struct Case {
    const char* set;
    long value;
    const char* name;
  };
  const Case cases[] = {
      {"clr", CLR_RED, "CLR_RED"},
      {"clr", CLR_FALSE, "CLR_FALSE"},
      {"wm", WM_PAINT, "WM_PAINT"},
      {"cs", CS_SIZEREDRAW, "CS_SIZEREDRAW"},
      {"ws", long(WS_VISIBLE), "WS_VISIBLE"},
      {"fcf", FCF_TITLEBAR | FCF_TASKLIST, "FCF_TITLEBAR|FCF_TASKLIST"},
      // A flag of value 0 names the value 0 alone.
      {"fpath", FPATH_ALTERNATE, "FPATH_ALTERNATE"},
      {"fpath", FPATH_WINDING | FPATH_EXCL, "FPATH_WINDING|FPATH_EXCL"},
      {"scp", SCP_AND, "SCP_AND"},
      {"mpath", MPATH_STROKE, "MPATH_STROKE"},
      {"lcid", LCID_DEFAULT, "LCID_DEFAULT"},
      {"qf", QF_PUBLIC, "QF_PUBLIC"},
      {"linewidth", LINEWIDTH_THICK, "LINEWIDTH_THICK"},
      {"dro", DRO_OUTLINEFILL, "DRO_OUTLINEFILL"},
      {"patsym", PATSYM_DIAGHATCH, "PATSYM_DIAGHATCH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tl::calls::Set* set = tl::calls::find_set(c.set);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(tl::calls::name_of(*set, c.value), c.name);
    long back = -1;
    ASSERT_TRUE(tl::calls::value_of(*set, c.name, &back));
    EXPECT_EQ(back, c.value);
  }
  // Dereferenced without a check because the cases above already asserted that both sets exist.
  const tl::calls::Set& clr = *tl::calls::find_set("clr");
  const tl::calls::Set& cs = *tl::calls::find_set("cs");
  EXPECT_EQ(tl::calls::name_of(clr, 99), "");
  // 0x5 is the named flag 0x4 plus 0x1; the leftover bit is written in hex, so the text still
  // accounts for the whole value.
  EXPECT_EQ(tl::calls::name_of(cs, 0x5), "CS_SIZEREDRAW|0x1");  // a bit with no name
  long v = 0;
  EXPECT_FALSE(tl::calls::value_of(clr, "CLR_REDD", &v));
  EXPECT_FALSE(tl::calls::value_of(clr, "CLR_RED|CLR_BLUE", &v));  // one value, not flags
  // The trailing bar leaves an empty last part, which is refused rather than skipped.
  EXPECT_FALSE(tl::calls::value_of(cs, "CS_SIZEREDRAW|", &v));
}

TEST(CallTable, SuggestsTheNearestNameOrNoneWhenNothingIsNear) {
  std::vector<std::string> calls;
  for (const tl::calls::Call& c : tl::calls::all()) calls.push_back(c.name);
  // Two swapped letters, or a difference in case alone, still count as near; a name far from all
  // the candidates gives an empty string instead of the least bad match.
  EXPECT_EQ(tl::calls::nearest("GpiSetCharShaer", calls), "GpiSetCharShear");
  EXPECT_EQ(tl::calls::nearest("gpisetcolor", calls), "GpiSetColor");
  EXPECT_EQ(tl::calls::nearest("DrawEverything", calls), "");
}

}  // namespace
