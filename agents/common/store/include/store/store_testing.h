#pragma once
// A seam for the tests of processes that die at a chosen moment: the store calls the hook
// with the name of each point it passes (for instance "partition.counted", right after a
// record was counted and before its keys are entered). Without a hook nothing happens.
void TSTORE_SetFaultHook(void (*hook)(const char* point));
