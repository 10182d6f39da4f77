// The figures' page the bench writes (--write-doc=FILE).
#pragma once

#include <string>

namespace bench_doc {

// The one-minute load average now, as the page gives it.
std::string load_now();
// Writes the page to `path`: how the figures are measured, `command` (the
// command line that wrote it), the load before and after, and the tables.
bool write(const std::string& path, const std::string& command, const std::string& load_before,
           const std::string& tables);

}  // namespace bench_doc
