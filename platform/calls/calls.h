// The table of calls (calls.def) as data: each entry point's name, the
// handle it works on and makes, the arguments its trace line holds with
// their kinds, and the set of named constants each enumerated argument
// takes, with lookups by name and by value both ways.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "typelab/typelab.h"

namespace tl::calls {

// Every entry point, in the table's order.
enum class Id : int {
#define TL_CALL(name, type, uses, makes, args, draws) name,
#include "calls/calls.def"
  Count
};

// The kinds of handle a call works on or makes.
enum class Handle { None, Anchor, Queue, Frame, Client, Space, Device };

// How a set's constants name a value: one of them, flags joined by '|', or
// in words of the call's own.
enum class Form { One, Bits, Own };

struct Named {
  long value;
  const char* name;
};

struct Set {
  const char* id;  // "clr"
  Form form;
  std::vector<Named> names;
};

// One argument of a trace line: its letter (see calls.def), whether the
// line may leave it out, and its set of constants (nullptr: a plain value).
struct Arg {
  char kind;
  bool optional;
  const Set* set;
};

struct Call {
  Id id;
  const char* name;
  const char* type;  // "BOOL(HPS, LONG)", as the public header declares it
  Handle uses, makes;
  std::vector<Arg> args;
  bool draws;
  // The letters alone, "P?LS", as the reader has always read them.
  std::string letters;
};

const std::vector<Call>& all();
const Call& get(Id id);
// nullptr for a name no entry point has.
const Call* find(std::string_view name);

const std::vector<Set>& sets();
const Set* find_set(std::string_view id);

// The name of v in the set: "CLR_RED", "FCF_TITLEBAR|FCF_SYSMENU" (bits
// without a name follow in hexadecimal), "" where v has none.
std::string name_of(const Set& set, long v);
// The value a name stands for ("CLR_RED", or flags joined by '|' in a set
// of Bits); false when the word is not one.
bool value_of(const Set& set, std::string_view word, long* v);

// The word of `among` nearest to `word` by edit distance, or "" when none
// is near enough to be what was meant.
std::string nearest(std::string_view word, const std::vector<std::string>& among);

}  // namespace tl::calls
