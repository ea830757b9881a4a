// An agent on the frame for the frame's tests. Its handler takes these commands (501):
//   ok        pushes a lone "OK" entry and answers "OK"
//   two       pushes two entries and answers "OK" (the end of the pass logs them)
//   fail      pushes "test failure" and returns an error
//   pass      leaves the command to the common answer
//   work N    answers "OK" and holds the loop for a second (so that what the test sends next
//             is waiting); the next N idle passes each do one piece of work, answering the
//             requester "idle work <k>" with the command's id
//   check B   runs the sender check for capability bit B and answers "granted <user>
//             mask=<hex>" or the refusal
//   deadline S sets the idle deadline (TAGENT_SetIdleDeadline) and answers "OK"
// Settings under "Agents/<name>": MessageTimeoutMS (default 1000), ReplyTimeoutMS (10000).
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tagent/frame.h"
#include "tagent/sender.h"
#include "tsl/progparms.h"
#include "tsl/status.h"

namespace {

constexpr long kModule = 77;

struct TestAgent {
  int32_t sendMs = 1000;
  int32_t replyMs = 10000;
  long due = 0;
  long done = 0;
  TMSG_TRIPLE requester{};
  TMSG_CMDID workId{};
};

TestAgent g_agent;

void Status(const TMSG_TRIPLE& to, const TMSG_CMDID& id, int32_t rc, const std::string& text) {
  unsigned char d[TMSG_STATUS_BYTES] = {};
  const int32_t location = kModule * 1000000;
  std::memcpy(d, &location, 4);
  std::memcpy(d + 4, &rc, 4);
  std::memcpy(d + 12, text.data(), std::min<size_t>(text.size(), TSL_STATUS_TEXT_MAX));
  TMSG_CMDID cmd = id;
  TSESS_SendMessage(TAGENT_GetSession(), TMSG_TYPE_STATUS, &cmd, nullptr, 1, &to, sizeof d, d, g_agent.sendMs);
}

void Answer(TIPC_MSG* msg, int32_t rc, const std::string& text) {
  TMSG_HEADER h{};
  TMSG_ReadHeader(TSESS_GetMessageHeader(msg), &h);
  Status(h.sender, h.cmdId, rc, text);
}

int Start(void** agent) {
  const std::string key = std::string("Agents/") + TAGENT_GetName();
  const int32_t sendDefault = 1000, replyDefault = 10000;
  TSL_CfgRead(TAGENT_GetConfig(), key.c_str(), "MessageTimeoutMS", T_LONG, 4, &sendDefault, &g_agent.sendMs, nullptr);
  TSL_CfgRead(TAGENT_GetConfig(), key.c_str(), "ReplyTimeoutMS", T_LONG, 4, &replyDefault, &g_agent.replyMs, nullptr);
  *agent = &g_agent;
  return 0;
}

int Handle(void* agent, TIPC_MSG* msg) {
  auto* a = static_cast<TestAgent*>(agent);
  if (TSESS_GetMessageType(msg) != TMSG_TYPE_COMMAND) return 0;
  TMSG_HEADER h{};
  TMSG_ReadHeader(TSESS_GetMessageHeader(msg), &h);
  const unsigned char* d = TSESS_GetMessageData(msg);
  const std::string text = d != nullptr ? std::string(reinterpret_cast<const char*>(d),
                                                      strnlen(reinterpret_cast<const char*>(d), h.dataLength))
                                        : std::string();
  const std::string word = text.substr(0, text.find(' '));
  const std::string arg = word.size() < text.size() ? text.substr(word.size() + 1) : std::string();
  const long where = kModule * 1000000 + 1000;
  if (strcasecmp(word.c_str(), "pass") == 0) return 0;
  if (strcasecmp(word.c_str(), "fail") == 0) {
    TSL_PushStatus(where + 1, -1, 0, "test failure");
    TSESS_FreeMessage(msg);
    return -1;
  }
  if (strcasecmp(word.c_str(), "ok") == 0) {
    TSL_PushStatus(where + 2, 0, 0, "OK");
  } else if (strcasecmp(word.c_str(), "two") == 0) {
    TSL_PushStatus(where + 3, 0, 0, "first note");
    TSL_PushStatus(where + 4, 0, 0, "second note");
  } else if (strcasecmp(word.c_str(), "work") == 0) {
    a->due = std::atol(arg.c_str());
    a->done = 0;
    a->requester = h.sender;
    a->workId = h.cmdId;
    Answer(msg, 0, "OK");
    TSESS_FreeMessage(msg);
    TSL_SleepMS(1000);
    return 1;
  } else if (strcasecmp(word.c_str(), "deadline") == 0) {
    TAGENT_SetIdleDeadline(std::atol(arg.c_str()));
  } else if (strcasecmp(word.c_str(), "check") == 0) {
    TAGENT_USER user{};
    if (TAGENT_CheckSender(TAGENT_GetSession(), msg, std::atoi(arg.c_str()), a->sendMs, a->replyMs, &user) != 1) {
      TAGENT_RefuseRequest(TAGENT_GetSession(), msg);
    } else {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%x", user.mask);
      Answer(msg, 0, std::string("granted ") + user.name + " mask=" + hex);
    }
    TSESS_FreeMessage(msg);
    return 1;
  } else {
    return 0;
  }
  Answer(msg, 0, "OK");
  TSESS_FreeMessage(msg);
  return 1;
}

int Idle(void* agent) {
  auto* a = static_cast<TestAgent*>(agent);
  if (a->due <= 0) return 0;
  --a->due;
  Status(a->requester, a->workId, 0, "idle work " + std::to_string(++a->done));
  return 1;
}

const TAGENT_PROGRAM kProgram = {
    "FrameTest", "\nThe version of Frame Test Agent: %s%s\n", "02.00.08", ":99", kModule, Start, Handle, Idle,
    "Error doing test work", nullptr,
};

}  // namespace

int main(int argc, char** argv) { return TAGENT_Main(&kProgram, argc, argv); }
