/*
 * Keeps the number in a line edit within limits by filtering its key events. A typed digit goes to
 * the edit first, then CheckTyped judges the whole text and Refuse puts an allowed number in its
 * place. An arrow click goes through Step to SetValue, which refuses a bad value instead of
 * correcting it. In a pair each field reads the other through GetValue, and the low value must
 * stay at least 1 below the high one.
 */
#include "vzkmon/range_edit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "vzk/ui/dialog.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/typed_char.h"

namespace {

constexpr int kMaxText = 39;

std::string Format(const char* format, int64_t value) {
  char buf[96];
  std::snprintf(buf, sizeof buf, format, static_cast<long long>(value));
  return buf;
}

std::string Format(const char* format, int64_t a, int64_t b) {
  char buf[96];
  std::snprintf(buf, sizeof buf, format, static_cast<long long>(a), static_cast<long long>(b));
  return buf;
}

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

CTarnRangeEdit::CTarnRangeEdit() = default;

CTarnRangeEdit::~CTarnRangeEdit() {
  if (edit_) edit_->removeEventFilter(this);
  delete arrows_;
}

bool CTarnRangeEdit::Attach(int id, vzk::ui::Dialog* parent, bool arrows) {
  QLineEdit* edit = parent != nullptr ? parent->ItemAs<QLineEdit>(id) : nullptr;
  if (edit == nullptr) return false;
  if (edit_) edit_->removeEventFilter(this);
  delete arrows_;
  id_ = id;
  dialog_ = parent;
  edit_ = edit;
  edit->installEventFilter(this);
  const auto& controls = parent->Template().controls;
  const auto def = std::find_if(controls.begin(), controls.end(), [id](const auto& c) { return c.id == id; });
  if (def != controls.end() && (def->style & vzk::ui::kStyleVScroll) != 0) {
    // The edit's own scroll bar: a range of one step each way, put back after every click,
    // so that both arrows always act.
    arrows_ = new QScrollBar(Qt::Vertical, edit);
    arrows_->setRange(0, 2);
    arrows_->setValue(1);
    arrows_->setPageStep(1);
    arrows_->setFocusPolicy(Qt::NoFocus);
    connect(arrows_, &QScrollBar::actionTriggered, this, [this](int action) {
      // actionTriggered comes before the bar takes over its new position, so setting it back to 1
      // here keeps the value in the middle. The up arrow is the Sub action and raises the number.
      arrows_->setSliderPosition(1);
      if (action == QAbstractSlider::SliderSingleStepSub) Step(1);
      if (action == QAbstractSlider::SliderSingleStepAdd) Step(-1);
    });
    PlaceArrows();
    arrows_->show();
  }
  EnableArrows(arrows);
  return true;
}

void CTarnRangeEdit::PlaceArrows() {
  if (!arrows_ || !edit_) return;
  const int w = edit_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, edit_);
  const int frame = edit_->hasFrame() ? 1 : 0;
  arrows_->setGeometry(edit_->width() - w - frame, frame, w, std::max(0, edit_->height() - 2 * frame));
  edit_->setTextMargins(0, 0, w, 0);
}

// The text already in the edit is not checked here; the new limits apply from the next key, step
// or SetValue.
void CTarnRangeEdit::SetRange(int32_t low, int32_t high) {
  low_ = low;
  high_ = high;
}

void CTarnRangeEdit::GetRange(int32_t* low, int32_t* high) const {
  if (low != nullptr) *low = low_;
  if (high != nullptr) *high = high_;
}

// Sets this side only, so each field of a pair needs its own call. The partner is borrowed: it
// must outlive this field or be replaced by null first.
void CTarnRangeEdit::SetPartner(CTarnRangeEdit* partner, int32_t role) {
  partner_ = partner;
  role_ = role;
}

int32_t CTarnRangeEdit::GetValue() const {
  if (!edit_) return 0;
  const std::string text = edit_->text().left(kMaxText).toStdString();
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  // A text of 5000000000 reads as 2147483647.
  return Clamp32(v);
}

int CTarnRangeEdit::SetValue(int32_t value) {
  if (!edit_ || value > high_ || value < low_) return 0;
  if (partner_ != nullptr) {
    // Held in 64 bits so that other - 1 and other + 1 cannot overflow. With a high partner at 10,
    // the low field accepts 9 and refuses 10.
    const int64_t other = partner_->GetValue();
    if (role_ == 0 && value > other - 1) return 0;
    if (role_ != 0 && value < other + 1) return 0;
  }
  edit_->setText(QString::fromStdString(Format("%lld", value)));
  if (dialog_) dialog_->PostNotify(id_, vzk::ui::ControlNotify::kChanged);
  return 1;
}

void CTarnRangeEdit::SelectAll(bool caretAtEnd) {
  if (!edit_) return;
  const int n = static_cast<int>(edit_->text().size());
  if (caretAtEnd) {
    edit_->setSelection(0, n);
  } else {
    // Selecting backwards from the end leaves the caret at the start.
    edit_->setCursorPosition(n);
    edit_->cursorBackward(true, n);
  }
}

void CTarnRangeEdit::EnableArrows(bool enable) {
  if (arrows_) arrows_->setEnabled(enable);
}

bool CTarnRangeEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched != edit_) return false;
  if (event->type() == QEvent::Resize) {
    PlaceArrows();
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  const int c = TypedChar(static_cast<QKeyEvent*>(event));
  if (c < 0) return false;  // editing keys, and the keys the dialog takes
  if (c == '\t') return true;
  if ((c >= '0' && c <= '9') || c == 8) {
    // Calling event() directly bypasses the event filters, so the key does not come back here, and
    // the text has already changed when CheckTyped reads it.
    static_cast<QObject*>(edit_.data())->event(event);  // the edit types it as usual
    CheckTyped();
    return true;
  }
  // Ctrl+C and Ctrl+V come as 3 and 22 and end here too, as does a minus sign.
  vzk::ui::MessageBeep(vzk::ui::kBeepSimple);
  return true;
}

void CTarnRangeEdit::CheckTyped() {
  // The typed text as it stands: a number beyond 32 bits is refused, not read as the largest.
  const int64_t v = std::strtoll(edit_->text().left(kMaxText).toStdString().c_str(), nullptr, 10);
  if (partner_ == nullptr) {
    if (v >= low_ && v <= high_) return;
    Refuse(v > high_ ? high_ : low_, Format("Value must be in range %lld to %lld", low_, high_));
    return;
  }
  // The upper limit is tested first, then the partner, then the lower limit. In a high field with
  // range 1 to 100 and a low partner at 20, typing 1 is replaced by 21 and typing 250 by 100.
  const int64_t other = partner_->GetValue();
  if (role_ != 0) {
    if (v <= high_ && v >= low_ && v >= other + 1) return;
    if (v > high_) {
      Refuse(high_, Format("Value cannot exceed %lld", high_));
    } else if (v < other + 1) {
      Refuse(other + 1, Format("Value cannot be less than low value %lld", other));
    } else {
      Refuse(low_, Format("Value cannot be less than %lld", low_));
    }
    return;
  }
  if (v <= high_ && v >= low_ && v <= other - 1) return;
  if (v > high_) {
    Refuse(high_, Format("Value cannot exceed %lld", high_));
  } else if (v > other - 1) {
    Refuse(other - 1, Format("Value cannot exceed high value %lld", other));
  } else {
    Refuse(low_, Format("Value cannot be less than %lld", low_));
  }
}

// The replacement is in place and selected before the message shows, so the next digit typed
// overwrites it. Clamping matters for other + 1 when the partner holds the largest 32-bit number.
void CTarnRangeEdit::Refuse(int64_t value, const std::string& message) {
  edit_->setText(QString::fromStdString(Format("%lld", Clamp32(value))));
  SelectAll(true);
  vzk::ui::MessageBeep(vzk::ui::kBeepDefault);
  vzk::ui::MessageBox(dialog_, message);
}

void CTarnRangeEdit::Step(int delta) {
  if (!edit_) return;
  const int64_t v = GetValue();
  bool allowed;
  // With a high partner at 10, a low field steps from 8 to 9 and then only beeps.
  if (delta > 0) {
    allowed = v < high_ && !(partner_ != nullptr && role_ == 0 && v >= int64_t{partner_->GetValue()} - 1);
  } else {
    allowed = v > low_ && !(partner_ != nullptr && role_ != 0 && v <= int64_t{partner_->GetValue()} + 1);
  }
  if (allowed) {
    SetValue(Clamp32(v + delta));
  } else {
    vzk::ui::MessageBeep(vzk::ui::kBeepSimple);
  }
  SelectAll(true);
  edit_->setFocus();
}

// Both "a\nb" and "a\r\nb" give "a\r\nb", so text that is already expanded stays the same.
std::string ExpandLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
