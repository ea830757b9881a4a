// The sender checks: users made through the command language of the real server and checked
// by an agent on the frame, a sender on a second server whose own server answers, and the
// answers a server could give (no mask, a status, a forged one, none at all).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "testkit/install_tree.h"
#include "testkit/scripted_qor.h"

namespace {

using testkit::InstallTree;
using testkit::QorServer;
using testkit::Reply;
using testkit::Session;

std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%x", v);
  return b;
}

const char* const kCapability[] = {"admin", "config", "user"};

TEST(SenderCheck, CapabilitiesOfUsersMadeThroughTheCommandLanguage) {
  InstallTree tree;
  tree.DefineAgent("FTA", testkit::TestProgram("frame_test_agent"), 1, "TEST");
  QorServer server(tree);
  ASSERT_TRUE(server.Start()) << tree.Log("QOR");
  Session admin;
  ASSERT_TRUE(admin.Login(server, "ADMIN", testkit::kAdminPassword));
  const struct {
    const char* user;
    const char* caps;
    uint32_t mask;
  } users[] = {{"ADMIN", nullptr, 0x7}, {"cfg1", "config", 0x2}, {"usr1", "user", 0x4}, {"none1", "", 0x0}};
  for (const auto& u : users) {
    if (u.caps != nullptr) {
      ASSERT_TRUE(testkit::CreateUser(admin, u.user, "pw-1", u.caps)) << u.user;
    }
  }
  TMSG_TRIPLE agent{};
  ASSERT_TRUE(testkit::Eventually([&] {
    agent = admin.Resolve("QORT.FTA", 2000);
    return agent.w[1] != 0;
  })) << tree.Log("QOR");

  for (const auto& u : users) {
    Session s;
    ASSERT_TRUE(s.Login(server, u.user, u.caps != nullptr ? "pw-1" : testkit::kAdminPassword)) << u.user;
    std::string lower = u.user;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int bit = 0; bit <= 2; ++bit) {
      SCOPED_TRACE(std::string(u.user) + " " + kCapability[bit]);
      const Reply r = s.Command("check " + std::to_string(bit), &agent);
      const bool granted = (u.mask & 1u) != 0 || (u.mask & (1u << bit)) != 0;
      ASSERT_EQ(r.type, TMSG_TYPE_STATUS);
      if (granted) {
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.text, "granted QORT." + lower + " mask=" + Hex(u.mask));
      } else {
        EXPECT_EQ(r.rc, -1);
        EXPECT_EQ(r.text, "Command refused: user QORT." + lower + " lacks the " + kCapability[bit] + " capability");
      }
    }
  }
  // The refusals are in the agent's log, with their reason (written after the answer went out).
  EXPECT_TRUE(testkit::Eventually([&] {
    return tree.Log("FTA").find("Loc=77005060,Rc=-1,No=0,Command refused: user QORT.none1 lacks the user capability") !=
           std::string::npos;
  })) << tree.Log("FTA");
}

TEST(SenderCheck, SenderOnAnotherServerIsAnsweredByItsOwnServer) {
  // The agent runs under QORB; the sender is a user of QORA, who holds config there and
  // nothing on QORB.
  InstallTree treeA("QORA", 1), treeB("QORB", 2);
  for (InstallTree* t : {&treeA, &treeB}) t->String("QOR_INFO", "Qor2QorSecret", "SiteSecret7");
  treeB.DefineAgent("FTA", testkit::TestProgram("frame_test_agent"), 1, "TEST");
  QorServer a(treeA), b(treeB);
  ASSERT_TRUE(b.Start()) << treeB.Log("QOR");
  treeA.Long("QORS/QORB", "AutoLogin", 1);
  treeA.Long("QORS/QORB", "QorID", 2);
  treeA.String("QORS/QORB", "ConnectString", b.connect());
  ASSERT_TRUE(a.Start()) << treeA.Log("QOR");
  {
    Session adminA, adminB;
    ASSERT_TRUE(adminA.Login(a, "ADMIN", testkit::kAdminPassword));
    ASSERT_TRUE(adminB.Login(b, "ADMIN", testkit::kAdminPassword));
    ASSERT_TRUE(testkit::CreateUser(adminA, "cfga", "pw-a", "config"));
    ASSERT_TRUE(testkit::CreateUser(adminB, "cfga", "pw-a", ""));
  }
  Session user;
  ASSERT_TRUE(user.Login(a, "cfga", "pw-a"));
  TMSG_TRIPLE agent{};
  ASSERT_TRUE(testkit::Eventually([&] {
    agent = user.Resolve("QORB.FTA", 5000);
    return agent.w[0] == 2 && agent.w[1] != 0;
  })) << treeA.Log("QOR") << treeB.Log("QOR");
  const Reply granted = user.Command("check 1", &agent);
  EXPECT_EQ(granted.rc, 0) << granted.text << treeB.Log("FTA");
  EXPECT_EQ(granted.text, "granted QORA.cfga mask=0x2");
  const Reply refused = user.Command("check 0", &agent);
  EXPECT_EQ(refused.rc, -1);
  EXPECT_EQ(refused.text, "Command refused: user QORA.cfga lacks the admin capability");
}

// The 601 of a user record with the mask at byte 64.
std::string Answer601(const std::string& qor, const std::string& user, const uint32_t* mask) {
  std::string d(64, '\0');
  std::memcpy(d.data(), qor.data(), qor.size());
  std::memcpy(d.data() + 32, user.data(), user.size());
  if (mask != nullptr) d.append(reinterpret_cast<const char*>(mask), 4);
  return d;
}

TEST(SenderCheck, WhatTheSendersServerAnswersDecides) {
  InstallTree tree;
  const std::string pgm = tree.Install(testkit::TestProgram("frame_test_agent"));
  tree.Long("Agents/FTA", "ReplyTimeoutMS", 1500);
  testkit::ScriptedQor qor;
  auto p = tree.Start({pgm, "/CFG", "../cfg/vzkscom.cfg", "/NAME", "FTA", "/IPC", qor.connect(), "/PASSWORD", "pw"});
  ASSERT_TRUE(qor.AcceptLogin()) << tree.Log("FTA");
  const TMSG_TRIPLE sender{{7, 41, 0}};
  const uint32_t config = 0x2;
  const std::string statusText = "Session (41) not found; ";
  std::string status(TMSG_STATUS_BYTES, '\0');
  const int32_t minusOne = -1;
  std::memcpy(status.data() + 4, &minusOne, 4);
  std::memcpy(status.data() + 12, statusText.data(), statusText.size());
  const struct {
    const char* what;
    std::vector<std::pair<TMSG_TRIPLE, std::pair<long, std::string>>> answers;  // from, type, data
    long rc;
    std::string text;
  } cases[] = {
      {"mask from the server", {{qor.self(), {TMSG_TYPE_USERRESOLVE_RTN, Answer601("QORT", "ops", &config)}}}, 0,
       "granted QORT.ops mask=0x2"},
      {"an answer without the mask", {{qor.self(), {TMSG_TYPE_USERRESOLVE_RTN, Answer601("QORT", "ops", nullptr)}}}, -1,
       "Command refused: user QORT.ops lacks the config capability"},
      {"a status answer", {{qor.self(), {TMSG_TYPE_STATUS, status}}}, -1,
       "Command refused: the user of 7.41.0 could not be found"},
      // A session that guessed the command id is not listened to.
      {"a forged answer first",
       {{TMSG_TRIPLE{{7, 12, 0}}, {TMSG_TYPE_USERRESOLVE_RTN, Answer601("QORT", "boss", &config)}},
        {qor.self(), {TMSG_TYPE_USERRESOLVE_RTN, Answer601("QORT", "ops", nullptr)}}},
       -1, "Command refused: user QORT.ops lacks the config capability"},
      {"no answer", {}, -1, "Command refused: the user of 7.41.0 could not be found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TMSG_CMDID check = qor.SendCommand("check 1", sender);
    const Reply ask = qor.Next();
    ASSERT_EQ(ask.type, TMSG_TYPE_USERRESOLVE);
    EXPECT_EQ(ask.data, std::string(reinterpret_cast<const char*>(sender.w), 12));
    // A ping meanwhile stays queued for the loop: it is answered after the check.
    const TMSG_CMDID ping = qor.Send(TMSG_TYPE_PING, sender);
    for (const auto& [from, answer] : c.answers) qor.Send(answer.first, from, answer.second, ask.cmdId);
    const Reply r = qor.Next();
    EXPECT_TRUE(testkit::SameId(r.cmdId, check));
    EXPECT_EQ(r.rc, c.rc);
    EXPECT_EQ(r.text, c.text);
    const Reply pong = qor.Next();
    EXPECT_EQ(pong.type, TMSG_TYPE_PING_RTN);
    EXPECT_TRUE(testkit::SameId(pong.cmdId, ping));
  }
  EXPECT_NE(tree.Log("FTA").find("No answer from QOR 7 to the user resolve of 7.41.0 within 1500 ms"), std::string::npos)
      << tree.Log("FTA");
  qor.Send(TMSG_TYPE_SHUTDOWN, qor.self());
  EXPECT_EQ(InstallTree::Finish(p), 0);
}

}  // namespace
