#pragma once
// The main frame's status bar: each pane with its own background and text colour, and a
// pane's text revealed one character after another. The step timer only posts the bar its
// animation message; every change happens when that message arrives on the UI thread.
#include <QStatusBar>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vzk/ui/frame.h"
#include "vzk/ui/message.h"

class CTarnAnimatedStatusBar : public QStatusBar {
 public:
  static constexpr int kMaxPanes = 32;
  // Posted to the bar on every step of the animation timer.
  static constexpr uint32_t kAnimateMessage = vzk::ui::kWmUser + 255;

  // Becomes the frame's status bar.
  explicit CTarnAnimatedStatusBar(vzk::ui::FrameWindow* frame);
  ~CTarnAnimatedStatusBar() override;

  // The panes (through the frame, whose pane 0 also shows the command prompts); each starts
  // with the system colours and no animation.
  void SetIndicators(const std::vector<vzk::ui::PaneDef>& panes);
  int PaneCount() const;

  // Colours are 0x00BBGGRR values. 1 when 1 <= index < the pane count (and below 32), else
  // 0: pane 0 keeps the system colours.
  int SetPaneBkColor(int index, uint32_t color);
  int SetPaneTextColor(int index, uint32_t color);
  // 0 for an index outside the panes; else the text colour (panes from 1 on) and the text,
  // drawn at once when update is set.
  int SetPaneText(int index, const std::string& text, uint32_t textColor, bool update = true);
  // Stops the running timer, starts one with the step as period and reveals the text on the
  // pane from its first character; 0 for an index outside the panes, else 1.
  int StartAnimation(int index, const std::string& text, uint32_t textColor, int stepMs);

  uint32_t PaneBkColor(int index) const;
  uint32_t PaneTextColor(int index) const;
  // -1 when the pane is not animated.
  int AnimationPosition(int index) const;
  // The step timer's id, 0 while none runs.
  uint32_t TimerId() const { return timer_; }
  // Every background back to the button face (a change of the system colours).
  void ResetColors();

 protected:
  bool event(QEvent* e) override;

 private:
  struct Pane {
    uint32_t background = 0;
    uint32_t text = 0;
    int position = -1;
    std::string animation;
  };
  bool Valid(int index) const;
  void Apply(int index);
  void OnAnimate();
  void StopTimer();

  vzk::ui::FrameWindow* frame_;
  std::array<Pane, kMaxPanes> panes_{};
  uint32_t timer_ = 0;
};
