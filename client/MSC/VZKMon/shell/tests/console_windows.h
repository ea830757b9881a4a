#pragma once
// The monitor windows of a console running in the test's own process: one opened as the frame
// opens a selected entity's window, the open ones, what a workspace keeps of each, and a
// workspace reopened through File, Open Workspace. Waits take deadlines.
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QTest>
#include <string>
#include <vector>

#include "testkit/ui_recorder.h"
#include "vzkmon/child_frame.h"
#include "vzkmon/console_app.h"
#include "vzkmon/console_ids.h"
#include "vzkmon/entity.h"
#include "vzkmon/main_frame.h"
#include "vzkmon/monitor_host.h"
#include "vzkmon/qxmon_cntr_item.h"
#include "vzkmon/qxmon_doc.h"

namespace vzkmon_test {

// The window's start-up has run and its control is in place.
inline bool Started(CChildFrame* f) {
  CTarnQXMonDoc* doc = f->GetMonitorDoc();
  return f->IsStarted() && doc != nullptr && !doc->Items().empty() && doc->Items().front()->GetInPlaceWindow() != nullptr;
}

// The frame of each open monitor window, in the order they were opened.
inline std::vector<CChildFrame*> Frames(const ConsoleApp& app) {
  std::vector<CChildFrame*> out;
  for (vzk::ui::Document* d : app.Documents())
    if (auto* doc = dynamic_cast<CTarnQXMonDoc*>(d); doc != nullptr && doc->FirstFrame() != nullptr)
      out.push_back(doc->FirstFrame());
  return out;
}

// Opens the window of entity with its arguments (a key's "NAME=value;" pairs) as the frame
// opens the selected entity's window; its frame once shown and started, nullptr otherwise.
inline CChildFrame* OpenStarted(ConsoleApp& app, const CTarnCEntity& entity, const std::string& window,
                                const std::string& args, int timeoutMs) {
  const size_t before = app.Documents().size();
  app.GetFrame()->SetSelectedEntity(entity);
  app.GetFrame()->SetNextWindow(window, args);
  ::MonitorHost()->OpenPendingWindow();
  const auto docs = app.Documents();
  if (docs.size() <= before) return nullptr;
  auto* d = dynamic_cast<CTarnQXMonDoc*>(docs.back());
  CChildFrame* f = d != nullptr ? d->FirstFrame() : nullptr;
  if (f == nullptr || !QTest::qWaitFor([&] { return f->SubWindow()->isVisible() && Started(f); }, timeoutMs))
    return nullptr;
  return f;
}

// What a workspace keeps of a window's place and state.
struct SavedWindow {
  std::string name, title;
  QRect normal, small;
  int32_t state = 0;
  bool smallMode = false;
  int32_t interval = 0;
};

inline SavedWindow SavedOf(CChildFrame* f) {
  return {f->GetMonitorDoc()->GetWindowName(), f->SubWindow()->windowTitle().toStdString(), f->GetNormalRect(),
          f->GetSmallRect(), f->GetShowState(), f->IsSmallWindow(), f->GetInterval()};
}

// The reopened window f is the saved one, in its place and state (a tile where it stood).
inline void ExpectAsSaved(CChildFrame* f, const SavedWindow& saved) {
  EXPECT_EQ(f->GetMonitorDoc()->GetWindowName(), saved.name);
  EXPECT_EQ(f->SubWindow()->windowTitle().toStdString(), saved.title);
  EXPECT_EQ(f->GetNormalRect(), saved.normal);
  EXPECT_EQ(f->IsSmallWindow(), saved.smallMode);
  if (saved.smallMode) {
    EXPECT_EQ(f->SubWindow()->geometry(), saved.small);
  }
  EXPECT_EQ(f->GetShowState(), saved.state);
  EXPECT_EQ(f->GetInterval(), saved.interval);
}

// Opens the workspace file at path with File, Open Workspace (its file dialog answered through
// ui) and waits until the loading is done and each of the `windows` windows has started.
inline bool OpenWorkspaceAndWait(ConsoleApp& app, testkit::UiRecorder& ui, const std::string& path, size_t windows,
                                 int timeoutMs) {
  ui.fileAnswers.push_back(path);
  if (!app.GetFrame()->RouteCommand(vzkmon::kIdOpenWorkspace)) return false;
  return QTest::qWaitFor(
      [&] {
        if (app.IsRestoringWorkspace()) return false;
        const auto frames = Frames(app);
        if (frames.size() != windows) return false;
        for (CChildFrame* f : frames)
          if (!Started(f)) return false;
        return true;
      },
      timeoutMs);
}

}  // namespace vzkmon_test
