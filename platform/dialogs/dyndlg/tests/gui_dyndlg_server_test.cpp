// Dynamic dialogs through the real server: dialog requests (530) sent by another session and
// answered with 540, and console commands for the test agent that ask the operator first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "tsl/cfg.h"
#include "tsl/log.h"
#include "tsl/status.h"
#include "vzk/dialogs/dyndlg.h"

namespace {

using dyndlg_test::Click;
using dyndlg_test::Type;
using dyndlg_test::WhenDialogRuns;
using tdyndlg::DynDialog;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kLogin = "DLGTITLE=Login;USER=;PASSWORD={,STYLE=PAS};DLGRESULT=OKCANCEL;";

int32_t Word(const std::string& d, size_t at) {
  int32_t v = 0;
  if (at + 4 <= d.size()) std::memcpy(&v, d.data() + at, 4);
  return v;
}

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
};

TEST_F(DynDlgServer, ADialogRequestIsShownAndAnsweredToItsSender) {
  const struct {
    const char* name;
    std::function<void(DynDialog*)> act;
    int32_t result;
    const char* answer;  // nullptr: no text
  } cases[] = {
      {"OK",
       [](DynDialog* d) {
         Type(d, 1002, "bob");
         Type(d, 1004, "s3cr3t");
         Click(d, 1);
       },
       1, "USER = bob ; PASSWORD = s3cr3t ; "},
      {"Cancel", [](DynDialog* d) { Click(d, 2); }, 2, nullptr},
  };
  int32_t requestId = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WhenDialogRuns([&](DynDialog* d) {
      EXPECT_EQ(d->windowTitle(), QStringLiteral("Login"));
      c.act(d);
      return true;
    });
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

TEST_F(DynDlgServer, NoReplyWantedSendsNothingAndOtherMessagesAreNotRequests) {
  // Reply not wanted: the dialog runs, and the next answer the program gets is the next
  // request's.
  WhenDialogRuns([](DynDialog* d) {
    Click(d, 1);
    return true;
  });
  SendAndHandle(Request(0, 1, 0, "X=1"));
  WhenDialogRuns([](DynDialog* d) {
    Click(d, 1);
    return true;
  });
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
  WhenDialogRuns([](DynDialog* d) {
    Click(d, 1);
    return true;
  });
  const TMSG_CMDID id = SendAndHandle(Request(0, 9, 1, templ));
  const testkit::Reply r = program_.Wait(id);
  ASSERT_EQ(r.type, TMSG_TYPE_DIALOG_RTN);
  EXPECT_EQ(Word(r.data, 12), static_cast<int32_t>(expected.size() + 1));
  EXPECT_EQ(std::string(r.data.c_str() + 16), expected);
}

TEST_F(DynDlgServer, ConsoleCommandsReachTheAgentAsTheOperatorAnswered) {
  testkit::UiRecorder ui;
  // Without a template the wrapped command goes as it stands, placeholders and all.
  EXPECT_EQ(Execute("CMD={backup @ENTITYID@}"), 0);
  EXPECT_EQ(AgentCommand(1), "EXECUTECMD SRV1.db;CMD={backup SRV1.db};USER=@USER@;PASSWORD=@PASSWORD@;");
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Command completed successfully!");
  EXPECT_EQ(ui.boxes[0].caption, "");

  EXPECT_EQ(Execute("COMMAND=restart @ENTITYID@;DIRECTCMD=YES"), 0);
  EXPECT_EQ(AgentCommand(2), "restart SRV1.db");

  // OK fills the placeholders with what the operator typed, each value in braces.
  const std::string withLogin = std::string("CMD={backup};DLGTEMPLATE={") + kLogin + "}";
  WhenDialogRuns([](DynDialog* d) {
    Type(d, 1002, "bob");
    Type(d, 1004, "p w;x,y");
    Click(d, 1);
    return true;
  });
  EXPECT_EQ(Execute(withLogin.c_str()), 0);
  EXPECT_EQ(AgentCommand(3), "EXECUTECMD SRV1.db;CMD={backup};USER={bob};PASSWORD={p w;x,y};");

  // Cancel sends nothing; a value that would break its braces is refused and sends nothing:
  // the agent's next command is the one after them.
  WhenDialogRuns([](DynDialog* d) {
    Click(d, 2);
    return true;
  });
  EXPECT_EQ(Execute(withLogin.c_str()), 0);
  WhenDialogRuns([](DynDialog* d) {
    Type(d, 1002, "bob");
    Type(d, 1004, "x};USER={root");
    Click(d, 1);
    return true;
  });
  ui.boxes.clear();
  EXPECT_EQ(Execute(withLogin.c_str()), -1);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text,
            "The value of PASSWORD holds braces or quotes that do not pair up; the command was not sent.");
  EXPECT_EQ(Execute("CMD=after;DIRECTCMD=TRUE"), 0);
  EXPECT_EQ(AgentCommand(4), "after");
  EXPECT_EQ(AgentCommands().size(), 4u);
}

TEST_F(DynDlgServer, OutcomesAndFailuresOfConsoleCommands) {
  testkit::UiRecorder ui;
  // A refused command: its status text in a box when the list asks for it, else no box.
  EXPECT_EQ(Execute("CMD=refuse;STATUSMESSAGEBOX"), 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Refused as asked");
  EXPECT_EQ(Execute("CMD=refuse"), 0);
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(AgentCommands().size(), 2u);

  const struct {
    const char* name;
    const char* parms;
    const char* path;
    const char* entity;
  } failures[] = {
      {"no path", "CMD=x", "", "E"},
      {"no entity", "CMD=x", "QORT.TA", nullptr},
      {"no parameters", "", "QORT.TA", "E"},
      {"no command", "DLGTEMPLATE={X=1}", "QORT.TA", "E"},
      {"unknown agent", "CMD=x", "QORT.NOSUCHAGENT", "E"},
      {"unwrappable", "CMD=a}b", "QORT.TA", "E"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    TSL_ResetStatus(0);
    EXPECT_EQ(TDYNDLG_ExecuteCommand(console_.get(), qApp, nullptr, f.path, f.entity, f.parms, 20000), -1);
    EXPECT_GT(TSL_GetStatusCount(), 0);
  }
  EXPECT_EQ(TDYNDLG_ExecuteCommand(nullptr, qApp, nullptr, "QORT.TA", "E", "CMD=x", 2000), -1);
  EXPECT_EQ(AgentCommands().size(), 2u);
}

TEST_F(DynDlgServer, TheTraceOfAConsoleCommandMasksThePassword) {
  trace_.Bind(tree_.root(), console_.get());
  testkit::UiRecorder ui;
  WhenDialogRuns([](DynDialog* d) {
    Type(d, 1002, "bob");
    Type(d, 1004, "top secret;pw");
    Click(d, 1);
    return true;
  });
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
