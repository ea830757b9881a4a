// The NUV agent with the test kit's driver behind its connectivity front API, whose
// connects, pings and executions fail on command (for tests under the server).
#include "nuv/agent_program.h"
#include "testkit/failing_tdbc.h"

int main(int argc, char** argv) {
  testkit::FailingTdbc::Get().Install();
  return TNUV_AgentMain(argc, argv);
}
