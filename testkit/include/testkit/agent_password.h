#pragma once
// The login password of a test agent: the value of /PASSWORD, or, for the value "-" that the
// server writes on the command lines of the agents it starts, VZK_AGENT_PASSWORD.
#include <cstdlib>
#include <string>

namespace testkit {

inline std::string AgentPassword(const std::string& argument) {
  if (argument != "-") return argument;
  const char* env = std::getenv("VZK_AGENT_PASSWORD");
  return env != nullptr ? env : "";
}

}  // namespace testkit
