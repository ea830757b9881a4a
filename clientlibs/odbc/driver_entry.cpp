// The library's entry: the thread layer starts when the driver manager loads the driver.
#include "tsl/threads.h"

namespace {
__attribute__((constructor)) void StartThreadLayer() { TSL_InitThreads(); }
void* g_instance = nullptr;
}  // namespace

extern "C" int LibMain(void* instance, unsigned long reason, void* /*reserved*/) {
  if (reason == 1) g_instance = instance;
  return 1;
}

extern "C" void LoadByOrdinal(void) {}
