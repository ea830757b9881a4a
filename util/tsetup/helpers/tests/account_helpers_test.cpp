// Accounts and groups made through the helpers on this host (the tests run as root; every
// account and group is the test's own and removed with it), checked with getent, id, su and
// hostname; the current process's groups and the SID makers.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "helpers_fixture.h"
#include "testkit/host_accounts.h"
#include "testkit/run_program.h"
#include "twin/twin.h"

namespace {

using namespace helpers_test;
using testkit::HostAccounts;

struct FreeC {
  void operator()(void* p) const { std::free(p); }
};

// Runs `su -c 'id -un' target` as the account `as` in a pseudo-terminal, answers its
// password prompt with password and gives what the terminal showed after it.
std::string SuAs(const std::string& as, const std::string& target, const std::string& password) {
  const passwd* pw = getpwnam(as.c_str());
  if (pw == nullptr) return "no account " + as;
  const uid_t uid = pw->pw_uid;
  const gid_t gid = pw->pw_gid;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return "forkpty failed";
  if (pid == 0) {
    if (initgroups(as.c_str(), gid) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(120);
    execl("/bin/su", "su", "-c", "id -un", target.c_str(), static_cast<char*>(nullptr));
    _exit(121);
  }
  std::string seen;
  bool answered = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[512];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // the terminal closed: su ended
    seen.append(buf, static_cast<size_t>(n));
    if (!answered && seen.find("assword:") != std::string::npos) {
      const std::string line = password + "\n";
      EXPECT_EQ(write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
      answered = true;
      seen.clear();
    }
  }
  close(master);
  kill(pid, SIGKILL);
  int st = 0;
  waitpid(pid, &st, 0);
  return answered ? seen : "no password prompt: " + seen;
}

std::string Getent(const std::string& db, const std::string& key) {
  return testkit::RunProgram({"getent", db, key}).out;
}

TEST(TsetupAccounts, CreateUserMakesAnAccountWhosePasswordSuAcceptsAndRefusesAnExistingOne) {
  HostAccounts accounts;
  const std::string caller = HostAccounts::UniqueName("vzkc");
  ASSERT_TRUE(accounts.AddUser(caller));
  const std::string user = HostAccounts::UniqueName("vzkn");
  const std::string password = "Pa55 w:rd-" + HostAccounts::UniqueName("x");
  // The account goes with the test.
  struct Remove {
    std::string u;
    ~Remove() { testkit::RunProgram({"userdel", "-f", u}); }
  } remove{user};

  TSL_ResetStatus(0);
  ASSERT_EQ(TWIN_createUserA(user.c_str(), password.c_str()), 0) << Texts(TakeStatus());
  EXPECT_EQ(Getent("passwd", user).rfind(user + ":", 0), 0u);
  const std::string su = SuAs(caller, user, password);
  EXPECT_NE(su.find(user), std::string::npos) << su;
  // Nothing was reported.
  EXPECT_TRUE(TakeStatus().empty());

  // Made again: the account exists.
  const std::wstring wuser(user.begin(), user.end());
  EXPECT_EQ(TWIN_createUserW(wuser.c_str(), L"other"), -1);
  std::vector<Status> s = TakeStatus();
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s[0].location, 26018500);
  EXPECT_EQ(s[0].rc, 2224);
  EXPECT_EQ(s[0].text, "Could not add user " + user + " to computer <local>, because user already exists.");
}

TEST(TsetupAccounts, ThePasswordReachesTheToolsOnTheirInputNeverInAnArgument) {
  const std::string user = HostAccounts::UniqueName("vzkt");
  const std::string password = "Tr4ced-" + HostAccounts::UniqueName("s");
  struct Remove {
    std::string u;
    ~Remove() { testkit::RunProgram({"userdel", "-f", u}); }
  } remove{user};
  testkit::TempDir dir("tsetup_trace");
  const std::string trace = dir.path() + "/trace";
  // Every program started, with its whole argument vector.
  const testkit::ProgramResult r = testkit::RunProgram(
      {"env", "VZK_TEST_PASSWORD=" + password, "ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-qq", "-s", "4096",
       "-e", "trace=execve", "-o", trace, std::string(VZK_TEST_BIN_DIR) + "/tsetup_create_user_child", user});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string calls = testkit::ReadWholeFile(trace);
  EXPECT_NE(calls.find("execve(\"/usr/sbin/useradd\""), std::string::npos) << calls;
  EXPECT_NE(calls.find("execve(\"/usr/sbin/chpasswd\""), std::string::npos) << calls;
  EXPECT_EQ(calls.find(password), std::string::npos) << calls;
  EXPECT_EQ(Getent("passwd", user).rfind(user + ":", 0), 0u);
  // The password was set: the shadow entry holds a hash, not a locked field.
  const std::string shadow = Getent("shadow", user);
  const size_t colon = shadow.find(':');
  ASSERT_NE(colon, std::string::npos);
  EXPECT_EQ(shadow.substr(colon + 1, 1), "$") << shadow;
}

TEST(TsetupAccounts, CreateUserRefusesBadArgumentsAndNeedsRoot) {
  struct Case {
    const char* user;
    const char* password;
    long location;
    std::string text;
  };
  const std::string fresh = HostAccounts::UniqueName("vzkr");
  const std::vector<Case> cases = {
      {nullptr, "pw", 26019050, "Invalid parameters;  username = <null>, password = <not shown>"},
      {"someone", nullptr, 26019050, "Invalid parameters;  username = someone, password = <not shown>"},
      {"bad\xff", "pw", 26019100, "Could not convert MBS to WCS;  username = bad\xff, password = <not shown>"},
      // A line break would make the password tool set a second account's password.
      {fresh.c_str(), "pw\nroot:x", 26018055, "Password is inappropriate."},
  };
  for (const Case& c : cases) {
    TSL_ResetStatus(0);
    EXPECT_EQ(TWIN_createUserA(c.user, c.password), -1) << c.text;
    const std::vector<Status> s = TakeStatus();
    ASSERT_FALSE(s.empty()) << c.text;
    EXPECT_EQ(s[0].location, c.location) << c.text;
    EXPECT_EQ(s[0].text, c.text);
  }
  EXPECT_EQ(TWIN_createUserW(nullptr, L"x"), -1);
  EXPECT_EQ(TakeStatus()[0].location, 26018050);
  EXPECT_TRUE(Getent("passwd", fresh).empty());

  // Without root the account cannot be made: the failing call's status, nothing made.
  HostAccounts accounts;
  const std::string plain = HostAccounts::UniqueName("vzkp");
  ASSERT_TRUE(accounts.AddUser(plain));
  const int rc = AsAccount(plain, [&] {
    TSL_ResetStatus(0);
    if (TWIN_createUserA(fresh.c_str(), "secret-pw") != -1) return 1;
    const std::vector<Status> s = TakeStatus();
    if (s.empty() || s[0].location != 26018550 || s[0].rc != 5) return 2;
    return s[0].text == "Could not add user " + fresh + " to computer <local>." ? 0 : 3;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(Getent("passwd", fresh).empty());
}

TEST(TsetupAccounts, AddUserToLocalGroupAsIdShowsItAndItsRefusals) {
  ASSERT_EQ(TWIN_init(), 0);
  HostAccounts accounts;
  const std::string user = HostAccounts::UniqueName("vzku");
  const std::string group = HostAccounts::UniqueName("vzkg");
  const std::string domainUser = "VZKDOM\\" + HostAccounts::UniqueName("vzkd");
  ASSERT_TRUE(accounts.AddUser(user));
  ASSERT_TRUE(accounts.AddGroup(group));
  ASSERT_TRUE(accounts.AddUser(domainUser));

  TSL_ResetStatus(0);
  ASSERT_EQ(TWIN_addUserToLocalGroupA(user.c_str(), group.c_str()), 0) << Texts(TakeStatus());
  const std::string ids = testkit::RunProgram({"id", "-Gn", user}).out;
  EXPECT_NE((" " + ids).find(" " + group), std::string::npos) << ids;

  struct Case {
    std::string user, group;
    long location, rc;
    std::string text;
  };
  const std::string missing = HostAccounts::UniqueName("vzkz");
  const std::vector<Case> cases = {
      {user, group, 26020800, 1378,
       "Could not add user " + user + " to local group " + group +
           " on computer <local>, because user is already a member of the local group."},
      {user, missing, 26020825, 2220,
       "Could not add user " + user + " to local group " + missing +
           " on computer <local>, because the local group does not exist."},
      {domainUser, group, 26020200, -1,
       "User " + domainUser + " is a domain user, so cannot add user to a local group."},
      {missing, group, 26020100, -1, "User " + missing + " does not exist, so cannot add him or her to a local group."},
  };
  for (const Case& c : cases) {
    TSL_ResetStatus(0);
    EXPECT_EQ(TWIN_addUserToLocalGroupA(c.user.c_str(), c.group.c_str()), -1) << c.text;
    const std::vector<Status> s = TakeStatus();
    ASSERT_FALSE(s.empty()) << c.text;
    EXPECT_EQ(s[0].location, c.location) << Texts(s);
    EXPECT_EQ(s[0].rc, c.rc) << Texts(s);
    EXPECT_EQ(s[0].text, c.text.substr(0, TSL_STATUS_TEXT_MAX));
  }
  // The domain user was refused before any group call: it is in no group of the test.
  EXPECT_EQ((" " + testkit::RunProgram({"id", "-Gn", domainUser}).out).find(" " + group), std::string::npos);
  EXPECT_EQ(TWIN_addUserToLocalGroupA(nullptr, "g"), -1);
  EXPECT_EQ(TakeStatus()[0].text, "Invalid parameters;  username = <null>, groupname = g");
  EXPECT_EQ(TWIN_addUserToLocalGroupW(L"u", nullptr), -1);
  EXPECT_EQ(TakeStatus()[0].location, 26020055);
}

TEST(TsetupAccounts, TheCurrentProcessGroupsDecideMembershipAndAdministrators) {
  // Root: an administrator, and a member of its own group.
  EXPECT_EQ(TWIN_isCurrentUserAdmin(), 1);
  EXPECT_EQ(TMAPI_isCurrentUserAdmin(), 1);
  EXPECT_EQ(TWIN_isCurrentUserMemberOfGroup(("S-1-22-2-" + std::to_string(getegid())).c_str()), 1);
  EXPECT_EQ(TWIN_isCurrentUserMemberOfGroup("S-1-22-2-99999"), 0);
  EXPECT_EQ(TWIN_isCurrentUserMemberOfGroup(nullptr), 0);
  EXPECT_EQ(TakeStatus()[0].location, 26010050);

  HostAccounts accounts;
  const std::string plain = HostAccounts::UniqueName("vzkp");
  const std::string admins = HostAccounts::UniqueName("vzka");
  const std::string admin = HostAccounts::UniqueName("vzkq");
  ASSERT_TRUE(accounts.AddUser(plain));
  ASSERT_TRUE(accounts.AddUser(admin));
  ASSERT_TRUE(accounts.AddGroup(admins));
  ASSERT_TRUE(accounts.AddToGroup(admin, admins));
  setenv("VZK_ADMIN_GROUPS", admins.c_str(), 1);
  const gid_t adminsGid = getgrnam(admins.c_str())->gr_gid;
  const std::string adminsSid = "S-1-22-2-" + std::to_string(adminsGid);
  // 1: an administrator, 2: a member of the group, in the child's answer.
  const auto answer = [&] {
    return (TWIN_isCurrentUserAdmin() == 1 ? 1 : 0) | (TWIN_isCurrentUserMemberOfGroup(adminsSid.c_str()) == 1 ? 2 : 0);
  };
  EXPECT_EQ(AsAccount(plain, answer), 0);
  EXPECT_EQ(AsAccount(admin, answer), 3);
  unsetenv("VZK_ADMIN_GROUPS");
}

TEST(TsetupAccounts, SidMakersComputerNameAndNameParts) {
  std::unique_ptr<char, FreeC> alias(TWIN_makeAliasSidFromRid(544));
  ASSERT_TRUE(alias);
  EXPECT_STREQ(alias.get(), "S-1-5-32-544");
  std::unique_ptr<char, FreeC> physical(TWIN_makePhysicalSidFromRidW(nullptr, 1000));
  ASSERT_TRUE(physical);
  EXPECT_STREQ(physical.get(), "S-1-22-1-1000");
  TSL_ResetStatus(0);
  EXPECT_EQ(TWIN_makePhysicalSidFromRidW(L"\\\\no-such-computer-vzk", 5), nullptr);
  EXPECT_EQ(TakeStatus()[0].text, "Unable to get user modal information from computer \\\\no-such-computer-vzk.");

  std::string host = testkit::RunProgram({"hostname"}).out;
  while (!host.empty() && (host.back() == '\n' || host.back() == ' ')) host.pop_back();
  std::unique_ptr<char, FreeC> name(TWIN_getLocalComputerNameA());
  ASSERT_TRUE(name);
  EXPECT_EQ(name.get(), host);
  std::unique_ptr<wchar_t, FreeC> wide(TWIN_getLocalComputerNameW());
  ASSERT_TRUE(wide);
  EXPECT_EQ(std::wstring(wide.get()), std::wstring(host.begin(), host.end()));

  struct Part {
    const char* user;
    const char* computer;
  };
  for (const Part& p : std::vector<Part>{{"alice", ""}, {"\\\\HOSTB\\alice", "\\\\HOSTB"}, {"HOSTB\\alice", "\\\\HOSTB"}}) {
    std::unique_ptr<char, FreeC> c(TWIN_getComputerPortionOfUserNameA(p.user));
    ASSERT_TRUE(c) << p.user;
    EXPECT_STREQ(c.get(), p.computer) << p.user;
  }
  EXPECT_EQ(TWIN_getComputerPortionOfUserNameA(nullptr), nullptr);
  EXPECT_EQ(TakeStatus()[0].location, 26029050);
  EXPECT_EQ(TWIN_isDomainA(nullptr), 0);
  EXPECT_EQ(TakeStatus()[0].location, 26023050);
}

}  // namespace
