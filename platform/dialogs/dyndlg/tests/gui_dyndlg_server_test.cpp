// Dynamic dialogs through the real server: dialog requests (530) sent by another session and
// answered with 540, and console commands for the test agent that ask the operator first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "testkit/data_words.h"
#include "testkit/dialog_driver.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "tsl/cfg.h"
#include "tsl/log.h"
#include "tsl/parms.h"
#include "tsl/status.h"
#include "vzk/dialogs/dyndlg.h"
#include "vzk/dialogs/dyndlg_dialog.h"

namespace {

using tdyndlg::kDialogTemplateId;
using vzk::ui::Dialog;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kLogin = "DLGTITLE=Login;USER=;PASSWORD={,STYLE=PAS};DLGRESULT=OKCANCEL;";

using testkit::Word;

// The data of a 530: words 0, request id, reply wanted, 0, then the template and its zero.
std::string Request(int32_t word0, int32_t id, int32_t reply, const std::string& templ) {
  std::string d(16, '\0');
  const int32_t w[] = {word0, id, reply, 0};
  std::memcpy(d.data(), w, 16);
  return d + templ + std::string(1, '\0');
}

class DynDlgServer : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VZK_TEST_AGENT_DIR", tree_.root().c_str(), 1);
    tree_.DefineAgent("TA", testkit::TestProgram("test_agent"));
    ASSERT_TRUE(server_.Start()) << tree_.Log("QOR");
    ASSERT_GT(server_.AgentPid("TA"), 0) << tree_.Log("QOR");
    ASSERT_TRUE(console_.Login(server_, "ADMIN", testkit::kAdminPassword));
    ASSERT_TRUE(program_.Login(server_, "ADMIN", testkit::kAdminPassword));
  }
  void TearDown() override { unsetenv("VZK_TEST_AGENT_DIR"); }

  // The next message that reaches the console (its caller frees it).
  TIPC_MSG* Received() {
    TIPC_MSG* m = TSESS_GetMessage(console_.get(), TMSGQ_OLDEST, nullptr, 1, 1, 30000);
    EXPECT_FALSE(TIPC_IsBadPointer(m)) << "nothing reached the console";
    return TIPC_IsBadPointer(m) ? nullptr : m;
  }
  // A request from the program, handled by the console: its command id.
  TMSG_CMDID SendAndHandle(const std::string& data, int expected = 0) {
    const TMSG_CMDID id = program_.Send(TMSG_TYPE_DIALOG, console_.own(), data);
    TIPC_MSG* m = Received();
    if (m == nullptr) return id;
    EXPECT_EQ(TDYNDLG_HandleDialogRequest(console_.get(), m, qApp, nullptr), expected);
    TSESS_FreeMessage(m);
    return id;
  }
  std::vector<std::string> AgentCommands() {
    std::vector<std::string> lines;
    std::ifstream in(tree_.root() + "/TA.commands");
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Waits for the agent's n-th command and gives it.
  std::string AgentCommand(size_t n) {
    std::string got;
    EXPECT_TRUE(testkit::Eventually([&] {
      const auto lines = AgentCommands();
      if (lines.size() < n) return false;
      got = lines[n - 1];
      return true;
    })) << "the agent got " << AgentCommands().size() << " commands";
    return got;
  }
  int Execute(const char* parms, const char* path = "QORT.TA", const char* entity = "SRV1.db") {
    return TDYNDLG_ExecuteCommand(console_.get(), qApp, nullptr, path, entity, parms, 20000);
  }

  // The console session's message trace into log/CONSOLE.log; outlives the session, which
  // traces its logoff.
  struct Trace {
    HCFG cfg = nullptr;
    TSL_LOG* log = nullptr;
    void Bind(const std::string& root, HTSESS s) {
      cfg = TSL_CfgOpen((root + "/console.cfg").c_str(), TSL_CFG_READWRITE);
      ASSERT_FALSE(TSL_CfgBadHandle(cfg));
      const std::string dir = root + "/log";
      const int32_t on = 1, all = -1;
      TSL_CfgWrite(cfg, "LOGFILE/CONSOLE", "PATH", T_STRING, static_cast<long>(dir.size() + 1), dir.c_str());
      TSL_CfgWrite(cfg, "LOGFILE/CONSOLE", "MSGTRACE", T_LONG, 4, &on);
      TSL_CfgWrite(cfg, "LOGFILE/CONSOLE", "MSGTRACEBYTES", T_LONG, 4, &all);
      log = TSL_LogOpenEx(cfg, "CONSOLE", 0, 1);
      ASSERT_FALSE(TIPC_IsBadPointer(log));
      ASSERT_EQ(TSESS_SetConfig(s, cfg), 0);
      ASSERT_EQ(TSESS_SetTraceLog(s, log), 0);
    }
    ~Trace() {
      if (log != nullptr) TSL_LogClose(log);
      if (cfg != nullptr) TSL_CfgClose(cfg);
    }
  };

  testkit::InstallTree tree_;
  testkit::QorServer server_{tree_};
  Trace trace_;
  testkit::Session console_;
  testkit::Session program_;
  testkit::UiRecorder ui_;
  testkit::DialogDriver driver_{ui_};
};

// The text of a 540's answer.
std::string AnswerOf(const testkit::Reply& r) {
  return r.data.size() > 16 && Word(r.data, 12) > 0 ? std::string(r.data.c_str() + 16) : std::string();
}

TEST_F(DynDlgServer, ADialogRequestIsShownAndAnsweredToItsSender) {
  const struct {
    const char* name;
    std::function<void(testkit::DialogStep&)> act;
    int32_t result;
    const char* answer;  // nullptr: no text
  } cases[] = {
      {"OK", [](testkit::DialogStep& s) { s.Type(1002, "bob").Type(1004, "s3cr3t").Press(1); }, 1,
       "USER = bob ; PASSWORD = s3cr3t ; "},
      {"Cancel", [](testkit::DialogStep& s) { s.Press(2); }, 2, nullptr},
  };
  int32_t requestId = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::DialogStep step =
        driver_.Dialog(kDialogTemplateId).Do([](Dialog& d) { EXPECT_EQ(d.windowTitle(), QStringLiteral("Login")); });
    c.act(step);
    const TMSG_CMDID id = SendAndHandle(Request(0, ++requestId, 1, kLogin));
    const testkit::Reply r = program_.Wait(id);
    ASSERT_EQ(r.type, TMSG_TYPE_DIALOG_RTN);
    EXPECT_EQ(r.from.w[0], console_.own().w[0]);
    EXPECT_EQ(r.from.w[1], console_.own().w[1]);
    EXPECT_EQ(Word(r.data, 0), 0);
    EXPECT_EQ(Word(r.data, 4), requestId);
    EXPECT_EQ(Word(r.data, 8), c.result);
    if (c.answer == nullptr) {
      EXPECT_EQ(Word(r.data, 12), 0);
      EXPECT_EQ(r.data.size(), 20u);
    } else {
      EXPECT_EQ(Word(r.data, 12), static_cast<int32_t>(std::strlen(c.answer) + 1));
      EXPECT_EQ(std::string(r.data.c_str() + 16), c.answer);
      EXPECT_EQ(r.data.size(), 16 + std::strlen(c.answer) + 1 + 4);
    }
  }
}

// What the operator types cannot re-parse the answer: values with separators, braces or
// quotes arrive in braces and read back whole with the parameter-list reader; plain values
// are written as they always were.
TEST_F(DynDlgServer, TypedValuesReachTheRequesterWholeAndPlainOnesAsBefore) {
  const struct {
    const char* user;
    const char* password;
    const char* answer;  // the 540's text
  } cases[] = {
      // Written as they always were.
      {"bob", "s3cr3t", "USER = bob ; PASSWORD = s3cr3t ; "},
      {"", "", "USER =  ; PASSWORD =  ; "},
      {"Jane Doe", "pass word", "USER = Jane Doe ; PASSWORD = pass word ; "},
      {"DOMAIN\\ops", "a=b=c", "USER = DOMAIN\\ops ; PASSWORD = a=b=c ; "},
      {"ops@host", "%s%d", "USER = ops@host ; PASSWORD = %s%d ; "},
      // In braces.
      {"ops", "s3cret;x", "USER = ops ; PASSWORD = {s3cret;x} ; "},
      {"ops ; PASSWORD = zzz", "real", "USER = {ops ; PASSWORD = zzz} ; PASSWORD = real ; "},
      {"a,b", "{x}", "USER = {a,b} ; PASSWORD = {{x}} ; "},
      {"\"quoted; user\"", "{}{}", "USER = {\"quoted; user\"} ; PASSWORD = {{}{}} ; "},
  };
  int32_t requestId = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    driver_.Dialog(kDialogTemplateId).Type(1002, c.user).Type(1004, c.password).Press(1);
    const TMSG_CMDID id = SendAndHandle(Request(0, ++requestId, 1, kLogin));
    const testkit::Reply r = program_.Wait(id);
    ASSERT_EQ(r.type, TMSG_TYPE_DIALOG_RTN);
    EXPECT_EQ(Word(r.data, 8), 1);
    const std::string answer = AnswerOf(r);
    EXPECT_EQ(answer, c.answer);
    // The requester's reading: two fields, each with what was typed.
    std::unique_ptr<TPARMLIST, decltype(&TSL_ParmFree)> l(TSL_ParmAlloc(answer.c_str()), TSL_ParmFree);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(TSL_ParmGetParmCount(l.get()), 2);
    char buf[256] = {};
    for (const auto& [name, typed] : {std::pair<const char*, const char*>{"USER", c.user}, {"PASSWORD", c.password}}) {
      if (*typed == '\0') {
        EXPECT_EQ(TSL_ParmGetValCount(l.get(), name), 0) << name;
        continue;
      }
      ASSERT_EQ(TSL_ParmGetValCount(l.get(), name), 1) << name;
      TSL_ParmGetVal(l.get(), name, 0, buf, sizeof buf);
      EXPECT_EQ(std::string(buf), typed) << name;
    }
  }
}

// A value braces cannot carry is refused at OK like a blank required field: the reason in
// the status line, or in a message box without one, the dialog stays open and no answer
// goes until the operator mends it.
TEST_F(DynDlgServer, AValueWhoseBracesDoNotPairUpIsRefusedAndNothingIsSent) {
  const std::string reason = "The value of PASSWORD holds braces or quotes that do not pair up";
  // With a status line.
  driver_.Dialog(kDialogTemplateId)
      .Type(1002, "bob")
      .Type(1004, "x};USER={root")
      .Press(1)
      .Do([&](Dialog& d) {
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.ItemText(210), reason);
        EXPECT_EQ(d.focusWidget(), d.Item(1004));
        EXPECT_EQ(ui_.beeps, std::vector<uint32_t>{vzk::ui::kMbIconExclamation});
      })
      .Type(1004, "x{}")
      .Press(1);
  TMSG_CMDID id = SendAndHandle(Request(0, 7, 1, std::string(kLogin) + "DLGERR;"));
  testkit::Reply r = program_.Wait(id);
  EXPECT_EQ(Word(r.data, 4), 7);
  EXPECT_EQ(AnswerOf(r), "USER = bob ; PASSWORD = {x{}} ; ");

  // Without one: a box; then Cancel, and the answer is the cancel's.
  auto step = driver_.Dialog(kDialogTemplateId).Type(1004, "say \"hi").Press(1);
  driver_.Box(reason, vzk::ui::kIdOk);
  step.Do([](Dialog& d) { EXPECT_TRUE(d.isVisible()); }).Press(2);
  id = SendAndHandle(Request(0, 8, 1, kLogin));
  r = program_.Wait(id);
  EXPECT_EQ(Word(r.data, 4), 8);
  EXPECT_EQ(Word(r.data, 8), 2);
  EXPECT_EQ(AnswerOf(r), "");
  EXPECT_TRUE(driver_.Finished());
}

TEST_F(DynDlgServer, NoReplyWantedSendsNothingAndOtherMessagesAreNotRequests) {
  // Reply not wanted: the dialog runs, and the next answer the program gets is the next
  // request's.
  driver_.Dialog(kDialogTemplateId).Press(1);
  SendAndHandle(Request(0, 1, 0, "X=1"));
  driver_.Dialog(kDialogTemplateId).Press(1);
  SendAndHandle(Request(0, 2, 1, "X=2"));
  const testkit::Reply r = program_.Next();
  ASSERT_EQ(r.type, TMSG_TYPE_DIALOG_RTN);
  EXPECT_EQ(Word(r.data, 4), 2);

  // Word 0 not 0, or not a dialog request at all: -1, and no dialog.
  SendAndHandle(Request(1, 3, 1, "X=3"), -1);
  program_.Send(TMSG_TYPE_COMMAND, console_.own(), std::string("X=4", 4));
  TIPC_MSG* m = Received();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(TDYNDLG_HandleDialogRequest(console_.get(), m, qApp, nullptr), -1);
  TSESS_FreeMessage(m);
  EXPECT_EQ(TDYNDLG_HandleDialogRequest(console_.get(), nullptr, qApp, nullptr), -1);
  // A 530 shorter than its words, made here (the server would not pass it on).
  const TMSG_TRIPLE to = console_.own();
  const char shortData[8] = {};
  TIPC_MSG* bad = TMSG_WrapMessage(TMSG_BuildMessage(TMSG_TYPE_DIALOG, nullptr, nullptr, nullptr, 1, &to, 8, shortData));
  ASSERT_FALSE(TIPC_IsBadPointer(bad));
  EXPECT_EQ(TDYNDLG_HandleDialogRequest(console_.get(), bad, qApp, nullptr), -1);
  TMSG_FreeMessage(bad);
}

TEST_F(DynDlgServer, LongTemplatesAndAnswersTravelWhole) {
  // Twenty fields of 300 characters: a template and an answer far beyond any fixed block.
  std::string templ = "DLGTITLE=Many";
  std::string expected;
  for (int i = 0; i < 20; ++i) {
    const std::string key = "F" + std::to_string(i), value(300, static_cast<char>('a' + i));
    templ += ";" + key + "=" + value;
    expected += key + " = " + value + " ; ";
  }
  ASSERT_GT(templ.size(), 4096u);
  driver_.Dialog(kDialogTemplateId).Press(1);
  const TMSG_CMDID id = SendAndHandle(Request(0, 9, 1, templ));
  const testkit::Reply r = program_.Wait(id);
  ASSERT_EQ(r.type, TMSG_TYPE_DIALOG_RTN);
  EXPECT_EQ(Word(r.data, 12), static_cast<int32_t>(expected.size() + 1));
  EXPECT_EQ(std::string(r.data.c_str() + 16), expected);
}

TEST_F(DynDlgServer, ConsoleCommandsReachTheAgentAsTheOperatorAnswered) {
  // Without a template the wrapped command goes as it stands, placeholders and all.
  driver_.Box("Command completed successfully!", vzk::ui::kIdOk);
  EXPECT_EQ(Execute("CMD={backup @ENTITYID@}"), 0);
  EXPECT_EQ(AgentCommand(1), "EXECUTECMD SRV1.db;CMD={backup SRV1.db};USER=@USER@;PASSWORD=@PASSWORD@;");
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].caption, "");

  driver_.Box("Command completed successfully!", vzk::ui::kIdOk);
  EXPECT_EQ(Execute("COMMAND=restart @ENTITYID@;DIRECTCMD=YES"), 0);
  EXPECT_EQ(AgentCommand(2), "restart SRV1.db");

  // OK fills the placeholders with what the operator typed, each value in braces.
  const std::string withLogin = std::string("CMD={backup};DLGTEMPLATE={") + kLogin + "}";
  driver_.Dialog(kDialogTemplateId).Type(1002, "bob").Type(1004, "p w;x,y").Press(1);
  driver_.Box("Command completed successfully!", vzk::ui::kIdOk);
  EXPECT_EQ(Execute(withLogin.c_str()), 0);
  EXPECT_EQ(AgentCommand(3), "EXECUTECMD SRV1.db;CMD={backup};USER={bob};PASSWORD={p w;x,y};");

  // Cancel sends nothing; a value that would break its braces is refused in the dialog, which
  // stays open until cancelled: the agent's next command is the one after them.
  driver_.Dialog(kDialogTemplateId).Press(2);
  EXPECT_EQ(Execute(withLogin.c_str()), 0);
  auto step = driver_.Dialog(kDialogTemplateId).Type(1002, "bob").Type(1004, "x};USER={root").Press(1);
  driver_.Box("The value of PASSWORD holds braces or quotes that do not pair up", vzk::ui::kIdOk);
  step.Press(2);
  EXPECT_EQ(Execute(withLogin.c_str()), 0);
  driver_.Box("Command completed successfully!", vzk::ui::kIdOk);
  EXPECT_EQ(Execute("CMD=after;DIRECTCMD=TRUE"), 0);
  EXPECT_EQ(AgentCommand(4), "after");
  EXPECT_EQ(AgentCommands().size(), 4u);
  EXPECT_TRUE(driver_.Finished());
}

TEST_F(DynDlgServer, OutcomesAndFailuresOfConsoleCommands) {
  // A refused command: its status text in a box when the list asks for it, else no box.
  driver_.Box("Refused as asked", vzk::ui::kIdOk);
  EXPECT_EQ(Execute("CMD=refuse;STATUSMESSAGEBOX"), 0);
  EXPECT_EQ(Execute("CMD=refuse"), 0);
  EXPECT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(AgentCommands().size(), 2u);

  const struct {
    const char* name;
    const char* parms;
    const char* path;
    const char* entity;
    const char* box;  // the operator is told; nullptr: not
  } failures[] = {
      {"no path", "CMD=x", "", "E", nullptr},
      {"no entity", "CMD=x", "QORT.TA", nullptr, nullptr},
      {"no parameters", "", "QORT.TA", "E", nullptr},
      {"no command", "DLGTEMPLATE={X=1}", "QORT.TA", "E", nullptr},
      {"unknown agent", "CMD=x", "QORT.NOSUCHAGENT", "E", nullptr},
      {"unwrappable", "CMD=a}b", "QORT.TA", "E",
       "The command holds braces or quotes that do not pair up; the command was not sent."},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    if (f.box != nullptr) driver_.Box(f.box, vzk::ui::kIdOk);
    TSL_ResetStatus(0);
    EXPECT_EQ(TDYNDLG_ExecuteCommand(console_.get(), qApp, nullptr, f.path, f.entity, f.parms, 20000), -1);
    EXPECT_GT(TSL_GetStatusCount(), 0);
  }
  EXPECT_EQ(TDYNDLG_ExecuteCommand(nullptr, qApp, nullptr, "QORT.TA", "E", "CMD=x", 2000), -1);
  EXPECT_EQ(AgentCommands().size(), 2u);
}

TEST_F(DynDlgServer, TheTraceOfAConsoleCommandMasksThePassword) {
  trace_.Bind(tree_.root(), console_.get());
  driver_.Dialog(kDialogTemplateId).Type(1002, "bob").Type(1004, "top secret;pw").Press(1);
  const std::string parms = std::string("CMD=refuse;DLGTEMPLATE={") + kLogin + "}";
  EXPECT_EQ(Execute(parms.c_str()), 0);
  EXPECT_EQ(AgentCommand(1), "EXECUTECMD SRV1.db;CMD={refuse};USER={bob};PASSWORD={top secret;pw};");

  const std::string trace = tree_.Log("CONSOLE");
  EXPECT_THAT(trace, HasSubstr("USER={bob};PASSWORD=********;"));
  EXPECT_THAT(trace, Not(HasSubstr("secret")));
  // The failure's own report on the status stack names the command masked too.
  char* dump = nullptr;
  size_t dumpSize = 0;
  FILE* out = open_memstream(&dump, &dumpSize);
  ASSERT_NE(out, nullptr);
  TSL_PrintStatus(out);
  std::fclose(out);
  const std::string stack(dump, dumpSize);
  std::free(dump);
  EXPECT_THAT(stack, HasSubstr("Error executing cmd: EXECUTECMD SRV1.db"));
  EXPECT_THAT(stack, Not(HasSubstr("secret")));
}

}  // namespace
