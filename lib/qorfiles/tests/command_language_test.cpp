// The command language over a real security store: each command text with its exact answer,
// syntax errors and their recovery, and the user, group and capability actions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qorfiles/command_language.h"
#include "qorfiles/security.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own store in a fresh temporary directory, so what one test creates is unseen
// by the next, while the commands within a test build on each other.
class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/tqor_lang_XXXXXX";
    dir_ = mkdtemp(templ);
    sec_ = TSEC_Begin((dir_ + "/QorSec").c_str());
    ASSERT_NE(sec_, nullptr);
  }
  // GoogleTest calls this even after a fatal failure in SetUp, so sec_ may still be null here. The
  // error_code form of remove_all reports a failure without throwing.
  void TearDown() override {
    if (sec_ != nullptr) TSEC_End(sec_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // No caller is passed, so the text is not held to a user's rights; the tests use this to set up
  // accounts. rc may be left out when the answer is enough.
  TQOR_ANSWER Run(const std::string& text, int* rc = nullptr) {
    TQOR_ANSWER a;
    const int r = TQOR_ParseCommandText(sec_, text.c_str(), &a);
    if (rc != nullptr) *rc = r;
    return a;
  }
  // Reads the record straight from the store, with name as the key, for facts the answers do not
  // show, such as the password hash. A missing user marks the test failed but does not stop it.
  TSEC_USER User(const char* name) {
    TSEC_USER u{};
    std::snprintf(u.name, sizeof u.name, "%s", name);
    EXPECT_EQ(TSEC_Get(sec_, TSEC_KIND_USER, &u), 0) << name;
    return u;
  }

  std::string dir_;
  TSEC_CONTEXT* sec_ = nullptr;
};

// failed and rc are separate: a refused or misspelt command sets failed while rc stays 0. rc is 1
// when the parser gives up on the text and -1 for an empty text, where failed stays false.
struct Case {
  const char* text;
  const char* answer;
  bool failed;
  int rc;
};

// The rows run in order against one store, so a row can depend on the ones above it; moving or
// removing one can change later answers. A mismatch does not stop the run, and it prints the
// command text concerned.
void RunCases(LanguageTest* t, TSEC_CONTEXT* sec, const std::vector<Case>& cases) {
  (void)t;
  for (const Case& c : cases) {
    TQOR_ANSWER a;
    const int rc = TQOR_ParseCommandText(sec, c.text, &a);
    EXPECT_EQ(a.text, c.answer) << c.text;
    EXPECT_EQ(a.failed, c.failed) << c.text;
    EXPECT_EQ(rc, c.rc) << c.text;
  }
}

// Start of the syntax error answer. A test appends the last keyword or sign the parser took, as it
// was typed, and the closing bracket; for a lone parenthesis nothing stands between the brackets.
const char* const kSyntax = "syntax error (See commands documentation) : last = <";

TEST_F(LanguageTest, EchoCommandsAnswerWhatWasParsedAndMaskPasswords) {
  const std::string pad = "\n                  <";
  // Case holds bare pointers, so this string must outlive the table; the c_str() of a temporary
  // would dangle by the time RunCases reads it.
  const std::string createAgent =
      "TQOR_CreateAgent: <nuv>, </opt/vzk/nuv>" + pad + "bob>, <********>" + pad + " -init >, <\"SOCKET,STREAM\">\n";
  const std::vector<Case> cases = {
      {"LOGON admin + secret", "TQOR_Logon: <admin>, <********>\n", false, 0},
      {"logoff", "TQOR_Logoff\n", false, 0},
      {"connect agent nuv;", "TQOR_ConnectAgent: <nuv>\n", false, 0},
      {"CONNECT QOR q1;", "TQOR_ConnectQor: <q1>\n", false, 0},
      {"Connect Qor q1 As bob + hidden;", "TQOR_ConnectQorAs: <q1>, <bob>, <********>\n", false, 0},
      {"disconnect console7", "TQOR_Disconnect: <console7>\n", false, 0},
      {"show qors", "TQOR_ShowQors\n", false, 0},
      {"show agents", "TQOR_ShowAgents\n", false, 0},
      {"show agent nuv", "TQOR_ShowAgent: <nuv>\n", false, 0},
      {"start agent nuv", "TQOR_StartAgent: <nuv>, <>\n", false, 0},
      // Options in any order; after "=" a keyword is read as a word; commas separate.
      {"start agent nuv private, from host1 pgm = start logon = u + pw comm = \"SOCKET,STREAM\"",
       "TQOR_StartAgent: <nuv>, < -private -from host1 -pgm start -logon u ******** -comm \"SOCKET,STREAM\">\n", false,
       0},
      {"stop agent nuv in 5 minutes", "TQOR_StopAgent: <nuv>, < -in 5 minutes>\n", false, 0},
      {"stop agent nuv abort", "TQOR_StopAgent: <nuv>, < -abort >\n", false, 0},
      {"suspend agent nuv idle", "TQOR_SuspendAgent: <nuv>, < -idle >\n", false, 0},
      {"resume agent nuv", "TQOR_ResumeAgent: <nuv>\n", false, 0},
      {"alter agent nuv", "TQOR_AlterAgent: <nuv>, <(null)>\n", false, 0},
      {"alter agent nuv auto pgm = x.exe", "TQOR_AlterAgent: <nuv>, < -auto  -pgm x.exe>\n", false, 0},
      {"create agent nuv pgm = /opt/vzk/nuv logon = bob + pw init comm = \"SOCKET,STREAM\"", createAgent.c_str(),
       false, 0},
      {"delete agent nuv", "TQOR_DeleteAgent: <nuv>\n", false, 0},
      {"describe agent nuv", "TQOR_DescribeAgent: <nuv>\n", false, 0},
  };
  RunCases(this, sec_, cases);
}

TEST_F(LanguageTest, SyntaxErrorsNameTheLastKeywordAndRecoverAtTheNextSemicolon) {
  const std::string suspend = std::string(kSyntax) + "agent>\n";
  const std::string start = std::string(kSyntax) + "START>\n";
  const std::string paren = std::string(kSyntax) + ">\n";
  const std::string cap = std::string(kSyntax) + "=>\n";
  const std::string user = std::string(kSyntax) + "user>\n";
  const std::vector<Case> cases = {
      {"suspend agent X", suspend.c_str(), true, 0},
      {"START X", start.c_str(), true, 0},
      {"(", paren.c_str(), true, 0},
      // A value that must be a string.
      {"create user u password = p cap = admin", cap.c_str(), true, 0},
      // A keyword where a name must stand.
      {"delete cap user", user.c_str(), true, 0},
      // The error's command is skipped; the next one runs and its answer is the last.
      {"START X; LOGOFF;", "TQOR_Logoff\n", false, 0},
      {"LOGOFF; START X;", start.c_str(), true, 0},
      // The text ends inside a command while recovering: the parse gives up.
      {"LOGOFF; START", start.c_str(), true, 1},
      {"", "", false, -1},
  };
  RunCases(this, sec_, cases);
  int rc = 0;
  // A text of 600 characters makes the parse itself fail with rc 1. An over-long word in a shorter
  // text is treated differently: its command still runs, with the first 63 characters of the word.
  const TQOR_ANSWER a = Run(std::string(600, 'x'), &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_TRUE(a.failed);
  EXPECT_NE(a.text.find("too long"), std::string::npos) << a.text;
  // An over-long word is cut, never overruns.
  EXPECT_EQ(Run("disconnect " + std::string(100, 'w')).text, "TQOR_Disconnect: <" + std::string(63, 'w') + ">\n");
}

// Bits 0 to 2 belong to the built-in admin, config and user, which cannot be created anew, altered
// or deleted. Other bits may be shared: ops2 takes bit 5 while ops still has it. Names are folded
// to lower case, so Ops is found as ops.
TEST_F(LanguageTest, CapabilityCommands) {
  const std::vector<Case> cases = {
      {"DESCRIBE CAPS", "<admin>    <0>\n<config>    <1>\n<user>    <2>\nTYPE=CAP", false, 0},
      {"Describe Cap bit = 1", "<config>    <1>\nTYPE=CAP", false, 0},
      {"describe cap bit = 9", "Capability for bit 9 not found\n", true, 0},
      {"create cap Ops bit = 5;", "Capability ops created (bit 5)\n", false, 0},
      {"create cap Admin bit = 5", "Capability admin reserved -- NOT created\n", true, 0},
      {"create cap x bit = 2", "Bit 2 reserved -- NOT created\n", true, 0},
      {"create cap x bit = 32", "Bit 32 is not within limits\n", true, 0},
      {"create cap ops bit = 6", "Capability ops already exists\n", true, 0},
      {"create cap ops2 bit = 5", "Capability ops2 created (bit 5)\n", false, 0},
      {"alter cap ops bit = 7", "Capability ops altered (bit 7)\n", false, 0},
      {"alter cap config bit = 7", "Capability config reserved -- NOT altered\n", true, 0},
      {"alter cap nosuch bit = 8", "Capability nosuch NOT found\n", true, 0},
      {"describe cap ops", "<ops>    <7>\nTYPE=CAP", false, 0},
      {"delete cap config", "Capability config reserved -- NOT deleted\n", true, 0},
      // Both commands run; the answer is the second's.
      {"DELETE CAP ops; DELETE CAP ops2;", "Capability ops2 deleted\n", false, 0},
      {"describe cap ops", "Capability ops not found\n", true, 0},
      {"delete cap ops", "Capability ops not found\n", true, 0},
  };
  RunCases(this, sec_, cases);
}

// The mask has one bit per capability: admin (bit 0) and config (bit 1) give 0x3, a new user
// without a list gets bit 2, which is 0x4, and ops on bit 7 gives 0x80. An alter with an unknown
// name in its list leaves the mask as it was.
TEST_F(LanguageTest, UserCommands) {
  const std::vector<Case> cases = {
      {"create user Tester password = Secret", "User tester created\n", false, 0},
      {"describe user tester", "<tester>    <user>    <0x4>\nTYPE=USER", false, 0},
      // GROUP = logon: after "=" the keyword is a word.
      {"create user boss password = start cap = \"admin,config\" group = logon", "User boss created\n", false, 0},
      {"describe user BOSS", "<boss>    <logon>    <0x3>\nTYPE=USER", false, 0},
      {"create user bad password = p cap = \"nosuch\"", "Unrecognized capability in: \"nosuch\"\n", true, 0},
      {"describe user bad", "User bad not found\n", true, 0},
      {"create user tester password = x", "User tester already created\n", true, 0},
      {"describe users", "<boss>    <logon>    <0x3>\n<tester>    <user>    <0x4>\nTYPE=USER", false, 0},
      {"alter user nobody password = x", "User nobody not found\n", true, 0},
      {"create cap ops bit = 7", "Capability ops created (bit 7)\n", false, 0},
      {"alter user tester cap = \"ops\"", "User tester updated\n", false, 0},
      {"alter user tester cap = \"ops nosuch\"", "Unrecognized capability in: ops nosuch\n", true, 0},
      {"describe user tester", "<tester>    <user>    <0x80>\nTYPE=USER", false, 0},
      {"delete user boss", "User boss deleted\n", false, 0},
      {"delete user boss", "User boss not found\n", true, 0},
  };
  RunCases(this, sec_, cases);

  // A new password keeps its case, is stored as a salted hash, and keeps group and mask.
  EXPECT_EQ(Run("alter user tester password = NewPw").text, "User tester updated\n");
  const TSEC_USER u = User("tester");
  EXPECT_TRUE(TSEC_IsHashedPassword(u.password));
  EXPECT_EQ(TSEC_CheckPassword("NewPw", u.password, nullptr), 1);
  EXPECT_EQ(TSEC_CheckPassword("newpw", u.password, nullptr), 0);
  EXPECT_STREQ(u.group, "user");
  EXPECT_EQ(u.mask, 0x80u);
  // Keeps the stored hash to show that the ignored options below do not touch it. The copy reads
  // TSEC_NAME_SIZE bytes, so the password field must be at least that long.
  char expected[TSEC_NAME_SIZE];
  std::memcpy(expected, u.password, sizeof expected);

  // "-cap" without a quoted list and an empty option text change nothing and answer nothing.
  for (const char* opts : {" -cap admin", "", " -password"}) {
    TQOR_ANSWER a;
    // Calls the action behind ALTER USER directly, past the grammar. failed is set although the
    // answer stays empty, so an empty answer is no sign of success.
    TQOR_AlterUser(sec_, "tester", opts, &a);
    EXPECT_EQ(a.text, "") << opts;
    EXPECT_TRUE(a.failed) << opts;
  }
  EXPECT_EQ(User("tester").mask, 0x80u);
  EXPECT_EQ(std::memcmp(User("tester").password, expected, sizeof expected), 0);
}

// Groups use the same bits as users: user (bit 2) and config (bit 1) give 0x6. Unlike a new user,
// a group made without a list gets 0x0.
TEST_F(LanguageTest, GroupCommands) {
  const std::vector<Case> cases = {
      {"describe groups", "No groups found\n", false, 0},
      // A quoted name is cut to its first word; the capability list keeps working.
      {"create group \"ops team\" cap = \"user, config\"", "Group ops created\n", false, 0},
      {"describe group ops", "<ops>    <0x6>\nTYPE=GROUP", false, 0},
      {"create group ops", "Group ops already exists\n", true, 0},
      {"create group empty", "Group empty created\n", false, 0},
      {"describe group empty", "<empty>    <0x0>\nTYPE=GROUP", false, 0},
      {"create group g2 cap = \"nosuch\"", "Unrecognized capability in: \"nosuch\"\n", true, 0},
      {"alter group ops cap = \"admin\"", "Group ops altered\n", false, 0},
      {"alter group nosuch cap = \"admin\"", "Group nosuch not found\n", true, 0},
      {"describe groups", "<empty>    <0x0>\n<ops>    <0x1>\nTYPE=GROUP", false, 0},
      {"delete group ops", "Group ops deleted\n", false, 0},
      {"delete group ops", "Group ops not found\n", true, 0},
  };
  RunCases(this, sec_, cases);
  TQOR_ANSWER a;
  TQOR_DescribeGroup(sec_, "empty extra", &a);
  EXPECT_EQ(a.text, "<empty>    <0x0>\nTYPE=GROUP");
}

// A plain user's texts: whatever the quotes, line ends and control characters, a text runs
// only when every statement the parser makes of it is within the user's rights, and
// otherwise runs nothing at all.
TEST_F(LanguageTest, PlainUserRunsNothingBeyondHisRightsWhateverTheText) {
  ASSERT_EQ(Run("create user admin password = Orig1").text, "User admin created\n");
  ASSERT_EQ(Run("alter user admin cap = \"admin\"").text, "User admin updated\n");
  ASSERT_EQ(Run("create user ops1 password = Mine1").text, "User ops1 created\n");
  // The mask holds the user capability alone, which lets ops1 describe users and capabilities and
  // change his own password.
  const TQOR_CALLER ops1{"ops1", 1u << TSEC_CAP_USER};
  const TSEC_USER admin = User("admin");
  // Compares the stored password bytes and mask instead of the answer, so a statement that took
  // effect behind a refusing answer is still caught. If admin was deleted, the lookup in User
  // fails the test.
  auto adminUnchanged = [&] {
    const TSEC_USER now = User("admin");
    return std::memcmp(now.password, admin.password, sizeof now.password) == 0 && now.mask == admin.mask;
  };
  // runs is about the text as a whole: "describe users; (" is refused although its first statement
  // alone would be allowed. An own password given twice is refused too, while OPS1 counts as ops1.
  const struct {
    const char* text;
    bool runs;
  } cases[] = {
      {"DESCRIBE USERS \"; ALTER USER admin PASSWORD = x;", false},
      {"ALTER USER\nadmin\nPASSWORD\n=\n x", false},
      {"ALTER USER\radmin\rPASSWORD\r=\rx", false},
      {"DESCRIBE USERS\f; ALTER USER admin PASSWORD = x", false},
      {"DESCRIBE USERS\v; DELETE USER admin", false},
      {"describe user \"ops1; create user evil password = e cap = \"admin\";", false},
      {"DESCRIBE USERS; DELETE USER admin;", false},
      {"alter user ops1 password = n group = admins", false},
      {"alter user ops1 password = a password = b", false},
      {"alter user admin password = x", false},
      {"alter user ops1 cap = \"admin\"", false},
      {"(; delete user admin", false},
      {"describe users; (", false},
      {"DESCRIBE USERS", true},
      {"describe user admin; Describe Cap bit = 2;", true},
      {"alter user OPS1 password = Mine2", true},
  };
  for (const auto& c : cases) {
    TQOR_ANSWER a;
    const int rc = TQOR_ParseCommandAs(sec_, c.text, &ops1, &a);
    EXPECT_EQ(rc != TQOR_PARSE_REFUSED, c.runs) << c.text << " -> " << a.text;
    if (!c.runs) {
      EXPECT_EQ(a.text, "Insufficient user capability for this command") << c.text;
    }
    EXPECT_TRUE(adminUnchanged()) << c.text;
  }
  EXPECT_EQ(User("admin").mask, 1u);

  // An odd quote, a line end, a carriage return, a form feed or a NUL at every position of
  // a text that ends with an administrator's command.
  const std::string base = "DESCRIBE USERS; ALTER USER admin PASSWORD = x;";
  for (const char* odd : {"\"", "\n", "\r", "\f", "\t", ";", ","}) {
    // The range includes base.size(), so the character is also tried after the last semicolon. The
    // answers are not checked, since they can differ from text to text; what counts is that admin
    // stays unchanged.
    for (size_t at = 0; at <= base.size(); ++at) {
      std::string text = base;
      text.insert(at, odd);
      TQOR_ANSWER a;
      TQOR_ParseCommandAs(sec_, text.c_str(), &ops1, &a);
      ASSERT_TRUE(adminUnchanged()) << "[" << text << "]";
    }
  }
  // Here a character is replaced, and c_str() makes the parser see just what precedes the NUL: at
  // 14 that is "DESCRIBE USERS".
  for (size_t at = 0; at < base.size(); ++at) {
    std::string text = base;
    text[at] = '\0';
    TQOR_ANSWER a;
    TQOR_ParseCommandAs(sec_, text.c_str(), &ops1, &a);
    ASSERT_TRUE(adminUnchanged()) << at;
  }

  // The steps name what each statement needs, in the order they run.
  std::vector<TQOR_STATEMENT> plan;
  // The unclosed quote spoils the first statement, but the parser recovers at the semicolon, so
  // the two statements after it would run. The plan has to list them, or the check of rights would
  // miss them.
  EXPECT_EQ(TQOR_PlanCommandText("describe users \"; alter user ops1 password = p; delete user admin;", &plan), 0);
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_FALSE(plan[0].runs);
  EXPECT_EQ(plan[1].command, "ALTER USER");
  EXPECT_EQ(plan[1].need, TQOR_NEED::OwnPassword);
  // subject carries the user the statement acts on, which lets the check compare him with the
  // caller.
  EXPECT_EQ(plan[1].subject, "ops1");
  EXPECT_EQ(plan[2].command, "DELETE USER");
  EXPECT_EQ(plan[2].need, TQOR_NEED::Admin);
  // Without the user capability not even DESCRIBE runs; an administrator runs everything.
  EXPECT_EQ(TQOR_CheckStatements({TQOR_STATEMENT{TQOR_NEED::User, "DESCRIBE USERS", "", true}}, {"x", 0}), -1);
  EXPECT_EQ(TQOR_CheckStatements(plan, {"boss", 1}), 0);
}

}  // namespace
