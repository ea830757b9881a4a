// Placeholder: the test agent has no collection yet.
#include "testkit/agent_collection.h"

bool TestAgentCollectionHandle(TSESS_HANDLE*, TIPC_MSG*) { return false; }
void TestAgentCollectionTick(TSESS_HANDLE*) {}
