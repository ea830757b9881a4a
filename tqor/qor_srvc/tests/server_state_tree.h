#pragma once
// A server state in a temporary installation tree, for the tests that run the server's
// parts in their own process.
#include <cstring>

#include "testkit/server_tree.h"
#include "tqor/server.h"
#include "tqor/server_state.h"
#include "tsl/locks.h"
#include "tsl/status.h"

// A server state of QOR 1, "QORA", whose configuration and log are the tree's.
inline HTQOR NewState(ServerTree& tree) {
  TSL_InitLocks();
  TSL_ResetStatus(1);
  tree.String("LOGFILE/DEFAULT", "PATH", tree.root() + "/log");
  TQOR_SetConfigPath(tree.cfgPath().c_str());
  HTQOR q = TQOR_Alloc();
  if (q != nullptr) {
    q->qorId = 1;
    std::strcpy(q->qorName, "QORA");
  }
  return q;
}
