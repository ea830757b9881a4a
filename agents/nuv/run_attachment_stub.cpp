// Stands in for the collection execution until it is built: every run fails with a reason.
#include "nuv/collector.h"
#include "tsl/status.h"

int TNUV_RunAttachment(COLLDATA*, HTSESS, long) {
  TSL_PushStatus(10035001, -1, 0, "Collection execution is not available in this agent");
  return -1;
}
