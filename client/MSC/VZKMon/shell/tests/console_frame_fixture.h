#pragma once
// The console's frame on a database built from a load text, with an application object that
// counts the Connect commands it receives, and the message boxes, beeps and help requests
// recorded.
#include <QCoreApplication>
#include <QTest>
#include <memory>
#include <string>

#include "shell_fixture.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/console_app.h"
#include "vzkmon/console_bitmaps.h"
#include "vzkmon/main_frame.h"

namespace vzkmon_test {

class CountingApp : public ConsoleApp {
 public:
  using ConsoleApp::ConsoleApp;
  void OnConnect() override { ++connects; }
  int connects = 0;
};

class ConsoleFrameTest : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    RegisterConsoleBitmaps();
  }
  void TearDown() override {
    frame_.reset();
    app_.reset();
    TempFolder::TearDown();
  }

  // The console's database from load lines.
  std::string Db(const std::string& text) {
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind("vzkccom.cfg", 0) == 0) fs::remove(e.path());
    db_ = BuildCfg("vzkccom.cfg", text);
    return db_;
  }
  // The application and its frame on the database; false when the frame was not created.
  bool Load(const std::string& title = "Zelko Varnosk") {
    frame_.reset();
    app_.reset();
    app_ = std::make_unique<CountingApp>(db_);
    frame_ = std::make_unique<CMainFrame>(db_);
    app_->SetMainFrame(frame_.get());
    return frame_->LoadFrame(title);
  }
  // Delivers the messages posted so far and those they post in turn.
  static void Settle() {
    for (int i = 0; i < 4; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }
  // The start-up handler has run to its end: the Connect it posts has arrived.
  bool StartedUp() {
    return QTest::qWaitFor([this] { return app_->connects > 0; }, 10000);
  }

  testkit::UiRecorder ui_;
  std::string db_;
  std::unique_ptr<CountingApp> app_;
  std::unique_ptr<CMainFrame> frame_;
};

}  // namespace vzkmon_test
