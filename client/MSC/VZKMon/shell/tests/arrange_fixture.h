#pragma once
// The real console logged in to a real QOR with the test agent, with windows W1 of one
// ORACLE entity that may become small tiles (one edit control each), for the tests of their
// arrangement.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "logged_in_console.h"
#include "vzkmon/child_frame.h"
#include "vzkmon/monitor_host.h"
#include "vzkmon/qxmon_doc.h"
#include "vzkmon/qxmon_view.h"

namespace arrange_test {

constexpr int kWaitMs = 30000;

class ConsoleArrange : public vzkmon_test::LoggedInConsole {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartQor({TARNEDIT_MODULE}));
    std::ofstream(AgentScript())
        << "pace 600000\ncolumns NAME:STRING:24 STATE:STRING:16\nround\nora_pmon_DB1 ' running\\n'\n";
    ASSERT_NO_FATAL_FAILURE(StartConsole(ConsoleDb("Windows/ORACLE/W1/Versions/1.0,Name,STRING,Processes @ROW@\n"
                                                   "Windows/ORACLE/W1/Versions/1.0,SmallModeAvailable,LONG,1\n"
                                                   "Windows/ORACLE/W1/Versions/1.0,WindowWidth,LONG,300\n"
                                                   "Windows/ORACLE/W1/Versions/1.0,WindowHeight,LONG,200\n"
                                                   "Windows/ORACLE/W1/Versions/1.0/Controls/E1,Type,STRING,EDIT\n"
                                                   "Windows/ORACLE/W1/Versions/1.0/Controls/E1/DataObjects/PS,Type,"
                                                   "STRING,TABLE\n" +
                                                   extra_)));
    frame_->resize(900, 700);
  }

  // Window W1 for row n (each row its own window), started.
  CChildFrame* Open(int row) {
    const size_t before = app_->Documents().size();
    frame_->SetSelectedEntity(CTarnCEntity("QORM", "TA1", "SRV1", "DB1", "ORACLE", "1.0", "", "", ""));
    frame_->SetNextWindow("W1", "ROW=" + std::to_string(row) + ";");
    ::MonitorHost()->OpenPendingWindow();
    const auto docs = app_->Documents();
    if (docs.size() <= before) return nullptr;
    auto* d = dynamic_cast<CTarnQXMonDoc*>(docs.back());
    CChildFrame* f = d != nullptr ? d->FirstFrame() : nullptr;
    if (f == nullptr || !QTest::qWaitFor([&] { return f->SmallModeAvailable() && f->SubWindow()->isVisible(); }, kWaitMs))
      return nullptr;
    return f;
  }
  // n windows, the last `small` of them tiles.
  std::vector<CChildFrame*> OpenWindows(int n, int small) {
    std::vector<CChildFrame*> out;
    for (int i = 0; i < n; ++i) {
      CChildFrame* f = Open(i + 1);
      EXPECT_NE(f, nullptr) << i;
      if (f == nullptr) return {};
      out.push_back(f);
    }
    for (int i = n - small; i < n; ++i) {
      out[static_cast<size_t>(i)]->ToggleSmallWindow();
      EXPECT_TRUE(out[static_cast<size_t>(i)]->IsSmallWindow());
    }
    return out;
  }
  QRect Viewport() const { return frame_->MdiArea()->viewport()->rect(); }
  // The places the tiles must take, in rows from the bottom: a tile stands where x is when
  // it comes; the row moves up once x has passed the width.
  std::set<std::pair<int, int>> TilePlaces(int tiles, int bottomY) const {
    std::set<std::pair<int, int>> out;
    int x = 0, y = std::max(0, bottomY - 64);
    for (int i = 0; i < tiles; ++i) {
      out.insert({x, y});
      x += 64;
      if (x > Viewport().width()) x = 0, y = std::max(0, y - 64);
    }
    return out;
  }
  static std::set<std::pair<int, int>> Places(const std::vector<CChildFrame*>& frames) {
    std::set<std::pair<int, int>> out;
    for (CChildFrame* f : frames)
      if (f->IsSmallWindow()) {
        EXPECT_EQ(f->SubWindow()->size(), QSize(64, 64));
        out.insert({f->SubWindow()->x(), f->SubWindow()->y()});
      }
    return out;
  }

  std::string extra_;  // more lines of the console's database, set before SetUp
};

}  // namespace arrange_test
