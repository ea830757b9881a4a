// The message trace: its settings in a real configuration database, the lines written to a
// real log file, and passwords kept out of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "testkit/session_fixture.h"
#include "tmsg/session.h"
#include "tsl/cfg.h"
#include "tsl/log.h"

using testkit::StatusDump;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Checks what a session writes to its message trace by setting options in a real configuration
// database, tracing messages and reading the log file back. SetUp opens the database and directs
// the log into the test directory; a test then calls Set for its options, Bind to open the log and
// attach it to the session, and only then traces. Lines strips each log line to its text, so
// expectations compare whole lines, and All joins them for searches. The tests cover how settings
// are looked up, how texts and binary data are laid out, and that passwords stay out of the file.
class SessionTrace : public testkit::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    cfg_ = TSL_CfgOpen((dir_ + "/trace.cfg").c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(cfg_)) << StatusDump();
    const std::string path = dir_;
    // The size counts the terminating NUL, so the path is stored as a complete string.
    ASSERT_GT(TSL_CfgWrite(cfg_, "LOGFILE/SESSTRACE", "PATH", T_STRING, static_cast<long>(path.size() + 1),
                           path.c_str()), 0);
  }
  void TearDown() override {
    TSL_LogClose(log_);
    TSL_CfgClose(cfg_);
    SessionTest::TearDown();
  }
  void Set(const char* key, const char* name, int32_t value) {
    // A T_LONG is stored in 4 bytes and the write returns the number stored, so any other result
    // is a failure.
    ASSERT_EQ(TSL_CfgWrite(cfg_, key, name, T_LONG, 4, &value), 4) << StatusDump();
  }
  // Opens the log and binds it; withConfig false leaves the session without a database.
  void Bind(bool withConfig = true) {
    // The log itself is opened with the database in either case, so it finds its PATH even when
    // the session is given no configuration.
    log_ = TSL_LogOpenEx(cfg_, "SESSTRACE", 0, 1);
    ASSERT_FALSE(TIPC_IsBadPointer(log_)) << StatusDump();
    if (withConfig) {
      ASSERT_EQ(TSESS_SetConfig(s_, cfg_), 0);
    }
    ASSERT_EQ(TSESS_SetTraceLog(s_, log_), 0);
  }
  // The texts of the trace lines, without their time stamp, name and level.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    std::ifstream in(dir_ + "/SESSTRACE.log");
    for (std::string l; std::getline(in, l);) {
      // Everything up to and including this mark is dropped. A line without it, such as one of
      // another level, is not counted as a trace line.
      const std::string head = ",SESSTRACE,3,";
      const size_t at = l.find(head);
      if (at != std::string::npos) out.push_back(l.substr(at + head.size()));
    }
    return out;
  }
  std::string All() {
    std::string all;
    for (const auto& l : Lines()) all += l + "\n";
    return all;
  }
  // Traces a COMMAND of text as sent.
  void TraceCommand(const std::string& text) {
    const TMSG_TRIPLE to{{7, 0, 0}};
    // The size includes the NUL, as for a command sent by a session. With no sender given, the
    // head line shows 0.0.0.
    TMSG* m = TMSG_BuildMessage(TMSG_TYPE_COMMAND, nullptr, nullptr, nullptr, 1, &to,
                                static_cast<long>(text.size() + 1), text.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(TSESS_TraceMessage(s_, m, "Out"), 0);
    TMSG_Free(m);
  }

  HCFG cfg_ = nullptr;
  TSL_LOG* log_ = nullptr;
};

// MSGTRACE exists only under DEFAULT and must still switch the trace on. MSGTRACEBYTES exists
// under both keys, and 10 must win over 50.
TEST_F(SessionTrace, SettingsFallBackToDefaultKeyAndLimitTheDump) {
  Set("LOGFILE/DEFAULT", "MSGTRACE", 1);
  Set("LOGFILE/SESSTRACE", "MSGTRACEBYTES", 10);
  Set("LOGFILE/DEFAULT", "MSGTRACEBYTES", 50);  // the log's own key wins
  Bind();
  TraceCommand(std::string(99, 'c'));
  // Of the 99 characters traced just the first 10 appear, after the head line.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"***** Out From: 0.0.0  To: 7.0.0  COMMAND", std::string(10, 'c')}));
}

// The option is set in the database, but the session was never given that database, so not even a
// head line may appear.
TEST_F(SessionTrace, NoConfigurationMeansNoTrace) {
  Set("LOGFILE/SESSTRACE", "MSGTRACE", 1);
  Bind(false);
  TraceCommand("show agents;");
  EXPECT_TRUE(Lines().empty());
}

TEST_F(SessionTrace, LongTextsGoSixtyFourCharactersALine) {
  Set("LOGFILE/SESSTRACE", "MSGTRACE", 1);
  // With -1 the dump is not limited, so the whole text is expected.
  Set("LOGFILE/SESSTRACE", "MSGTRACEBYTES", -1);
  Bind();
  // 64 + 36 + 2 characters fill one line of 64 and one of 38. The line feed and the 0x01 byte come
  // out as dots, so text from a message cannot break a trace line in two.
  TraceCommand(std::string(64, 'a') + std::string(36, 'b') + "\n\x01");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"***** Out From: 0.0.0  To: 7.0.0  COMMAND", std::string(64, 'a'),
                                               std::string(36, 'b') + ".."}));
}

TEST_F(SessionTrace, PasswordsInCommandsAreMasked) {
  Set("LOGFILE/SESSTRACE", "MSGTRACE", 1);
  Set("LOGFILE/SESSTRACE", "MSGTRACEBYTES", -1);
  Bind();
  // The cases pair a command with its traced form. The mask is eight stars whatever the password's
  // length. Quotes and braces, nested ones too, belong to the value, an unclosed brace masks to
  // the end, and an empty password or a name without "=" leaves the text as it is.
  const struct {
    const char* command;
    const char* shown;
  } cases[] = {
      {"create user bob password = hunter2;", "create user bob password = ********;"},
      {"CREATE USER bob PASSWORD=hunter2 GROUP = ops;", "CREATE USER bob PASSWORD=******** GROUP = ops;"},
      {"alter user bob password = \"two words\";", "alter user bob password = ********;"},
      {"logon admin + s3cr3t;", "logon admin + ********;"},
      {"logon admin+s3cr3t;", "logon admin+********;"},
      {"connect qor q2 as admin + pa+ss=w0rd;", "connect qor q2 as admin + ********;"},
      {"create agent a1 pgm = nuv logon = u1 + topsecret comm = \"x\";",
       "create agent a1 pgm = nuv logon = u1 + ******** comm = \"x\";"},
      {"show; create user x password = p1; logon y + p2;",
       "show; create user x password = ********; logon y + ********;"},
      {"EXECUTECMD SRV1.db;CMD={backup};USER={bob};PASSWORD={p w,x;y};",
       "EXECUTECMD SRV1.db;CMD={backup};USER={bob};PASSWORD=********;"},
      {"EXECUTECMD E;CMD={x};USER=@USER@;PASSWORD=@PASSWORD@;", "EXECUTECMD E;CMD={x};USER=@USER@;PASSWORD=********;"},
      {"EXECUTECMD E;PASSWORD={a{b}c};X=1", "EXECUTECMD E;PASSWORD=********;X=1"},
      {"VLOGINTO QOR2 ops SecretPw1", "VLOGINTO QOR2 ops ********"},
      {"vlogInto QOR2,ops,\"two words\"", "vlogInto QOR2,ops,********"},
      {"VLOGINTO QOR2 ops", "VLOGINTO QOR2 ops"},
      {"EXECUTECMD E;PASSWORD={never closed;X=1", "EXECUTECMD E;PASSWORD=********"},
      {"create entity Q.E;public=mon/pubpw;attr={A=1};remote;",
       "create entity Q.E;public=mon/********;attr={A=1};remote;"},
      {"alter entity Q.E;public={mon/br ace;x};local;", "alter entity Q.E;public={mon/********};local;"},
      {"create entity Q.F;public=mon/;attr={};", "create entity Q.F;public=mon/;attr={};"},
      {"create entity Q.G;public=mon/two, words", "create entity Q.G;public=mon/********"},
      {"connect qor q2;", "connect qor q2;"},
      {"alter actiondef T;data={{PAGERPW={{s3;c,r}};PHONE={{5}}}};", "alter actiondef T;data={{PAGERPW=********;PHONE={{5}}}};"},
      {"x;data={{A_PW=plain;SMTPPASSWORD={{a b}};NEWPW=y}};",
       "x;data={{A_PW=********;SMTPPASSWORD=********;NEWPW=********}};"},
      {"f;format={{@PAGERPW@}};data={{PW=1;KEYPW}};", "f;format={{@PAGERPW@}};data={{PW=********;KEYPW}};"},
      {"x;data={{PASSWORD={{a;b}};PHONE=1}};", "x;data={{PASSWORD=********;PHONE=1}};"},
      {"create group ops cap = \"user,config\";", "create group ops cap = \"user,config\";"},
  };
  for (const auto& c : cases) TraceCommand(c.command);
  const auto lines = Lines();
  // Each command must give exactly a head line and one text line, which the index 2 * i + 1 relies
  // on. A new case whose shown form is longer than 64 characters would wrap and shift all the
  // cases after it.
  ASSERT_EQ(lines.size(), 2 * std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(lines[2 * i + 1], cases[i].shown);
  // A second check over the whole file, head lines included, that does not depend on the expected
  // texts being right.
  for (const char* secret : {"hunter2", "two words", "s3cr3t", "w0rd", "topsecret", "p1;", "p2", "p w", "x;y", "a{b",
                             "never", "pubpw", "br ace", "two, words", "s3;c", "plain", "a b"}) {
    EXPECT_THAT(All(), Not(HasSubstr(secret)));
  }
}

TEST_F(SessionTrace, TheInstallationRequestsPasswordIsMaskedInItsDump) {
  Set("LOGFILE/SESSTRACE", "MSGTRACE", 1);
  Set("LOGFILE/SESSTRACE", "MSGTRACEBYTES", -1);
  Bind();
  // The request as the console sends it (700) and as the installer gets it (704, with the
  // install id after the 504 bytes); every other byte is dumped as it is.
  std::string request(504, 'u');
  // The name occupies bytes 64 to 73, inside the dump line of bytes 60 to 79, so it can be
  // searched for in one piece.
  std::memcpy(request.data() + 64, "remoteuser", 10);
  // The password fills bytes 96 to 127 with no NUL after it, so the mask must go by position and
  // length.
  std::memcpy(request.data() + 96, "Inst4ll-Secret-Of-32-Bytes-Long!", 32);
  const TMSG_TRIPLE to{{7, 0, 0}};
  for (const auto& [type, data] : {std::pair<long, std::string>{TMSG_TYPE_INSTALLSERVER, request},
                                   std::pair<long, std::string>{TMSG_TYPE_REQUESTINSTALL, request + std::string(16, '1')}}) {
    TMSG* m = TMSG_BuildMessage(type, nullptr, nullptr, nullptr, 1, &to, static_cast<long>(data.size()), data.data());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(TSESS_TraceMessage(s_, m, "Out"), 0);
    TMSG_Free(m);
  }
  const std::string all = All();
  for (const char* secret : {"Inst4ll", "Secret", "Bytes", "Long!"}) EXPECT_THAT(all, Not(HasSubstr(secret)));
  // Lines of 20 bytes: bytes 80-99 end in four stars, 100-119 are all stars, 120-139 begin
  // with eight, and the user name before them is shown.
  EXPECT_THAT(all, HasSubstr("remoteuser"));
  // Byte 96 is the seventeenth of the line starting at 80, which leaves 16 plain characters and 4
  // stars. With 20 and 8 stars on the next two lines that makes 32, so the mask is neither short
  // nor too long.
  EXPECT_THAT(all, HasSubstr(" uuuuuuuuuuuuuuuu****\n"));
  EXPECT_THAT(all, HasSubstr(" ********************\n"));
  EXPECT_THAT(all, HasSubstr(" ********uuuuuuuuuuuu\n"));
  // Two head lines, then 504 bytes at 20 a line make 26 lines, the last one of 4 bytes, and 520
  // bytes make exactly 26.
  EXPECT_EQ(Lines().size(), 2u + 26u + 26u) << all;
}

// Traces a real login and two commands. The expected positions depend on the order of messages and
// on the size of each dump, so a change to either moves the indexes below.
TEST_F(SessionTrace, LiveSessionTrace) {
  Set("LOGFILE/SESSTRACE", "MSGTRACE", 1);
  Set("LOGFILE/SESSTRACE", "MSGTRACEBYTES", -1);
  Bind();
  ASSERT_TRUE(StartQor());
  // The trace is bound before the login, so the message that carries the password passes through
  // it.
  ASSERT_EQ(LoginClient("ops1", "verysecret"), 0) << StatusDump();
  ASSERT_EQ(TSESS_ExecuteCommand(s_, nullptr, "create user bob password = hunter2;", 5000, nullptr, nullptr,
                                 nullptr, nullptr), 0);
  ASSERT_EQ(TSESS_ExecuteCommand(s_, nullptr, "list;", 5000, nullptr, nullptr, nullptr, nullptr), 0);
  const auto lines = Lines();
  const std::string all = All();
  EXPECT_THAT(all, Not(HasSubstr("verysecret")));
  EXPECT_THAT(all, Not(HasSubstr("hunter2")));
  ASSERT_GE(lines.size(), 8u);
  // The LOGIN: its head line only; the answer (a status with the QOR's name) in hex.
  EXPECT_EQ(lines[0], "***** Out From: 0.0.0  To: 0.0.0  UNKNOWN");
  EXPECT_EQ(lines[1], "***** In  From: 7.0.0  To: 7.1.0  UNKNOWN");
  // The first word of the login's answer is 0, and a group prints its bytes one by one. This line
  // directly after the second head line also shows that the LOGIN had no dump.
  EXPECT_EQ(lines[2].substr(0, 9), " 0 0 0 0 ");
  const auto cmd = std::find(lines.begin(), lines.end(), "***** Out From: 7.1.0  To: 7.0.0  COMMAND");
  // Two head lines and 140 / 20 = 7 dump lines come first, so the command's head line has index 9.
  ASSERT_EQ(cmd, lines.begin() + 9);  // after the 7 lines of 140 bytes
  EXPECT_EQ(*(cmd + 1), "create user bob password = ********;");
  EXPECT_EQ(*(cmd + 2), "***** In  From: 7.0.0  To: 7.1.0  STATUS");
  EXPECT_EQ(*(cmd + 3), "0,0,0 OK");
  // The dictionary comes in hex: 20 bytes a line in groups of four, then as characters.
  const auto dict = std::find(lines.begin(), lines.end(), "***** In  From: 7.0.0  To: 7.1.0  DICT");
  ASSERT_NE(dict, lines.end());
  // The first word is 2 with its low byte first. Each group of four bytes takes 9 columns here, so
  // five groups take 45, and the 20 characters follow after one more blank.
  std::string first = " 2 0 0 0 ";
  for (int g = 0; g < 4; ++g) first += " 0 0 0 0 ";
  first += " " + std::string(20, '.');
  EXPECT_EQ(*(dict + 1), first);
  // 36 + 256 bytes of dictionary make 15 lines, the last one of 12 bytes.
  EXPECT_EQ(*(dict + 16), "***** In  From: 7.0.0  To: 7.1.0  RESULT");
  // 292 bytes are 14 full lines and one of 12 bytes. The short line is padded to the same 45
  // columns, then come a blank and its 12 characters.
  EXPECT_EQ((dict + 15)->size(), 45u + 1 + 12);
  const auto result = dict + 16;
  EXPECT_THAT(*(result + 2), HasSubstr("alpha"));
}

}  // namespace
