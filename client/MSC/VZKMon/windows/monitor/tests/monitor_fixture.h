#pragma once
// What the monitor window tests share: a console stand-in (main frame, application with the
// monitor document template, the monitor host holding the session, icons and log settings),
// the recording control module registered in a store of the test's own, window definitions
// loaded from load texts, and the records of the controls of a window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QMdiSubWindow>
#include <QTest>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "defs_fixture.h"
#include "monitor_template.h"
#include "testkit/register_control_modules.h"
#include "testkit/ui_recorder.h"
#include "vzk/ole/registration.h"
#include "vzk/ui/document.h"
#include "vzk/ui/frame.h"
#include "vzkmon/child_frame.h"
#include "vzkmon/icon.h"
#include "vzkmon/monitor_host.h"
#include "vzkmon/qxmon_doc.h"
#include "vzkmon/qxmon_view.h"

namespace monitor_test {

// An icon of one colour.
inline QIcon Solid(Qt::GlobalColor c) {
  QPixmap p(32, 32);
  p.fill(c);
  return QIcon(p);
}

class Console {
 public:
  Console() {
    SetMonitorHost(&host);
    host.mainFrame = &main;
    app.SetMainFrame(&main);
    monitor_test::AddMonitorTemplate(app);
    main.resize(1000, 800);
    main.show();
    SetIcon("DEFAULT.ICO", Solid(Qt::darkGreen));
  }
  ~Console() {
    app.CloseAllDocuments();
    SetMonitorHost(nullptr);
  }

  // An icon in the host's cache (a null icon: a window without one).
  void SetIcon(const std::string& name, const QIcon& icon) {
    auto i = std::make_unique<CTarnCIcon>();
    i->SetName(name);
    i->SetIconHandle(icon);
    host.icons = std::make_unique<CTarnCIconArray>();
    host.icons->Add(std::move(i));
  }

  // Opens window of the entity through the window to open next; the document, or none.
  CTarnQXMonDoc* Open(const std::string& window, const std::string& parms = {},
                      const CTarnCEntity& entity = defs_test::Entity()) {
    const size_t before = app.Documents().size();
    host.SetPendingWindowName(window);
    host.SetPendingEntity(entity);
    host.SetPendingParameters(parms);
    host.OpenPendingWindow();
    const auto docs = app.Documents();
    return docs.size() > before ? dynamic_cast<CTarnQXMonDoc*>(docs.back()) : nullptr;
  }

  static CTarnQXMonView* View(CTarnQXMonDoc* d) { return d != nullptr ? d->FirstView() : nullptr; }
  static CChildFrame* Frame(CTarnQXMonDoc* d) { return d != nullptr ? d->FirstFrame() : nullptr; }
  // Waits for the start sequence of the window and its frame's start-up.
  static bool Started(CTarnQXMonDoc* d, int ms = 10000) {
    return QTest::qWaitFor([&] { return View(d) != nullptr && View(d)->ControlsStarted(); }, ms);
  }

  CTarnBasicMonitorHost host;
  vzk::ui::MainFrame main;
  vzk::ui::App app;
};

// The recording module in a store of this test; window definitions in a folder of its own.
class MonitorWindow : public defs_test::CfgFolder {
 protected:
  void SetUp() override {
    CfgFolder::SetUp();
    setenv("VZK_REGISTRY_SYSTEM", Path("system.cfg").c_str(), 1);
    ASSERT_TRUE(testkit::RegisterControlModules({RECORDING_MODULE}));
    console_ = std::make_unique<Console>();
  }
  void TearDown() override {
    console_.reset();
    unsetenv("VZK_REGISTRY_SYSTEM");
    CfgFolder::TearDown();
  }

  // Lines "path,name,TYPE,value" below Windows/NUV/<window>/Versions/1.0 ("/" at the start:
  // from the root); the console's own database, which is every type's too.
  std::string Defs(const std::vector<std::string>& lines, const std::string& window = "W1") {
    std::ostringstream text;
    for (const std::string& l : lines) {
      if (!l.empty() && l[0] == '/') text << l.substr(1) << "\n";
      else text << "Windows/NUV/" << window << "/Versions/1.0" << (l.empty() || l[0] == ',' ? "" : "/") << l << "\n";
    }
    all_ += text.str();
    const std::string cfg = Cfg(all_);
    console_->host.configFile = cfg;
    return cfg;
  }

  // The lines the control of item i recorded.
  static std::vector<std::string> Record(CTarnQXMonDoc* d, size_t i) {
    std::vector<std::string> out;
    if (d == nullptr || i >= d->Items().size() || d->Items()[i]->GetControl() == nullptr) return out;
    vzk::ole::Variant r;
    vzk::ole::CallMethod(*d->Items()[i]->GetControl(), 900, {}, &r);
    std::istringstream in(r.AsString() != nullptr ? *r.AsString() : "");
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // Only the lines of one member.
  static std::vector<std::string> Calls(CTarnQXMonDoc* d, size_t i, const std::string& member) {
    std::vector<std::string> out;
    for (const std::string& l : Record(d, i))
      if (l.rfind(member + "(", 0) == 0) out.push_back(l);
    return out;
  }
  static void Fire(CTarnQXMonDoc* d, size_t i, int32_t id, const std::string& text = {}) {
    ASSERT_TRUE(d != nullptr && i < d->Items().size() && d->Items()[i]->GetControl() != nullptr);
    vzk::ole::CallMethod(*d->Items()[i]->GetControl(), 901, {vzk::ole::Variant::Int32(id), vzk::ole::Variant::String(text)});
  }

  Console& console() { return *console_; }

  std::unique_ptr<Console> console_;
  testkit::UiRecorder ui;
  std::string all_;
};

}  // namespace monitor_test
