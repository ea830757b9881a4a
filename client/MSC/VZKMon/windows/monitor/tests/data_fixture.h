#pragma once
// The monitor window against the real server: an installation tree whose test agent serves
// scripted collections, the edit control registered in the tree's store, the console's session
// logged in to the server and its messages handed to the data objects on the event loop, as
// the console's session pump does.
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/collection_tree.h"
#include "monitor_template.h"
#include "testkit/ui_recorder.h"
#include "tsl/cfg.h"
#include "tsl/cfgtext.h"
#include "testkit/register_control_modules.h"
#include "vzk/ui/document.h"
#include "vzk/ui/frame.h"
#include "vzkmon/child_frame.h"
#include "vzkmon/icon.h"
#include "vzkmon/monitor_host.h"
#include "vzkmon/qxmon_doc.h"
#include "vzkmon/qxmon_view.h"

namespace monitor_data {

inline std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class MonitorData : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testkit::RegisterControlModules({TARNEDIT_MODULE}));
    SetMonitorHost(&host);
    host.mainFrame = &main;
    app.SetMainFrame(&main);
    monitor_test::AddMonitorTemplate(app);
    auto icon = std::make_unique<CTarnCIcon>();
    icon->SetName("DEFAULT.ICO");
    QPixmap p(32, 32);
    p.fill(Qt::darkCyan);
    icon->SetIconHandle(QIcon(p));
    host.icons->Add(std::move(icon));
    main.resize(900, 640);
  }
  void TearDown() override {
    app.CloseAllDocuments();
    pump_.reset();
    SetMonitorHost(nullptr);
  }

  // The server, its agent and the console's session; the session's messages are then taken
  // on each turn of the event loop.
  void Start() {
    ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
    // The console's data objects announce themselves with the controls' data-ready message.
    ASSERT_EQ(TDATA_SetNotifyMessage(t.client.get(), 1324), 0);
    host.session = t.client.get();
    pump_ = std::make_unique<QTimer>();
    pump_->setInterval(5);
    QObject::connect(pump_.get(), &QTimer::timeout, [this] {
      for (int i = 0; i < 64; ++i) {
        TIPC_MSG* m = TSESS_GetMessage(host.session, TMSGQ_OLDEST, nullptr, 1, 1, 0);
        if (m == nullptr || TIPC_IsBadPointer(m)) return;
        if (TDATA_ProcessMessage(host.session, m) <= 0) TSESS_FreeMessage(m);
      }
    });
    pump_->start();
  }

  // Lines "path,name,TYPE,value" below Windows/ORACLE/W1/Versions/1.0 ("/" at the start: from
  // the root): the console's database, which names no module database of its own.
  std::string Definitions(const std::vector<std::string>& lines) {
    const std::string cfg = t.tree.root() + "/vzkccom.cfg";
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
    host.configFile = cfg;
    return cfg;
  }

  static CTarnCEntity Entity() { return CTarnCEntity("QORT", "TA", "SRV1", "DB1", "ORACLE", "1.0", "", "", "MODE=PROD;"); }

  CTarnQXMonDoc* Open(const std::string& parms = {}) {
    const size_t before = app.Documents().size();
    host.SetPendingWindowName("W1");
    host.SetPendingEntity(Entity());
    host.SetPendingParameters(parms);
    host.OpenPendingWindow();
    const auto docs = app.Documents();
    return docs.size() > before ? dynamic_cast<CTarnQXMonDoc*>(docs.back()) : nullptr;
  }

  static std::string Text(CTarnQXMonDoc* d, size_t i = 0) {
    if (d == nullptr || i >= d->Items().size()) return "(no item)";
    auto* e = qobject_cast<QPlainTextEdit*>(d->Items()[i]->GetInPlaceWindow());
    return e != nullptr ? e->toPlainText().toStdString() : std::string("(no window)");
  }
  static bool Shows(CTarnQXMonDoc* d, const std::string& text, size_t i = 0, int ms = 30000) {
    return QTest::qWaitFor([&] { return Text(d, i) == text; }, ms);
  }

  std::vector<std::string> Record(const std::string& suffix) const { return FileLines(t.dir() + "/TA" + suffix); }
  bool WaitRecord(const std::string& suffix, size_t lines, int ms = 30000) const {
    return QTest::qWaitFor([&] { return Record(suffix).size() >= lines; }, ms);
  }

  testkit::CollectionTree t;
  testkit::UiRecorder ui;
  CTarnBasicMonitorHost host;
  vzk::ui::MainFrame main;
  vzk::ui::App app;
  std::unique_ptr<QTimer> pump_;
};

}  // namespace monitor_data
