#pragma once
// What the edit control's tests share: an installation tree whose test agent serves scripted
// collections through the real server, the edit module registered in the tree's hive, a
// window definition database loaded from a load text, and hosts that start edit controls on
// the client session as a monitor window does.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tarnctl/ctl_ids.h"
#include "testkit/collection_tree.h"
#include "testkit/control_host.h"
#include "testkit/ui_recorder.h"
#include "tsl/cfg.h"
#include "tsl/cfgtext.h"
#include "testkit/register_control_modules.h"

namespace edit_test {

inline const char* EditClassId() { return tarnctl::CtlIdentityOf(tarnctl::CtlKind::kEdit).classId; }

// The lines of a text file, none when it is not there.
inline std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class EditTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testkit::RegisterControlModules({TARNEDIT_MODULE}));
  }

  // Starts the server and the agent, and readies the client session as the console does.
  void Start() {
    ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
    ASSERT_EQ(TDATA_SetNotifyMessage(t.client.get(), 1324), 0);
  }

  // The window definitions: lines "path,name,TYPE,value" below Windows/ORACLE/W1/Versions/1.0
  // (a path beginning with "/" is taken from the root), loaded into a database of the tree.
  std::string Definitions(const std::vector<std::string>& lines, const std::string& name = "defs.cfg") {
    const std::string cfg = t.tree.root() + "/" + name;
    std::ostringstream text;
    for (const std::string& l : lines) {
      if (!l.empty() && l[0] == '/') text << l.substr(1) << "\n";
      else text << "Windows/ORACLE/W1/Versions/1.0" << (l.empty() || l[0] == ',' ? "" : "/") << l << "\n";
    }
    std::ofstream(cfg + ".txt") << text.str();
    std::filesystem::remove(cfg);
    HCFG h = TSL_CfgOpen(cfg.c_str(), TSL_CFG_READWRITE);
    EXPECT_FALSE(TSL_CfgBadHandle(h));
    EXPECT_EQ(TSL_CfgLoadNoPrintfs(h, (cfg + ".txt").c_str()), 0) << text.str();
    TSL_CfgClose(h);
    return cfg;
  }

  // A host for control E1 of window W1 on the entity SRV1.DB1 of agent TA.
  std::unique_ptr<testkit::ControlHost> Host(const std::string& cfg, const std::string& control = "E1") {
    auto h = std::make_unique<testkit::ControlHost>();
    h->context.cfgFile = cfg;
    h->context.entity = CTarnCEntity("QORT", "TA", "SRV1", "DB1", "ORACLE", "1.0", "", "", "MODE=PROD;");
    h->context.window = "W1";
    h->context.control = control;
    std::string error;
    EXPECT_TRUE(h->Create(EditClassId(), &error)) << error;
    return h;
  }

  static QPlainTextEdit* Edit(testkit::ControlHost& h) {
    return h.control() != nullptr ? qobject_cast<QPlainTextEdit*>(h.control()->ControlWindow()) : nullptr;
  }
  static std::string Text(testkit::ControlHost& h) {
    QPlainTextEdit* e = Edit(h);
    return e != nullptr ? e->toPlainText().toStdString() : std::string("(no window)");
  }
  // Waits until the control shows text.
  static bool Shows(testkit::ControlHost& h, const std::string& text, int ms = 30000) {
    return QTest::qWaitFor([&] { return Text(h) == text; }, ms);
  }

  // The agent's records.
  std::vector<std::string> Record(const std::string& suffix) const { return FileLines(t.dir() + "/TA" + suffix); }
  bool WaitRecord(const std::string& suffix, size_t lines, int ms = 30000) const {
    return QTest::qWaitFor([&] { return Record(suffix).size() >= lines; }, ms);
  }

  // Gives the client session a database of its own data-object definitions, kept open until
  // the session is gone (a session cannot be given none again).
  void SessionDefinitions(const std::vector<std::string>& lines) {
    sessionCfg_.h = TSL_CfgOpen(Definitions(lines, "session.cfg").c_str(), 0);
    ASSERT_FALSE(TSL_CfgBadHandle(sessionCfg_.h));
    ASSERT_EQ(TSESS_SetConfig(t.client.get(), sessionCfg_.h), 0);
  }

 private:
  struct OpenCfg {
    HCFG h = nullptr;
    ~OpenCfg() {
      if (h != nullptr) TSL_CfgClose(h);
    }
  } sessionCfg_;

 protected:
  testkit::CollectionTree t;
  testkit::UiRecorder ui;
};

}  // namespace edit_test
