#pragma once
// The test agent's collection: attach, data-object commands and results at their intervals.
struct TSESS_HANDLE;
struct TIPC_MSG;

// True when the message belonged to the collection (it was handled; the caller frees it).
bool TestAgentCollectionHandle(TSESS_HANDLE* s, TIPC_MSG* msg);
// Called on every turn of the agent's loop: sends what is due.
void TestAgentCollectionTick(TSESS_HANDLE* s);
