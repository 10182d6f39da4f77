// Every entry point of the public header carries its contract in the one
// form the man page's call list is made from: "// NAME: what it does",
// then "// Refuses: ..." and "// Returns: ...", right above its declaration.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// "" when the comment lines above a declaration of `name` hold its
// contract, else what is missing.
std::string contract_fault(const std::string& name, const std::vector<std::string>& comment) {
  if (comment.empty() || comment.front().rfind("// " + name + ": ", 0) != 0) return "no \"// " + name + ": \" line";
  bool refuses = false, returns = false;
  for (const std::string& line : comment) {
    refuses = refuses || line.rfind("// Refuses: ", 0) == 0;
    returns = returns || line.rfind("// Returns: ", 0) == 0;
  }
  if (!refuses) return "no \"// Refuses: \" line";
  if (!returns) return "no \"// Returns: \" line";
  return "";
}

// The name a declaration line declares ("BOOL GpiErase(HPS hps);" gives
// "GpiErase"): a return type in capitals, a blank, the name, a parenthesis.
// "" for any other line.
std::string declared(const std::string& line) {
  const size_t blank = line.find(' ');
  if (blank == 0 || blank == std::string::npos) return "";
  for (size_t i = 0; i < blank; ++i)
    if (!std::isupper(static_cast<unsigned char>(line[i]))) return "";
  size_t end = blank + 1;
  while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) ++end;
  return end > blank + 1 && end < line.size() && line[end] == '(' ? line.substr(blank + 1, end - blank - 1) : "";
}

// One fault per entry point of `text` without its contract.
std::vector<std::string> faults(const std::string& text) {
  std::vector<std::string> out, comment;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("//", 0) == 0) {
      comment.push_back(line);
      continue;
    }
    if (const std::string name = declared(line); !name.empty())
      if (std::string why = contract_fault(name, comment); !why.empty()) out.push_back(name + ": " + why);
    comment.clear();
  }
  return out;
}

TEST(PublicHeader, EveryEntryPointStatesItsContract) {
  for (const char* header : {"window.h", "graphics.h"}) {
    SCOPED_TRACE(header);
    std::ifstream in(std::string(TYPELAB_SOURCE_DIR) + "/platform/include/typelab/" + header);
    ASSERT_TRUE(in) << header;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(faults(text), std::vector<std::string>{});
  }
}

// Every entry point is also the macro of typelab/site.h that names its
// caller's source line, and the macros name nothing else.
TEST(PublicHeader, EveryEntryPointNamesItsCallSite) {
  std::vector<std::string> declared_names, macros;
  for (const char* header : {"window.h", "graphics.h", "site.h"}) {
    std::ifstream in(std::string(TYPELAB_SOURCE_DIR) + "/platform/include/typelab/" + header);
    ASSERT_TRUE(in) << header;
    for (std::string line; std::getline(in, line);) {
      if (const std::string name = declared(line); !name.empty() && name != "tl_call_site")
        declared_names.push_back(name);
      if (line.rfind("#define ", 0) == 0 && line.find("(...) TL_AT_(") != std::string::npos)
        macros.push_back(line.substr(8, line.find('(') - 8));
    }
  }
  EXPECT_EQ(macros, declared_names);
}

TEST(PublicHeader, AMissingOrIncompleteContractIsFound) {
  const std::string text =
      "// GpiA: does a.\n// Refuses: nothing.\n// Returns: TRUE.\nBOOL GpiA(HPS hps);\n\n"
      "BOOL GpiB(HPS hps);\n\n"
      "// GpiC: does c.\n// Returns: TRUE.\nBOOL GpiC(HPS hps);\n\n"
      "// GpiA: the wrong name.\n// Refuses: nothing.\n// Returns: TRUE.\nLONG GpiD(HPS hps,\n"
      "           LONG l);\n";
  EXPECT_EQ(faults(text), (std::vector<std::string>{"GpiB: no \"// GpiB: \" line", "GpiC: no \"// Refuses: \" line",
                                                    "GpiD: no \"// GpiD: \" line"}));
}

}  // namespace
