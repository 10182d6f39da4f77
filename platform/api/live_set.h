// TYPELAB_SET: one argument of one call changed while the program runs, so
// that everything the program works out from what the library answers
// afterwards follows the change. The call is named by its name and its
// number among that call's calls in the run ("GpiSetCharBox#2=(40,40)"),
// counted as the trace counts its lines; the entry points that can be
// changed pass their argument through here before they check or use it,
// so a value the call refuses is refused as any other, and the trace line
// shows the value used with the one it replaced in its comment
// ("set: was (21.3125,21.3125)").
#pragma once

#include "calls/calls.h"
#include "trace/trace.h"
#include "typelab/typelab.h"

namespace tl::api {

// Checks the setting against the call it names: a call that cannot be
// changed, an argument it has not, a value not of that argument's kind
// end the process with one line. Called when the run starts.
void check_live_set();

// Each counts one call of `id` and returns the argument to use: the one
// given, or (for the call the setting names) the setting's value, kept in
// *copy for a pointer argument. Null stays null.
const POINTL* live(calls::Id id, trace::Line& t, const POINTL* p, POINTL* copy);
const SIZEF* live(calls::Id id, trace::Line& t, const SIZEF* p, SIZEF* copy);
const GRADIENTL* live(calls::Id id, trace::Line& t, const GRADIENTL* p, GRADIENTL* copy);
LONG live_long(calls::Id id, trace::Line& t, LONG v);
FIXED live_fixed(calls::Id id, trace::Line& t, FIXED v);

}  // namespace tl::api
