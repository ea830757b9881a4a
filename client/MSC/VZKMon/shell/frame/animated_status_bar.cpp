#include "vzkmon/animated_status_bar.h"

#include <QEvent>
#include <QLabel>

#include "vzk/ui/colors.h"
#include "vzk/ui/timer.h"

using vzk::ui::ColorFromRef;
using vzk::ui::RefFromColor;
using vzk::ui::SysColor;
using vzk::ui::SystemColor;

CTarnAnimatedStatusBar::CTarnAnimatedStatusBar(vzk::ui::FrameWindow* frame) : QStatusBar(frame), frame_(frame) {
  frame_->setStatusBar(this);
  vzk::ui::SetMessageHandler(this, kAnimateMessage, [this](intptr_t, intptr_t) -> intptr_t {
    OnAnimate();
    return 0;
  });
}

CTarnAnimatedStatusBar::~CTarnAnimatedStatusBar() { StopTimer(); }

void CTarnAnimatedStatusBar::SetIndicators(const std::vector<vzk::ui::PaneDef>& panes) {
  frame_->SetStatusPanes(panes);
  for (int i = 0; i < kMaxPanes; ++i) {
    panes_[static_cast<size_t>(i)] = Pane{RefFromColor(SystemColor(SysColor::kButtonFace)),
                                          RefFromColor(SystemColor(SysColor::kButtonText)), -1, {}};
    if (i < PaneCount()) Apply(i);
  }
}

int CTarnAnimatedStatusBar::PaneCount() const { return frame_->PaneCount(); }

bool CTarnAnimatedStatusBar::Valid(int index) const { return index >= 0 && index < PaneCount() && index < kMaxPanes; }

void CTarnAnimatedStatusBar::Apply(int index) {
  QLabel* label = frame_->Pane(index);
  if (label == nullptr) return;
  const Pane& p = panes_[static_cast<size_t>(index)];
  QPalette pal = label->palette();
  pal.setColor(QPalette::Window, ColorFromRef(p.background));
  pal.setColor(QPalette::WindowText, ColorFromRef(p.text));
  label->setPalette(pal);
  label->setAutoFillBackground(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
}

int CTarnAnimatedStatusBar::SetPaneBkColor(int index, uint32_t color) {
  if (index < 1 || !Valid(index)) return 0;
  panes_[static_cast<size_t>(index)].background = color;
  Apply(index);
  return 1;
}

int CTarnAnimatedStatusBar::SetPaneTextColor(int index, uint32_t color) {
  if (index < 1 || !Valid(index)) return 0;
  panes_[static_cast<size_t>(index)].text = color;
  Apply(index);
  return 1;
}

int CTarnAnimatedStatusBar::SetPaneText(int index, const std::string& text, uint32_t textColor, bool update) {
  if (!Valid(index)) return 0;
  if (index >= 1) SetPaneTextColor(index, textColor);
  frame_->SetPaneText(index, text);
  if (update) {
    if (QLabel* label = frame_->Pane(index)) label->repaint();
  }
  return 1;
}

int CTarnAnimatedStatusBar::StartAnimation(int index, const std::string& text, uint32_t textColor, int stepMs) {
  if (!Valid(index)) return 0;
  StopTimer();
  timer_ = vzk::ui::StartTimer(stepMs, [this](uint32_t) { vzk::ui::PostMessage(this, kAnimateMessage); });
  Pane& p = panes_[static_cast<size_t>(index)];
  p.position = 0;
  p.animation = text;
  if (index >= 1) SetPaneTextColor(index, textColor);
  return 1;
}

void CTarnAnimatedStatusBar::OnAnimate() {
  bool animated = false;
  for (int i = 0; i < kMaxPanes; ++i) {
    Pane& p = panes_[static_cast<size_t>(i)];
    if (p.position == -1) continue;
    if (!Valid(i)) {
      p.position = -1;  // the pane went away
      continue;
    }
    // An empty text shows empty at every step and stays animated.
    if (!p.animation.empty()) {
      const std::string piece = p.animation.substr(0, static_cast<size_t>(p.position) + 1);
      if (static_cast<int>(piece.size()) < p.position) {
        p.position = -1;
        continue;
      }
      SetPaneText(i, piece, p.text, true);
      ++p.position;
    } else {
      SetPaneText(i, "", p.text, true);
    }
    animated = true;
  }
  if (!animated) StopTimer();
}

void CTarnAnimatedStatusBar::StopTimer() {
  if (timer_ != 0) vzk::ui::StopTimer(timer_);
  timer_ = 0;
}

uint32_t CTarnAnimatedStatusBar::PaneBkColor(int index) const {
  return index >= 0 && index < kMaxPanes ? panes_[static_cast<size_t>(index)].background : 0;
}

uint32_t CTarnAnimatedStatusBar::PaneTextColor(int index) const {
  return index >= 0 && index < kMaxPanes ? panes_[static_cast<size_t>(index)].text : 0;
}

int CTarnAnimatedStatusBar::AnimationPosition(int index) const {
  return index >= 0 && index < kMaxPanes ? panes_[static_cast<size_t>(index)].position : -1;
}

void CTarnAnimatedStatusBar::ResetColors() {
  const uint32_t face = RefFromColor(SystemColor(SysColor::kButtonFace));
  for (int i = 0; i < kMaxPanes; ++i) {
    panes_[static_cast<size_t>(i)].background = face;
    if (i < PaneCount()) Apply(i);
  }
  update();
}

bool CTarnAnimatedStatusBar::event(QEvent* e) {
  // The bar has no palette of its own: a change reaches it when the system colours change.
  const bool changed = e->type() == QEvent::PaletteChange;
  const bool done = QStatusBar::event(e);
  if (changed) ResetColors();
  return done;
}
