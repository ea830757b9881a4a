#pragma once
// The process-wide state of the running agent, owned by TAGENT_Main.
#include <cstdint>
#include <string>

#include "tagent/frame.h"
#include "tsl/progparms.h"

namespace tagent {

struct FrameState {
  const TAGENT_PROGRAM* program = nullptr;
  TSL_PGMPARMS* parms = nullptr;
  std::string programPath;  // argv[0]
  std::string cfgFile;      // /CFG as given
  std::string cfgPath;      // the database's path as opened
  std::string name;         // /NAME
  HCFG cfg = reinterpret_cast<HCFG>(-1);
  TSL_LOG* log = nullptr;
  HTSESS session = nullptr;
  int32_t stop = 0;
  void* agent = nullptr;
  long sleepMs = 250;
  long idleDeadlineSec = -1;  // TAGENT_SetIdleDeadline
};

FrameState& State();

// module * 1,000,000 + function * 1,000 + site of the running program.
long Loc(long function, long site);

// The polling loop: 0 when a stop request ended it, -1 on an error.
int RunLoop();

// Acknowledges a stop with 999 to the request's sender and sets the stop flag (the session
// is freed at the end of the run); 0, or -1 when the acknowledgement could not be sent.
int StopNow(FrameState& st, const TMSG_HEADER& request);

// The server's version question ("GETVERSIONS" from the agent's own server, which lists
// every agent's version) answered with the program's version (360). 1 when msg was that
// question (and is freed), 0 when it is left to the agent.
int AnswerServerVersions(FrameState& st, TIPC_MSG* msg);

}  // namespace tagent
