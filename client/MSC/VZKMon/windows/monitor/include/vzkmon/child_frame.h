#pragma once
// The frame of one monitor window: its activities toolbar and status bar, the per-window
// Interval, Collect Now, Resume and Pause commands (instructions to its controls), the status
// pane telling whether the window follows the console's interval, its placement when it
// opens, its icon, and the items it adds to its subwindow's system menu.
#include <QAction>
#include <QIcon>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "vzk/ui/frame.h"

class CTarnCaptionBar;
class CTarnQXMonDoc;
class CTarnQXMonView;
class QMenu;

class CChildFrame : public vzk::ui::ChildFrame {
  VZK_DECLARE_DYNCREATE(CChildFrame)

 public:
  CChildFrame();
  ~CChildFrame() override;

  void OnCreateFrame() override;
  // The posted start-up, once the document and view exist.
  void OnFrameStartup();

  CTarnQXMonDoc* GetMonitorDoc() const;
  CTarnQXMonView* GetMonitorView() const;

  bool IsSmallWindow() const { return small_; }
  int32_t GetInterval() const { return interval_; }
  bool GetActivitiesToolbarVisible() const { return toolbarShown_; }
  bool GetStatusbarVisible() const { return statusShown_; }
  QRect GetNormalRect() const;
  QRect GetSmallRect() const;
  int32_t GetShowState() const;
  std::string GetListCtlStruct();
  bool IsRestorePending() const { return restorePending_; }
  void SetRestorePending(bool on) { restorePending_ = on; }
  bool SendInstruction(const std::string& instruction);
  // Switches between the normal window and the 64 x 64 tile under its caption bar; nothing
  // for a window without small mode or one that is minimized or maximized.
  void ToggleSmallWindow();
  CTarnCaptionBar* CaptionBar() const { return captionBar_; }

  // The commands.
  void OnWindowInterval();
  void OnCollectNow();
  void OnResume();
  void OnPause();
  void OnToggleToolbar();
  void OnToggleStatusBar();

  // The window interval dialog: value and unit in, the chosen value and unit out (synched:
  // "Synch Interval" checked); false when cancelled. Tests and the refresh interval dialog
  // replace it.
  using IntervalAsker = std::function<bool(int32_t* value, std::string* unit, bool* synched)>;
  void SetIntervalAsker(IntervalAsker asker) { asker_ = std::move(asker); }

  // States for the tests and the shell.
  bool CommandEnabled(uint32_t id) const;
  std::string StatusText() const;
  QMenu* SystemMenu() const;
  bool ToolbarAvailable() const { return toolbarAvailable_; }
  bool SmallModeAvailable() const { return smallModeAvailable_; }
  // The deferred start-up has run: the window stands in its place and state.
  bool IsStarted() const { return started_; }
  // The icon drawn from the first control (none while the window has an icon of its own).
  const QIcon& DrawnIcon() const { return drawnIcon_; }
  // Makes the drawn icon again from the first control and shows it on the subwindow.
  void RefreshDrawnIcon();

 protected:
  // The subwindow's size, place and state changes.
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void SetUpSystemMenu();
  void UpdateStatusPane();
  void ShowStatusBar(bool show);
  void SetCheck(uint32_t id, bool on);
  // The system menu's states: the small-mode item, and the items a tile cannot use.
  void UpdateSystemMenu();
  bool SmallModeOffered() const;
  void RestoreSystemMenu();

  bool iconFetched_ = false;
  QIcon windowIcon_, drawnIcon_;
  bool restorePending_ = false;
  QRect lastRect_;
  bool lastZoomed_ = false;
  QRect restoredRect_;  // the subwindow's rectangle when last neither minimized nor maximized  // minimized or maximized at the last size change
  int32_t showStateAtStart_ = 0;
  QRect normalRect_, smallRect_;
  std::string ctlStruct_;
  int32_t interval_ = -1;
  std::string intervalUnit_ = "Seconds";
  QRect creationRect_;
  bool intervalEnabled_ = false, collectNowEnabled_ = false, resumeEnabled_ = false, pauseEnabled_ = false;
  bool small_ = false, smallModeAvailable_ = false, restoringSmall_ = false;
  std::string toolbarType_ = "NONE";
  bool toolbarShown_ = false, statusShown_ = false, firstInterval_ = true, toolbarAvailable_ = false;
  bool started_ = false;
  std::string instruction_;
  IntervalAsker asker_;
  CTarnCaptionBar* captionBar_ = nullptr;
  Qt::WindowFlags normalFlags_;
  std::vector<std::pair<QPointer<QAction>, bool>> offWhileSmall_;  // with their states before
};
