// The repository agent: the shared agent frame with the repository's words, its start-up
// (the history collections attached and resumed), its messages, and the overdue check of
// its idle passes.
#include "repos/trepos.h"
#include "tagent/frame.h"
#include "tsl/status.h"

namespace {

int Start(void** agent) {
  TREPOS_STATE* st = TREPOS_Init(TAGENT_GetName(), TAGENT_GetConfig(), TAGENT_GetLog(), TAGENT_GetSession());
  if (st == nullptr) return -1;
  *agent = st;
  return 0;
}

int Handle(void* agent, TIPC_MSG* msg) { return TREPOS_HandleCommand(static_cast<TREPOS_STATE*>(agent), msg); }

int Idle(void* agent) {
  TREPOS_CheckOverdue(static_cast<TREPOS_STATE*>(agent));
  return 0;
}

void Stop(void* agent) { TREPOS_Free(static_cast<TREPOS_STATE*>(agent)); }

TAGENT_PROGRAM MakeProgram() {
  TAGENT_PROGRAM p{"Repository", "\nThe version of Repository Agent: %s%s\n", "02.00.08", ":21", 13, Start, Handle,
                   Idle, "Error processing message", Stop};
  p.reportUnhandledReplies = 1;
  return p;
}

const TAGENT_PROGRAM kRepository = MakeProgram();

}  // namespace

int main(int argc, char** argv) { return TAGENT_Main(&kRepository, argc, argv); }
