// The user resolve (600) against the real server: the answer (601) names the QOR and the
// session and carries the capability mask of the session's user record, 0 for an agent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "server_session_fixture.h"
#include "tsl/bytes.h"

namespace {

uint32_t MaskOf(const std::string& data) { return uint32_t(tsl::Load32(data.data(), 64)); }

TEST(UserResolve, AnswerCarriesTheMaskOfTheSessionsUserRecord) {
  QorServer server;
  server.Start();
  Client ops, admin;
  ASSERT_EQ(ops.Login(server, "ops1", "ops-secret"), 0);
  ASSERT_EQ(admin.Login(server, "ADMIN", kAdminPassword), 0);
  // An agent session of a name that is also a user's (with the user capability).
  RawClient agent(server);
  ASSERT_GT(agent.Login("alerter", "al-secret", TMSG_TYPE_AGENTLOGIN), 0);
  TIPC_MSG* login = agent.Next();
  ASSERT_NE(login, nullptr);
  TMSG_TRIPLE agentOwn{};
  TMSG_GetDestination(TMSG_GetHeader(login), 0, &agentOwn);
  EXPECT_EQ(StatusOf(login).rc, 0);
  TMSG_FreeMessage(login);

  const struct {
    TMSG_TRIPLE who;
    const char* name;
    uint32_t mask;
  } cases[] = {
      {ops.own(), "ops1", 1u << TSEC_CAP_USER},
      {admin.own(), "admin", 0x7},
      {agentOwn, "alerter", 0},
  };
  const TMSG_TRIPLE qor{{kQorId, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(agent.Send(TMSG_TYPE_USERRESOLVE, {}, qor, c.who.w, 12, {31, 7}), 0);
    TIPC_MSG* m = agent.Next();
    ASSERT_NE(m, nullptr);
    const TMSG_HEADER h = HeaderOf(m);
    EXPECT_EQ(h.type, TMSG_TYPE_USERRESOLVE_RTN);
    EXPECT_EQ(h.cmdId.sequence, 7);
    EXPECT_EQ(h.sender.w[0], kQorId);
    EXPECT_EQ(h.sender.w[1], 0);
    const std::string d = DataOf(m);
    ASSERT_EQ(d.size(), 68u);
    EXPECT_STREQ(d.c_str(), "QORT");
    EXPECT_STREQ(d.c_str() + 32, c.name);
    EXPECT_EQ(MaskOf(d), c.mask);
    TMSG_FreeMessage(m);
  }
  // A session that is not there: a status, as before.
  const TMSG_TRIPLE gone{{kQorId, 99999, 0}};
  ASSERT_GT(agent.Send(TMSG_TYPE_USERRESOLVE, {}, qor, gone.w, 12, {31, 8}), 0);
  TIPC_MSG* m = agent.Next();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(HeaderOf(m).type, TMSG_TYPE_STATUS);
  const TSL_STATUS st = StatusOf(m);
  EXPECT_EQ(st.rc, -1);
  EXPECT_STREQ(st.text, "Session (99999) not found; ");
  TMSG_FreeMessage(m);
}

}  // namespace
