// The security store on real keyed files, also shared with a second process.
#include "qorfiles/security.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tsl/scrambler.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Listing {
  int rc = -9;
  long count = -1;
  std::string text;
};

Listing List(TSEC_CONTEXT* c, long index) {
  Listing l;
  char* text = nullptr;
  l.rc = TSEC_List(c, index, &l.count, &text);
  if (text != nullptr) l.text = text;
  std::free(text);
  return l;
}

TSEC_USER User(const char* name, const char* password, const char* group, uint32_t mask) {
  TSEC_USER u{};
  std::snprintf(u.name, sizeof u.name, "%s", name);
  TSEC_ScramblePassword(password, u.password);
  std::snprintf(u.group, sizeof u.group, "%s", group);
  u.mask = mask;
  return u;
}

TSEC_CAP Cap(const char* name, int32_t bit) {
  TSEC_CAP c{};
  std::snprintf(c.name, sizeof c.name, "%s", name);
  c.bit = bit;
  return c;
}

// The helper program's output, or "spawn failed".
std::string RunTool(const std::vector<std::string>& args) {
  const std::string tool = std::string(VZK_TEST_BIN_DIR) + "/tqor_sec_tool";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return "spawn failed";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  if (rc != 0) return "spawn failed";
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "[exit " + std::to_string(status) + "]";
  return out;
}

class SecurityStore : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tsec_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = (dir_ / "QorSec").string();
    ctx_ = TSEC_Begin(path_.c_str());
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    if (ctx_ != nullptr) {
      EXPECT_EQ(TSEC_End(ctx_), 0);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Reopen() {
    ASSERT_EQ(TSEC_End(ctx_), 0);
    ctx_ = TSEC_Begin(path_.c_str());
    ASSERT_NE(ctx_, nullptr);
  }

  fs::path dir_;
  std::string path_;
  TSEC_CONTEXT* ctx_ = nullptr;
};

TEST_F(SecurityStore, NewStoreHoldsTheReservedCapabilitiesAndIsPrivate) {
  const Listing byName = List(ctx_, 3);
  EXPECT_EQ(byName.rc, 0);
  EXPECT_EQ(byName.count, 3);
  EXPECT_EQ(byName.text, "<admin>    <0>\n<config>    <1>\n<user>    <2>\n");
  const Listing byBit = List(ctx_, 4);
  EXPECT_EQ(byBit.text, "<admin>    <0>\n<config>    <1>\n<user>    <2>\n");

  struct stat st{};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  struct Case {
    long index;
    int rc;
    const char* text;
  };
  const Case empty[] = {{1, 1, "None found\n"}, {2, 1, "None found\n"}, {5, 1, "None found\n"},
                        {6, 1, "None found\n"}, {0, -1, "Unrecognized index\n"}, {7, -1, "Unrecognized index\n"}};
  for (const Case& c : empty) {
    SCOPED_TRACE(c.index);
    const Listing l = List(ctx_, c.index);
    EXPECT_EQ(l.rc, c.rc);
    EXPECT_EQ(l.text, c.text);
    EXPECT_EQ(l.count, 0);
  }
}

TEST_F(SecurityStore, ReopeningAddsNothingAndKeepsEverything) {
  TSEC_USER u = User("ops", "pw", "user", 0x4);
  ASSERT_EQ(TSEC_Add(ctx_, TSEC_KIND_USER, &u), 0);
  TSEC_CAP c = Cap("backup", 7);
  ASSERT_EQ(TSEC_Add(ctx_, TSEC_KIND_CAP, &c), 0);
  Reopen();
  EXPECT_EQ(List(ctx_, 3).text, "<admin>    <0>\n<backup>    <7>\n<config>    <1>\n<user>    <2>\n");
  EXPECT_EQ(List(ctx_, 1).text, "<ops>    <user>    <0x4>\n");
}

TEST_F(SecurityStore, UsersAreAddedFoundChangedAndDeleted) {
  TSEC_USER admin = User("admin", "s3cret", "admins", 0x1);
  ASSERT_EQ(TSEC_Add(ctx_, TSEC_KIND_USER, &admin), 0);
  TSEC_USER again = User("admin", "other", "x", 0);
  EXPECT_EQ(TSEC_Add(ctx_, TSEC_KIND_USER, &again), 1);

  // The lookup lowers the caller's name in place and fills the rest.
  TSEC_USER got{};
  std::strcpy(got.name, "Admin");
  ASSERT_EQ(TSEC_Get(ctx_, TSEC_KIND_USER, &got), 0);
  EXPECT_STREQ(got.name, "admin");
  EXPECT_STREQ(got.group, "admins");
  EXPECT_EQ(got.mask, 0x1u);
  EXPECT_EQ(std::memcmp(got.password, admin.password, sizeof got.password), 0);
  EXPECT_STRNE(got.password, "s3cret");
  // Unscrambling (the same keys in turn) gives the password back.
  char plain[TSEC_NAME_SIZE] = {};
  std::memcpy(plain, got.password, sizeof plain);
  TSL_CryptString(plain, static_cast<long>(strnlen(plain, sizeof plain)), 1);
  TSL_CryptString(plain, static_cast<long>(strnlen(plain, sizeof plain)), 0);
  EXPECT_STREQ(plain, "s3cret");

  // A user that does not exist is not changed into existence.
  TSEC_USER ghost = User("ghost", "pw", "g", 0xff);
  EXPECT_EQ(TSEC_Update(ctx_, TSEC_KIND_USER, &ghost), 1);
  EXPECT_EQ(List(ctx_, 1).text, "<admin>    <admins>    <0x1>\n");

  // A change that keeps the password passes the stored one back.
  got.mask = 0x80000005u;
  std::strcpy(got.group, "ops");
  ASSERT_EQ(TSEC_Update(ctx_, TSEC_KIND_USER, &got), 0);
  TSEC_USER after{};
  std::strcpy(after.name, "admin");
  ASSERT_EQ(TSEC_Get(ctx_, TSEC_KIND_USER, &after), 0);
  EXPECT_STREQ(after.group, "ops");
  EXPECT_EQ(after.mask, 0x80000005u);
  EXPECT_EQ(std::memcmp(after.password, admin.password, sizeof after.password), 0);
  EXPECT_EQ(List(ctx_, 1).text, "<admin>    <ops>    <0x80000005>\n");

  // Names are stored lower case whatever the caller gave.
  TSEC_USER mixed = User("MiXed", "pw", "user", 4);
  ASSERT_EQ(TSEC_Add(ctx_, TSEC_KIND_USER, &mixed), 0);
  EXPECT_STREQ(mixed.name, "MiXed");  // the caller's record stays as given
  EXPECT_EQ(List(ctx_, 1).count, 2);
  EXPECT_EQ(TSEC_Delete(ctx_, TSEC_KIND_USER, "MIXED"), 0);

  EXPECT_EQ(TSEC_Delete(ctx_, TSEC_KIND_USER, "admin"), 0);
  EXPECT_EQ(TSEC_Delete(ctx_, TSEC_KIND_USER, "admin"), 1);
  EXPECT_EQ(TSEC_Get(ctx_, TSEC_KIND_USER, &after), 1);
  EXPECT_EQ(List(ctx_, 1).rc, 1);
}

TEST_F(SecurityStore, PasswordsAreNeverStoredInClear) {
  TSEC_USER u = User("carol", "Plaintext42", "user", 4);
  ASSERT_EQ(TSEC_Add(ctx_, TSEC_KIND_USER, &u), 0);
  Reopen();  // everything on disk
  std::ifstream in(path_, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("carol"), std::string::npos);  // the file is the store
  EXPECT_EQ(bytes.find("Plaintext42"), std::string::npos);
}

TEST_F(SecurityStore, GroupsAndCapabilities) {
  TSEC_GROUP g{};
  std::strcpy(g.name, "ops");
  g.mask = 0x6;
  ASSERT_EQ(TSEC_Add(ctx_, TSEC_KIND_GROUP, &g), 0);
  EXPECT_EQ(TSEC_Add(ctx_, TSEC_KIND_GROUP, &g), 1);
  g.mask = 0x7;
  ASSERT_EQ(TSEC_Update(ctx_, TSEC_KIND_GROUP, &g), 0);
  TSEC_GROUP got{};
  std::strcpy(got.name, "ops");
  ASSERT_EQ(TSEC_Get(ctx_, TSEC_KIND_GROUP, &got), 0);
  EXPECT_EQ(got.mask, 0x7u);
  EXPECT_EQ(List(ctx_, 2).text, "<ops>    <0x7>\n");

  // Bits may repeat; names may not.
  TSEC_CAP dup = Cap("superuser", 0);
  EXPECT_EQ(TSEC_Add(ctx_, TSEC_KIND_CAP, &dup), 0);
  TSEC_CAP taken = Cap("admin", 9);
  EXPECT_EQ(TSEC_Add(ctx_, TSEC_KIND_CAP, &taken), 1);
  TSEC_CAP ten = Cap("ten", 10);
  TSEC_CAP three = Cap("three", 3);
  ASSERT_EQ(TSEC_Add(ctx_, TSEC_KIND_CAP, &ten), 0);
  ASSERT_EQ(TSEC_Add(ctx_, TSEC_KIND_CAP, &three), 0);
  // By bit text: "10" sorts before "3".
  EXPECT_EQ(List(ctx_, 4).text,
            "<admin>    <0>\n<superuser>    <0>\n<config>    <1>\n<ten>    <10>\n<user>    <2>\n<three>    <3>\n");

  TSEC_CAP byName{};
  std::strcpy(byName.name, "ten");
  ASSERT_EQ(TSEC_Get(ctx_, TSEC_KIND_CAP, &byName), 0);
  EXPECT_EQ(byName.bit, 10);
  TSEC_CAP byBit{};
  byBit.bit = 3;
  ASSERT_EQ(TSEC_Get(ctx_, TSEC_KIND_CAPBIT, &byBit), 0);
  EXPECT_STREQ(byBit.name, "three");

  // Moving a capability to another bit moves its bit key with it.
  TSEC_CAP moved = Cap("ten", 12);
  ASSERT_EQ(TSEC_Update(ctx_, TSEC_KIND_CAP, &moved), 0);
  TSEC_CAP old{};
  old.bit = 10;
  EXPECT_EQ(TSEC_Get(ctx_, TSEC_KIND_CAPBIT, &old), 1);
  TSEC_CAP now{};
  now.bit = 12;
  ASSERT_EQ(TSEC_Get(ctx_, TSEC_KIND_CAPBIT, &now), 0);
  EXPECT_STREQ(now.name, "ten");

  EXPECT_EQ(TSEC_Delete(ctx_, TSEC_KIND_CAP, "three"), 0);
  EXPECT_EQ(TSEC_Delete(ctx_, TSEC_KIND_CAP, "three"), 1);
  EXPECT_EQ(TSEC_Delete(ctx_, TSEC_KIND_GROUP, "ops"), 0);
  EXPECT_EQ(List(ctx_, 3).count, 5);
}

TEST_F(SecurityStore, PairsAndTriplesUseTheirKeyTexts) {
  TSEC_PAIR p{};
  std::strcpy(p.first, "a");
  std::strcpy(p.second, "b");
  p.value = 5;
  ASSERT_EQ(TSEC_Add(ctx_, TSEC_KIND_PAIR, &p), 0);
  EXPECT_EQ(TSEC_Add(ctx_, TSEC_KIND_PAIR, &p), 1);
  EXPECT_EQ(List(ctx_, 5).text, "<a~b>    <0x5>\n");
  TSEC_PAIR q{};
  std::strcpy(q.first, "a");
  std::strcpy(q.second, "b");
  ASSERT_EQ(TSEC_Get(ctx_, TSEC_KIND_PAIR, &q), 0);
  EXPECT_EQ(q.value, 5);
  q.value = 6;
  ASSERT_EQ(TSEC_Update(ctx_, TSEC_KIND_PAIR, &q), 0);
  EXPECT_EQ(List(ctx_, 5).text, "<a~b>    <0x6>\n");

  TSEC_TRIPLE t{};
  std::strcpy(t.text, "qor1.nuv");
  std::strcpy(t.name, "ops");
  t.number = 1;
  t.value1 = 1;
  t.value2 = 0x10;
  ASSERT_EQ(TSEC_Add(ctx_, TSEC_KIND_TRIPLE, &t), 0);
  EXPECT_EQ(List(ctx_, 6).text, "<1~ops~qor1.nuv>    <0x1>    <0x10>\n");
  TSEC_TRIPLE look{};
  std::strcpy(look.text, "qor1.nuv");
  std::strcpy(look.name, "ops");
  look.number = 0;  // another number, another key
  EXPECT_EQ(TSEC_Get(ctx_, TSEC_KIND_TRIPLE, &look), 1);
  look.number = 1;
  ASSERT_EQ(TSEC_Get(ctx_, TSEC_KIND_TRIPLE, &look), 0);
  EXPECT_EQ(look.value2, 0x10);
  // A key text too long for its field can be neither stored nor found.
  TSEC_TRIPLE big{};
  std::memset(big.text, 'x', sizeof big.text - 1);
  std::strcpy(big.name, "ops");
  EXPECT_EQ(TSEC_Add(ctx_, TSEC_KIND_TRIPLE, &big), 1);
  EXPECT_EQ(TSEC_Get(ctx_, TSEC_KIND_TRIPLE, &big), 1);

  EXPECT_EQ(TSEC_Delete(ctx_, TSEC_KIND_PAIR, &p), 0);
  EXPECT_EQ(TSEC_Delete(ctx_, TSEC_KIND_TRIPLE, &t), 0);
  EXPECT_EQ(List(ctx_, 5).rc, 1);
  EXPECT_EQ(List(ctx_, 6).rc, 1);
}

TEST_F(SecurityStore, KindsOutsideEachCallAreRefused) {
  TSEC_CAP c = Cap("x", 5);
  EXPECT_EQ(TSEC_Add(ctx_, TSEC_KIND_CAPBIT, &c), -1);
  EXPECT_EQ(TSEC_Update(ctx_, TSEC_KIND_CAPBIT, &c), -1);
  EXPECT_EQ(TSEC_Delete(ctx_, TSEC_KIND_CAPBIT, "x"), -1);
  EXPECT_EQ(TSEC_Get(ctx_, 6, &c), -1);
  EXPECT_EQ(TSEC_Add(ctx_, -1, &c), -1);
  EXPECT_EQ(TSEC_Begin(""), nullptr);
  EXPECT_EQ(TSEC_Begin((dir_ / "missing" / "QorSec").c_str()), nullptr);
}

TEST_F(SecurityStore, ASecondProcessSharesTheOpenStore) {
  // This process keeps the store open, as the server does, while a tool works on it.
  EXPECT_EQ(RunTool({path_, "add-user", "Tool", "pw1", "ops", "0x3"}), "rc=0\n");
  TSEC_USER seen{};
  std::strcpy(seen.name, "tool");
  ASSERT_EQ(TSEC_Get(ctx_, TSEC_KIND_USER, &seen), 0);
  EXPECT_STREQ(seen.group, "ops");
  EXPECT_EQ(seen.mask, 0x3u);

  TSEC_USER mine = User("server", "pw2", "user", 4);
  ASSERT_EQ(TSEC_Add(ctx_, TSEC_KIND_USER, &mine), 0);
  EXPECT_EQ(RunTool({path_, "get-user", "SERVER"}), "rc=0\nserver user 0x4\n");
  EXPECT_EQ(RunTool({path_, "list", "1"}), "rc=0\ncount=2\n<server>    <user>    <0x4>\n<tool>    <ops>    <0x3>\n");
  EXPECT_EQ(RunTool({path_, "list", "3"}), "rc=0\ncount=3\n<admin>    <0>\n<config>    <1>\n<user>    <2>\n");

  EXPECT_EQ(RunTool({path_, "delete-user", "tool"}), "rc=0\n");
  EXPECT_EQ(TSEC_Get(ctx_, TSEC_KIND_USER, &seen), 1);
  EXPECT_EQ(List(ctx_, 1).text, "<server>    <user>    <0x4>\n");
}

}  // namespace
