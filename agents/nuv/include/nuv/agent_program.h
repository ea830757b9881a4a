#pragma once
// The NUV agent's whole program on the agent frame; the agent's main and the test build's
// main (which first puts a test driver behind the connectivity front API) both run it.
int TNUV_AgentMain(int argc, char** argv);
