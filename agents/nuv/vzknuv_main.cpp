// The NUV collection agent.
#include "nuv/agent_program.h"

int main(int argc, char** argv) { return TNUV_AgentMain(argc, argv); }
