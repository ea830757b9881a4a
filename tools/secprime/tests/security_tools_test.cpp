// secprime and secadmin as programs: on an empty folder, on a store a server uses while it
// runs (logins through the real console), and what they store, checked with Python.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qorfiles/command_language.h"
#include "qorfiles/security.h"
#include "testkit/install_tree.h"
#include "testkit/run_program.h"

namespace {

namespace fs = std::filesystem;
using testkit::ProgramResult;
using testkit::RunProgram;

std::string Tool(const std::string& name) { return testkit::RootProgram(name); }

// Runs a program in dir (env -C) with the given standard input.
ProgramResult RunIn(const std::string& dir, std::vector<std::string> args, const std::string& input = "",
                    const std::vector<std::string>& prefix = {}) {
  // The prefix comes before env, so a setpriv prefix has already changed the user when env enters
  // dir and runs the tool. Both replace themselves with the next program, so the status is that of
  // the tool.
  std::vector<std::string> argv = prefix;
  argv.insert(argv.end(), {"env", "-C", dir});
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, 60000, input);
}

// A folder of its own for one test, removed with its contents at the end of the scope. Removal
// errors go to an error_code, because a destructor must not throw.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // string literal.
    char templ[] = "/tmp/sectools_XXXXXX";
    path_ = mkdtemp(templ);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Splits at line feeds. "a\nb\n" and "a\nb" both give {a, b}, an empty text gives no lines, and an
// empty line in the middle is kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t e = text.find('\n', i);
    out.push_back(text.substr(i, e == std::string::npos ? std::string::npos : e - i));
    if (e == std::string::npos) break;
    i = e + 1;
  }
  return out;
}

// The order is part of the check: secprime adds ADMIN, then the three groups, then the other
// users, and the tests compare the whole list. In the second list only the user lines carry the
// stars.
const std::vector<std::string> kCreated = {"User ADMIN created",     "Group admin created",  "Group config created",
                                           "Group user created",     "User ALERTER created", "User ANALYZER created",
                                           "User REPOS created"};
const std::vector<std::string> kAlready = {
    "*** User ADMIN already created", "Group admin already exists",      "Group config already exists",
    "Group user already exists",      "*** User ALERTER already created", "*** User ANALYZER already created",
    "*** User REPOS already created"};

// The stored password field of a user, read through the store.
std::string StoredForm(const std::string& store, const std::string& user) {
  // An empty result means either that the store did not open or that it has no such user. The
  // tests ask for the same user as "ADMIN" and "admin", so they count on the lookup ignoring case.
  TSEC_CONTEXT* sec = TSEC_Begin(store.c_str());
  if (sec == nullptr) return {};
  TSEC_USER u{};
  std::snprintf(u.name, sizeof u.name, "%s", user.c_str());
  std::string out;
  if (TSEC_Get(sec, TSEC_KIND_USER, &u) == 0) out.assign(u.password, strnlen(u.password, sizeof u.password));
  TSEC_End(sec);
  return out;
}

// What a store holds, read whole through the store: every user (with its stored password
// form), group and capability.
std::string Contents(const std::string& store) {
  TSEC_CONTEXT* sec = TSEC_Begin(store.c_str());
  if (sec == nullptr) return "cannot open";
  std::string out;
  // The return code goes into the text with each listing, so a listing that fails in one of two
  // compared runs shows up as a difference. The caller frees the text, and free accepts the null
  // that stays when none was set.
  for (long index = 1; index <= 3; ++index) {
    long count = 0;
    char* text = nullptr;
    const int rc = TSEC_List(sec, index, &count, &text);
    out += std::to_string(rc) + ":" + (text != nullptr ? text : "") + "\n";
    std::free(text);
  }
  TSEC_End(sec);
  // The store is closed by now, because StoredForm opens it again for each name. The stored forms
  // are added so that a changed password alone makes the contents differ; a name that is not in
  // the store adds an empty line.
  for (const char* user : {"admin", "alerter", "analyzer", "repos", "cut1", "evil"}) out += StoredForm(store, user) + "\n";
  return out;
}

// Python's own PBKDF2 from the salt and iteration count of the stored form: prints "match"
// and the iterations when the hash part is that of the password.
constexpr const char* kVerifier = R"PY(
import hashlib, sys
form, password = sys.argv[1], sys.argv[2]
alphabet = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
assert len(form) == 31 and form[0] == "$", form
iterations = (alphabet.index(form[1]) * 64 + alphabet.index(form[2])) * 1000
salt, stored = form[3:13], form[13:]
key = hashlib.pbkdf2_hmac("sha256", password.encode(), salt.encode(), iterations, 16)
bits = int.from_bytes(key, "big")
text = "".join(alphabet[(bits >> (128 - 6 * (i + 1))) & 63] for i in range(18))
print("match" if text == stored else "differ", iterations)
)PY";

// A form has 31 characters: "$", two digits for the iterations in thousands, 10 of salt and 18 of
// hash. For 20000 iterations the digits are ".I", since 0 * 64 + 20 = 20. The 18 hash characters
// hold the top 108 of the key's 128 bits. The answer keeps Python's line end, as in "match
// 20000\n", and a failed script gives a text that equals no expected answer.
std::string Verify(const std::string& form, const std::string& password) {
  const ProgramResult r = RunProgram({"python3", "-c", kVerifier, form, password});
  return r.status == 0 ? r.out : "python failed: " + r.err;
}

TEST(SecPrime, CreatesTheStoreOnceAndASecondRunChangesNothing) {
  TempDir dir;
  const std::string store = dir.path() + "/QorSec";
  // The input is not a terminal here, so secprime reads one line and does not ask for the password
  // again.
  ProgramResult r = RunIn(dir.path(), {Tool("secprime")}, "First-pw1\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Lines(r.out), std::vector<std::string>(kCreated.begin(), kCreated.end())) << r.out;
  EXPECT_EQ(r.err, "");
  struct stat st {};
  ASSERT_EQ(stat(store.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string before = Contents(store);
  // A user row shows name, group and mask, a group row name and mask. secprime gives its users
  // group admin with mask 1, and the group user mask 4.
  EXPECT_NE(before.find("<repos>    <admin>    <0x1>"), std::string::npos) << before;
  EXPECT_NE(before.find("<user>    <0x4>"), std::string::npos) << before;

  // A different password makes an overwritten user visible. The exit status is still 0, because
  // main does not count records that are already there as a failure.
  r = RunIn(dir.path(), {Tool("secprime")}, "Other-pw2\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Lines(r.out), kAlready) << r.out;
  EXPECT_EQ(Contents(store), before) << "a second run changed the store";
  // The first password is still the one stored, for every user.
  for (const char* user : {"ADMIN", "ALERTER", "ANALYZER", "REPOS"}) {
    const std::string form = StoredForm(store, user);
    EXPECT_EQ(Verify(form, "First-pw1"), "match 20000\n") << user;
    EXPECT_EQ(Verify(form, "Other-pw2"), "differ 20000\n") << user;
  }
  // Each user has a salt of its own.
  EXPECT_NE(StoredForm(store, "ADMIN").substr(3, 10), StoredForm(store, "REPOS").substr(3, 10));
}

TEST(SecPrime, RefusesABadPasswordBeforeTheStoreIsOpened) {
  // The two long inputs are refused on different paths. ReadLine keeps up to 32 characters, so 32
  // are read whole and fail the size check, while 5000 set its tooLong flag. The last case also
  // ends without a line end.
  struct Case {
    const char* name;
    std::string input;
    const char* message;
  } const cases[] = {
      {"no input", "", "no initial password on standard input"},
      {"empty line", "\n", "the initial password is empty"},
      {"32 characters", std::string(32, 'p') + "\n", "longer than 31 characters"},
      {"a very long line", std::string(5000, 'p'), "longer than 31 characters"},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so that a store found there could only come from that case.
    TempDir dir;
    const ProgramResult r = RunIn(dir.path(), {Tool("secprime")}, c.input);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_FALSE(fs::exists(dir.path() + "/QorSec")) << c.name;
  }
  // 31 characters, ended by CR LF, are taken whole.
  TempDir dir;
  // With its CR the line has 32 characters, which just fits ReadLine's limit; the CR is then
  // dropped and 31 remain. The second line is not read.
  const std::string pw(31, 'q');
  const ProgramResult r = RunIn(dir.path(), {Tool("secprime")}, pw + "\r\nignored\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Verify(StoredForm(dir.path() + "/QorSec", "ALERTER"), pw), "match 20000\n");
}

// secprime on a pseudo-terminal: two prompts, nothing typed is echoed, and the answers must agree.
class Terminal {
 public:
  bool Start(const std::string& dir, const std::vector<std::string>& args) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's own controlling terminal. With
    // O_CLOEXEC the child does not inherit the master; it gets the other end only as descriptors 0
    // to 2, because dup2 clears the flag on the copies.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
    const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return false;
    std::vector<std::string> argv = {"/usr/bin/env", "-C", dir};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> av;
    // The pointers refer into argv's strings, so argv must not change from here until the spawn.
    for (auto& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_adddup2(&fa, slave, fd);
    const int rc = posix_spawn(&pid_, argv[0].c_str(), &fa, nullptr, av.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The test must not keep this end open: reads on the master report the end only when the last
    // descriptor of the other side is closed, and Finish relies on that.
    close(slave);
    return rc == 0;
  }
  // Ends a program that still runs when a failed ASSERT leaves the test before Finish. The tests
  // declare the Terminal after its TempDir, so the program is gone before its folder is removed.
  ~Terminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  // Waits until the output holds text (after what earlier waits took).
  bool WaitFor(const std::string& text, long timeoutMs = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The search starts again at taken_ after each read, so a text that arrives split over two
    // reads is still found.
    while (output_.find(text, taken_) == std::string::npos) {
      const long left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      // A timeout or an interrupted poll goes back to the top, where the remaining time decides
      // whether to go on.
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      // On Linux this read fails once the program has closed the terminal and its output is used
      // up, so the wait ends early instead of running to its timeout.
      if (n <= 0) return false;
      output_.append(buf, static_cast<size_t>(n));
    }
    // Moves past the match, so the next wait cannot be satisfied by the same prompt again.
    taken_ = output_.find(text, taken_) + text.size();
    return true;
  }
  void Type(const std::string& line) { (void)!write(master_, (line + "\n").data(), line.size() + 1); }
  // Gives -1 when a signal ended the program. Output is drained before waitpid, since a program
  // blocked on a full terminal would not exit, and pid_ is cleared so that the destructor does not
  // signal a reaped process.
  int Finish() {
    WaitFor("\x04never", 3000);  // drains what is left until the program closes the terminal
    int st = 0;
    waitpid(pid_, &st, 0);
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  const std::string& output() const { return output_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string output_;
  size_t taken_ = 0;
};

TEST(SecPrime, OnATerminalAsksTwiceWithoutEcho) {
  {
    TempDir dir;
    Terminal t;
    ASSERT_TRUE(t.Start(dir.path(), {Tool("secprime")}));
    // The prompt has to be seen before typing: secprime switches the echo off and then prints it,
    // so a line sent earlier could be echoed into the output checked below.
    ASSERT_TRUE(t.WaitFor("Initial password of ADMIN, ALERTER, ANALYZER and REPOS: ")) << t.output();
    t.Type("Tty-secret7");
    ASSERT_TRUE(t.WaitFor("The same password again: ")) << t.output();
    t.Type("Tty-secret7");
    ASSERT_TRUE(t.WaitFor("User REPOS created")) << t.output();
    EXPECT_EQ(t.Finish(), 0);
    EXPECT_EQ(t.output().find("Tty-secret7"), std::string::npos) << t.output();
    EXPECT_EQ(Verify(StoredForm(dir.path() + "/QorSec", "ANALYZER"), "Tty-secret7"), "match 20000\n");
  }
  TempDir dir;
  Terminal t;
  ASSERT_TRUE(t.Start(dir.path(), {Tool("secprime")}));
  ASSERT_TRUE(t.WaitFor("REPOS: ")) << t.output();
  t.Type("Tty-secret7");
  ASSERT_TRUE(t.WaitFor("again: ")) << t.output();
  t.Type("Tty-secret8");
  ASSERT_TRUE(t.WaitFor("the two passwords differ")) << t.output();
  EXPECT_EQ(t.Finish(), 1);
  // The password is settled before TSEC_Begin, so differing answers leave no store behind.
  EXPECT_FALSE(fs::exists(dir.path() + "/QorSec"));
}

TEST(SecPrime, HashesCostWhatTheServersSettingSays) {
  // The tools run in the server's folder, bin/, beside the tree's cfg/.
  testkit::InstallTree tree;
  // Removes a store the tree may already have, so that the users checked below are hashed by this
  // run.
  fs::remove(tree.bin() + "/QorSec");
  // Has to be set before the tools run: they read ../cfg/vzkscom.cfg relative to their working
  // folder. 3000 differs from the 20000 seen without this setting, so a match proves that it was
  // used.
  tree.Long("QOR_INFO", "PasswordHashIterations", 3000);
  ProgramResult r = RunIn(tree.bin(), {Tool("secprime")}, "Cost-pw\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Verify(StoredForm(tree.bin() + "/QorSec", "ADMIN"), "Cost-pw"), "match 3000\n");
  // The input has no line end on purpose; secadmin takes the text up to the end of the input.
  r = RunIn(tree.bin(), {Tool("secadmin"), "-"}, "create user cost1 password=Cost-two group=user");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Verify(StoredForm(tree.bin() + "/QorSec", "cost1"), "Cost-two"), "match 3000\n");
}

TEST(SecAdmin, UsageVersionAndTextsTooLong) {
  TempDir dir;
  ProgramResult r = RunIn(dir.path(), {Tool("secadmin")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Usage:  " + Tool("secadmin") +
                       "  qor_command\nExample:\nsecadmin  create user zondu password=kavu group=zondug "
                       "cap=\\\"admin,user,config\\\"\n[Don't forget to use \\ for quoted strings!]\n");
  // Asked for help, the same usage and success; no store is made.
  for (const char* h : {"-h", "--help"}) {
    const ProgramResult help = RunIn(dir.path(), {Tool("secadmin"), h});
    EXPECT_EQ(help.status, 0) << h;
    EXPECT_EQ(help.err, r.err) << h;
    EXPECT_FALSE(fs::exists(dir.path() + "/QorSec")) << h;
  }
  for (const char* v : {"-v", "-V"}) {
    // The version check ignores case and comes before the argument count matters, so a further
    // word changes nothing.
    r = RunIn(dir.path(), {Tool("secadmin"), v, "ignored"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\nThe version of secadmin: 02.00.08:18\n");
  }
  r = RunIn(dir.path(), {Tool("secprime"), "-v"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\nThe version of secprime: 02.00.08:18\n");
  EXPECT_FALSE(fs::exists(dir.path() + "/QorSec"));

  // Made only now, because the checks above need a folder without a store. From here on the group
  // user exists for cut1.
  ASSERT_EQ(RunIn(dir.path(), {Tool("secprime")}, "Init-pw\n").status, 0);
  const std::string store = dir.path() + "/QorSec";
  // A text of exactly what the parser takes runs; one character more runs nothing, in
  // either form. Its first statement alone would create a user.
  const std::vector<std::string> head = {"create", "user", "cut1", "password=Cut-pw1", "group=user", "cap=\"user\";",
                                         "describe"};
  // Pads with one argument of blanks, counting the blank that secadmin puts after each word. The
  // seven head words take 66 characters with their blanks and "users;" takes 7, so a length of 510
  // needs 510 - 66 - 7 - 1 = 436 blanks.
  auto words = [&](size_t length) {
    std::vector<std::string> w = {Tool("secadmin")};
    size_t joined = 0;
    for (const auto& h : head) {
      w.push_back(h);
      joined += h.size() + 1;
    }
    const std::string tail = "users;";
    w.push_back(std::string(length - joined - (tail.size() + 1) - 1, ' '));
    w.push_back(tail);
    return w;
  };
  // The same statements as one text. There is no blank after "users;" here, so a length of 510
  // needs 510 - 66 - 6 = 438 blanks.
  auto text = [&](size_t length) {
    std::string t;
    for (const auto& h : head) t += h + " ";
    return t + std::string(length - t.size() - 6, ' ') + "users;";
  };
  r = RunIn(dir.path(), words(TQOR_COMMAND_MAX + 1));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("longer than the 510 characters"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(StoredForm(store, "cut1"), "");
  // The line end is not counted as part of the command: the same input with 510 characters before
  // it is accepted below.
  r = RunIn(dir.path(), {Tool("secadmin"), "-"}, text(TQOR_COMMAND_MAX + 1) + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nothing was run"), std::string::npos) << r.err;
  EXPECT_EQ(StoredForm(store, "cut1"), "");
  r = RunIn(dir.path(), {Tool("secadmin"), "-"}, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no command on standard input"), std::string::npos) << r.err;

  // The listing comes from the second statement and shows the user made by the first, so the whole
  // text was run.
  r = RunIn(dir.path(), words(TQOR_COMMAND_MAX));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("<cut1>    <user>    <0x4>"), std::string::npos) << r.out;
  // Deleted again, so that the run from standard input has to create the user itself.
  ASSERT_EQ(RunIn(dir.path(), {Tool("secadmin"), "delete", "user", "cut1"}).status, 0);
  r = RunIn(dir.path(), {Tool("secadmin"), "-"}, text(TQOR_COMMAND_MAX) + "\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("<cut1>    <user>    <0x4>"), std::string::npos) << r.out;
}

TEST(SecAdmin, AnotherUserCannotOpenTheStoreAndNothingChanges) {
  TempDir dir;
  ASSERT_EQ(RunIn(dir.path(), {Tool("secprime")}, "Root-pw\n").status, 0);
  const std::string store = dir.path() + "/QorSec";
  // Raw bytes and, below, the modification time are compared, so a rewrite with the same records
  // would be noticed too.
  const std::string before = testkit::ReadFile(store);
  struct stat was {};
  ASSERT_EQ(stat(store.c_str(), &was), 0);
  // The folder is open to everyone (even for writing): only the store's own mode protects it.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  // Changing the user needs root, and the owner check below expects uid 0, so this test has to run
  // as root. The supplementary groups are cleared so that none of root's groups stays with the
  // tool.
  const std::vector<std::string> nobody = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  for (const auto& args : std::vector<std::vector<std::string>>{
           {Tool("secadmin"), "describe", "users"},
           {Tool("secadmin"), "create", "user", "evil", "password=Evil-pw", "cap=\"admin\""}}) {
    const ProgramResult r = RunIn(dir.path(), args, "", nobody);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.err, "*** Unable to init for  security operations\n");
    EXPECT_EQ(r.out, "");
  }
  // The password itself is acceptable, so secprime gets as far as opening the store and fails
  // there.
  const ProgramResult r = RunIn(dir.path(), {Tool("secprime")}, "Evil-pw\n", nobody);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "*** Unable to init for  security operations\n");
  EXPECT_TRUE(testkit::ReadFile(store) == before) << "the store changed";
  struct stat st {};
  ASSERT_EQ(stat(store.c_str(), &st), 0);
  // In a folder that everyone may write to, the file could be replaced without being opened; the
  // owner shows that it is still the same user's file.
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_mtim.tv_sec, was.st_mtim.tv_sec);
  EXPECT_EQ(st.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
}

// A login of the real console: 0 logged in, 2 refused.
int ConsoleLogin(const testkit::QorServer& server, const std::string& user, const std::string& password) {
  // The first input line answers the password question, and EXIT ends the session once the login
  // has succeeded.
  const ProgramResult r =
      RunIn(server.tree().bin(), {Tool("console"), "127.0.0.1," + std::to_string(server.port()), user},
            password + "\nEXIT\n");
  return r.status;
}

TEST(SecurityTools, AServerLogsInWhatTheToolsStoreWhileItRuns) {
  testkit::InstallTree tree;
  fs::remove(tree.bin() + "/QorSec");
  // Three logins below are meant to be refused, so the delay for failed logins is set to 0 before
  // the server starts.
  tree.Long("QOR_INFO", "LoginFailDelayMS", 0);
  const std::string initial = "Init-Pw-1";
  ASSERT_EQ(RunIn(tree.bin(), {Tool("secprime")}, initial + "\n").status, 0);
  testkit::QorServer server(tree);
  ASSERT_TRUE(server.Start()) << tree.Log("QOR");

  EXPECT_EQ(ConsoleLogin(server, "ADMIN", initial), 0);
  EXPECT_EQ(ConsoleLogin(server, "ALERTER", initial), 0);
  EXPECT_EQ(ConsoleLogin(server, "ALERTER", "Init-Pw-2"), 2);

  std::vector<std::string> outputs;
  // Keeps both output streams of each run for the search at the end, but returns only standard
  // output, which the callers compare.
  auto secadmin = [&](const std::string& text) {
    const ProgramResult r = RunIn(tree.bin(), {Tool("secadmin"), "-"}, text + "\n");
    EXPECT_EQ(r.status, 0) << text << ": " << r.err;
    outputs.push_back(r.out + r.err);
    return r.out;
  };
  EXPECT_EQ(secadmin("create user ops1 password=Ops-first group=user cap=\"user\""), "User ops1 created\n");
  EXPECT_EQ(ConsoleLogin(server, "ops1", "Ops-first"), 0);
  EXPECT_EQ(secadmin("alter user ops1 password=Ops-second"), "User ops1 updated\n");
  // The server has been running since before the change, so this shows that a login uses the store
  // as it is now and not an earlier copy of the password.
  EXPECT_EQ(ConsoleLogin(server, "ops1", "Ops-first"), 2);
  EXPECT_EQ(ConsoleLogin(server, "ops1", "Ops-second"), 0);
  const std::string users = secadmin("describe users");
  for (const char* row : {"<admin>    <admin>    <0x1>", "<alerter>    <admin>    <0x1>", "<ops1>    <user>    <0x4>",
                          "<repos>    <admin>    <0x1>"})
    EXPECT_NE(users.find(row), std::string::npos) << users;
  // The words form of the command line works the same.
  const ProgramResult w = RunIn(tree.bin(), {Tool("secadmin"), "describe", "user", "ops1"});
  EXPECT_EQ(w.status, 0);
  EXPECT_EQ(w.out, "<ops1>    <user>    <0x4>\nTYPE=USER\n");
  outputs.push_back(w.out + w.err);
  // These answers are not compared; they are run to be among the outputs searched below.
  for (const char* text : {"describe groups", "describe caps", "describe group admin", "create group ops cap=\"user\"",
                           "describe cap admin"})
    secadmin(text);
  // Read before the user is deleted, since StoredForm would then give an empty text.
  const std::string hashOfOps1 = StoredForm(tree.bin() + "/QorSec", "ops1");
  const std::string hashOfAdmin = StoredForm(tree.bin() + "/QorSec", "admin");
  EXPECT_EQ(secadmin("delete user ops1"), "User ops1 deleted\n");
  EXPECT_EQ(ConsoleLogin(server, "ops1", "Ops-second"), 2);

  // No answer shows a password or any part of a stored hash.
  for (const std::string& out : outputs) {
    for (const std::string& secret : {initial, std::string("Ops-first"), std::string("Ops-second")})
      EXPECT_EQ(out.find(secret), std::string::npos) << out;
    for (const std::string& form : {hashOfOps1, hashOfAdmin}) {
      // An empty form would make the loop below check nothing, so the length is required first.
      ASSERT_EQ(form.size(), 31u);
      // Starts after "$" and the two iteration digits, which are no secret. Every run of five
      // characters in the salt and hash is looked for, at offsets 3 to 26, so that a partly shown
      // hash is found as well.
      for (size_t i = 3; i + 5 <= form.size(); ++i)
        EXPECT_EQ(out.find(form.substr(i, 5)), std::string::npos) << out << " holds a piece of " << form;
    }
  }
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
