// Where the next call comes from (typelab/site.h).
#include "trace/trace.h"
#include "typelab/typelab.h"

void tl_call_site(const char* file, int line) { tl::trace::call_site(file, line); }
