#pragma once
// The trace log: one line per export call and per recorded failure while it is open.

namespace qelif {

// Writes one line (time, thread id, text) when the trace is open.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qelif
