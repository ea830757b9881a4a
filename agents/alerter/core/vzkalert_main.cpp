// The alerter agent vzkalert on the shared agent frame.
#include "alerter/main_loop.h"
#include "tagent/frame.h"
#include "tsl/threads.h"

int main(int argc, char** argv) {
  // The alerter runs threads of its own (popup, pipes): their layer comes first and goes last.
  TSL_InitThreads();
  TAGENT_PROGRAM program = {"Alerter",     TALERTER_BANNER, TALERTER_VERSION, TALERTER_BUILD, TALERTER_MODULE,
                            TALERTER_Start, TALERTER_FrameHandle, TALERTER_Idle, nullptr,       TALERTER_Stop};
  program.queueError = "Error getting TMSG in alerter";
  // Status (120), status arrays (122) and unknown types are failed messages here.
  program.reportUnhandledReplies = 1;
  program.unknownTypeFails = 1;
  const int rc = TAGENT_Main(&program, argc, argv);
  TSL_TermThreads();
  return rc;
}
