// The library's load and unload, and the frame of an export.
#include "export_frame.h"

#include <atomic>

#include "tsl/locks.h"
#include "tsl/threads.h"

namespace qelif {
namespace {

std::atomic<int> g_initialised{0};

// Load and unload of the shared library. Neither touches the trace, sessions or the
// handle table: the library frees nothing at unload.
__attribute__((constructor)) void LibraryLoad() {
  TSL_InitThreads();
  g_initialised = 1;
}

__attribute__((destructor)) void LibraryUnload() {
  TSL_TermThreads();
  g_initialised = 0;
}

}  // namespace

void EnsureStarted() {
  int expected = 0;
  if (g_initialised.load() == 0 && g_initialised.compare_exchange_strong(expected, 1)) TSL_InitThreads();
}

ExportFrame::ExportFrame(const char* name, Status status) : name_(name) {
  EnsureStarted();
  TSL_Lock(kLibraryLock);
  if (status == Status::Reset) ResetStatus();
}

ExportFrame::~ExportFrame() { TSL_Unlock(kLibraryLock); }

}  // namespace qelif
