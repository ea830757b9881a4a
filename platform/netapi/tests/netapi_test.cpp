// Accounts made with useradd, groupadd and gpasswd, compared with what getent and id say.
#include "vzk/netapi/netapi.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/host_accounts.h"

namespace {

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The fields of `getent passwd NAME`.
std::vector<std::string> Passwd(const std::string& name) {
  const auto r = testkit::RunProgram({"getent", "passwd", name});
  std::vector<std::string> f;
  std::string line = r.out.substr(0, r.out.find('\n'));
  for (size_t at = 0;;) {
    const size_t c = line.find(':', at);
    f.push_back(line.substr(at, c == std::string::npos ? std::string::npos : c - at));
    if (c == std::string::npos) break;
    at = c + 1;
  }
  return f;
}

class NetApi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(geteuid(), 0u) << "the account tests add accounts and need root";
    user_ = testkit::HostAccounts::UniqueName("vzn");
    group_ = testkit::HostAccounts::UniqueName("vzg");
    domain_ = testkit::HostAccounts::UniqueName("VZD");
    realm_ = testkit::HostAccounts::UniqueName("vzr");
    ASSERT_TRUE(accounts_.AddGroup(group_));
    ASSERT_TRUE(accounts_.AddUser(user_));
    ASSERT_TRUE(accounts_.AddToGroup(user_, group_));
    // Accounts of two domains in the two forms that hosts joined to a domain use.
    ASSERT_TRUE(accounts_.AddUser(domain_ + "\\dbob"));
    ASSERT_TRUE(accounts_.AddUser("dcarl@" + realm_));
  }
  testkit::HostAccounts accounts_;
  std::string user_, group_, domain_, realm_;
};

TEST_F(NetApi, LocalAccountsAreWhatTheNameServiceSays) {
  VZKNET_USER_INFO info;
  ASSERT_EQ(VZKNET_UserGetInfo(nullptr, user_.c_str(), &info), VZKNET_OK);
  const auto pw = Passwd(user_);
  ASSERT_EQ(pw.size(), 7u);
  EXPECT_EQ(info.name, pw[0]);
  EXPECT_EQ(std::to_string(info.uid), pw[2]);
  EXPECT_EQ(std::to_string(info.gid), pw[3]);
  EXPECT_EQ(info.homeDir, pw[5]);
  EXPECT_EQ(info.shell, pw[6]);

  // The same account through every name of this host.
  for (const std::string& server : {std::string(""), VZKNET_HostName(), "\\\\" + VZKNET_HostName(), std::string("localhost")}) {
    VZKNET_USER_INFO again;
    EXPECT_EQ(VZKNET_UserGetInfo(server.c_str(), user_.c_str(), &again), VZKNET_OK) << server;
    EXPECT_EQ(again.uid, info.uid);
  }
  VZKNET_USER_INFO byId;
  ASSERT_EQ(VZKNET_UserGetInfoById(info.uid, &byId), VZKNET_OK);
  EXPECT_EQ(byId.name, user_);

  std::vector<std::string> groups;
  ASSERT_EQ(VZKNET_UserGetLocalGroups(nullptr, user_.c_str(), &groups), VZKNET_OK);
  const auto idGroups = Words(testkit::RunProgram({"id", "-Gn", user_}).out);
  EXPECT_EQ(std::set<std::string>(groups.begin(), groups.end()), std::set<std::string>(idGroups.begin(), idGroups.end()));
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(groups.front(), idGroups.front());  // the primary group first
  EXPECT_NE(std::find(groups.begin(), groups.end(), group_), groups.end());

  VZKNET_GROUP_INFO g, byGid;
  ASSERT_EQ(VZKNET_GroupGetInfo(nullptr, group_.c_str(), &g), VZKNET_OK);
  ASSERT_EQ(VZKNET_GroupGetInfoById(g.gid, &byGid), VZKNET_OK);
  EXPECT_EQ(byGid.name, group_);
}

TEST_F(NetApi, MissingAccountsAndOtherComputersAreToldApart) {
  const std::string nobody = testkit::HostAccounts::UniqueName("vzx");
  struct Case {
    const char* server;
    std::string user;
    long rc;
  } cases[] = {
      {nullptr, nobody, VZKNET_USER_NOT_FOUND},
      {"", "", VZKNET_INVALID_PARAMETER},
      {"\\\\another-computer-27", user_, VZKNET_BAD_NETPATH},
      {"another-computer-27", user_, VZKNET_BAD_NETPATH},
  };
  for (const auto& c : cases) {
    VZKNET_USER_INFO info;
    EXPECT_EQ(VZKNET_UserGetInfo(c.server, c.user.c_str(), &info), c.rc) << (c.server ? c.server : "(null)") << " " << c.user;
    std::vector<std::string> groups;
    EXPECT_EQ(VZKNET_UserGetLocalGroups(c.server, c.user.c_str(), &groups), c.rc);
  }
  VZKNET_GROUP_INFO g;
  EXPECT_EQ(VZKNET_GroupGetInfo(nullptr, nobody.c_str(), &g), VZKNET_GROUP_NOT_FOUND);
}

TEST_F(NetApi, DomainsAreThoseWhoseAccountsTheNameServiceKnows) {
  for (const std::string& d : {domain_, realm_, realm_ + "X"}) {
    const bool known = d != realm_ + "X";
    EXPECT_EQ(VZKNET_IsDomain(d.c_str()), known ? 1 : 0) << d;
    std::string dc;
    EXPECT_EQ(VZKNET_GetDCName(nullptr, d.c_str(), &dc), known ? VZKNET_OK : VZKNET_NO_SUCH_DOMAIN) << d;
    EXPECT_EQ(VZKNET_GetAnyDCName(nullptr, d.c_str(), &dc), known ? VZKNET_OK : VZKNET_NO_SUCH_DOMAIN) << d;
    if (known) {
      EXPECT_EQ(dc, "\\\\" + d);
    }
  }
  // Either form is found through the domain, whatever case the caller writes it in.
  const auto bob = Passwd(domain_ + "\\dbob");
  const auto carl = Passwd("dcarl@" + realm_);
  struct Case {
    std::string server, user, uid;
  } cases[] = {
      {"\\\\" + domain_, "dbob", bob[2]},
      {"\\\\" + realm_, "dcarl", carl[2]},
      {"\\\\" + std::string(realm_).replace(0, 3, "VZR"), "dcarl", carl[2]},
  };
  for (const auto& c : cases) {
    VZKNET_USER_INFO info;
    ASSERT_EQ(VZKNET_UserGetInfo(c.server.c_str(), c.user.c_str(), &info), VZKNET_OK) << c.server;
    EXPECT_EQ(std::to_string(info.uid), c.uid);
    std::vector<std::string> groups;
    ASSERT_EQ(VZKNET_UserGetGroups(c.server.c_str(), c.user.c_str(), &groups), VZKNET_OK);
    const auto idGroups = Words(testkit::RunProgram({"id", "-Gn", info.name}).out);
    EXPECT_EQ(std::set<std::string>(groups.begin(), groups.end()), std::set<std::string>(idGroups.begin(), idGroups.end()));
  }
  // A domain holds only its own accounts.
  VZKNET_USER_INFO info;
  EXPECT_EQ(VZKNET_UserGetInfo(("\\\\" + domain_).c_str(), user_.c_str(), &info), VZKNET_USER_NOT_FOUND);
  EXPECT_EQ(VZKNET_UserGetInfo(("\\\\" + domain_).c_str(), "dcarl", &info), VZKNET_USER_NOT_FOUND);
}

TEST_F(NetApi, HostNamesListingsAndTheAccountDomain) {
  const auto host = testkit::RunProgram({"hostname"}).out;
  EXPECT_EQ(VZKNET_HostName(), host.substr(0, host.find_first_of(".\n")));
  EXPECT_EQ(VZKNET_IsThisHost(VZKNET_HostName().c_str()), 1);
  EXPECT_EQ(VZKNET_IsThisHost("\\\\another-computer-27"), 0);

  std::string me, domain;
  ASSERT_EQ(VZKNET_WkstaUserGetInfo(&me, &domain), VZKNET_OK);
  EXPECT_EQ(me, "root");
  EXPECT_FALSE(domain.empty());

  std::string name, sid;
  ASSERT_EQ(VZKNET_UserModalsGet(nullptr, &name, &sid), VZKNET_OK);
  EXPECT_EQ(name, VZKNET_HostName());
  EXPECT_EQ(sid, "S-1-22-1");
  EXPECT_EQ(VZKNET_UserModalsGet("\\\\another-computer-27", &name, &sid), VZKNET_BAD_NETPATH);

  // Users page by page (other tests of the machine add and remove accounts meanwhile, so
  // only what stays is compared).
  std::vector<VZKNET_DISPLAY_ENTRY> page;
  ASSERT_EQ(VZKNET_QueryDisplayInformation(nullptr, 1, 0, 3, &page), VZKNET_MORE_DATA);
  EXPECT_EQ(page.size(), 3u);
  EXPECT_EQ(page[0].name, Passwd("root")[0]);
  EXPECT_EQ(page[0].id, 0);
  ASSERT_EQ(VZKNET_QueryDisplayInformation(nullptr, 1, 0, 100000, &page), VZKNET_OK);
  const auto me2 = std::find_if(page.begin(), page.end(), [&](const auto& e) { return e.name == user_; });
  ASSERT_NE(me2, page.end());
  EXPECT_EQ(std::to_string(me2->id), Passwd(user_)[2]);
  std::vector<VZKNET_DISPLAY_ENTRY> groups;
  ASSERT_EQ(VZKNET_QueryDisplayInformation(nullptr, 3, 0, 100000, &groups), VZKNET_OK);
  EXPECT_NE(std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.name == group_; }), groups.end());
  EXPECT_EQ(VZKNET_QueryDisplayInformation(nullptr, 2, 0, 10, &groups), VZKNET_INVALID_PARAMETER);

  void* buf = nullptr;
  ASSERT_EQ(VZKNET_ApiBufferAllocate(64, &buf), VZKNET_OK);
  EXPECT_EQ(VZKNET_ApiBufferFree(buf), VZKNET_OK);
}

}  // namespace
