#pragma once
// The test agent's collection: attach, data-object commands and results at their intervals.
#include <string>

struct TSESS_HANDLE;
struct TIPC_MSG;

// True when the message belonged to the collection (it was handled; the caller frees it).
bool TestAgentCollectionHandle(TSESS_HANDLE* s, TIPC_MSG* msg);
// Called on every turn of the agent's loop: sends what is due.
void TestAgentCollectionTick(TSESS_HANDLE* s);
// Where the collection keeps its records (<prefix>.attach, <prefix>.rounds): the agent's
// folder and name; empty (the default) keeps none.
void TestAgentCollectionSetRecords(const std::string& prefix);
// How long the agent's loop may wait for a message: 0 while a scripted attachment with
// "pace 0" has rounds left (it is served as fast as the loop turns), else idleMs.
long TestAgentCollectionWaitMs(long idleMs);
