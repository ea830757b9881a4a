#include "vzk/ui/data_exchange.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "vzk/ui/dialog.h"
#include "vzk/ui/notifier.h"

namespace vzk::ui {

namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

bool ParseInt(const std::string& text, int32_t* out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno != 0 || end == t.c_str() || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool ParseDouble(const std::string& text, double* out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (errno != 0 || end == t.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

std::string Format(const char* fmt, double a, double b) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

std::string FormatInt(const char* fmt, long a, long b) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, static_cast<int>(a), static_cast<int>(b));
  return buf;
}

// The radio buttons of the group that starts at firstId, in table order.
std::vector<QAbstractButton*> RadioGroup(Dialog* d, int firstId) {
  std::vector<QAbstractButton*> out;
  const auto& controls = d->Template().controls;
  bool in = false;
  for (const ControlDef& c : controls) {
    if (c.id == firstId && c.kind == ControlKind::kRadioButton) in = true;
    else if (in && (c.kind != ControlKind::kRadioButton || (c.style & kStyleGroup) != 0)) break;
    if (in) out.push_back(qobject_cast<QAbstractButton*>(d->Item(c.id)));
  }
  return out;
}

}  // namespace

void DataExchange::Refuse(int id, const std::string& text) {
  if (failed_) return;
  failed_ = true;
  MessageBox(dialog_, text, "", kMbOk | kMbIconExclamation);
  dialog_->FocusItem(id);
  if (auto* e = qobject_cast<QLineEdit*>(dialog_->Item(id))) e->selectAll();
}

void DataExchange::Text(int id, std::string& value) {
  if (failed_) return;
  if (saving_)
    value = dialog_->ItemText(id);
  else
    dialog_->SetItemText(id, value);
}

void DataExchange::Int(int id, int32_t& value) {
  if (failed_) return;
  if (!saving_) {
    dialog_->SetItemInt(id, value);
    return;
  }
  int32_t v = 0;
  if (!ParseInt(dialog_->ItemText(id), &v)) {
    Refuse(id, kTextNotAnInteger);
    return;
  }
  value = v;
}

void DataExchange::Double(int id, double& value) {
  if (failed_) return;
  if (!saving_) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    dialog_->SetItemText(id, buf);
    return;
  }
  double v = 0;
  if (!ParseDouble(dialog_->ItemText(id), &v)) {
    Refuse(id, kTextNotANumber);
    return;
  }
  value = v;
}

void DataExchange::Check(int id, int& value) {
  if (failed_) return;
  if (saving_)
    value = dialog_->IsButtonChecked(id);
  else
    dialog_->CheckButton(id, value);
}

void DataExchange::Radio(int firstId, int& index) {
  if (failed_) return;
  std::vector<QAbstractButton*> group = RadioGroup(dialog_, firstId);
  if (saving_) {
    index = -1;
    for (size_t i = 0; i < group.size(); ++i)
      if (group[i] != nullptr && group[i]->isChecked()) index = static_cast<int>(i);
    return;
  }
  for (size_t i = 0; i < group.size(); ++i)
    if (group[i] != nullptr) {
      // An exclusive group refuses to clear its checked button directly.
      const bool on = static_cast<int>(i) == index;
      if (!on && group[i]->isChecked() && group[i]->group() != nullptr) {
        group[i]->group()->setExclusive(false);
        group[i]->setChecked(false);
        group[i]->group()->setExclusive(true);
      } else {
        group[i]->setChecked(on);
      }
    }
}

void DataExchange::ComboIndex(int id, int& index) {
  if (failed_) return;
  auto* c = qobject_cast<QComboBox*>(dialog_->Item(id));
  if (c == nullptr) return;
  if (saving_)
    index = c->currentIndex();
  else
    c->setCurrentIndex(index);
}

void DataExchange::ComboText(int id, std::string& value) {
  if (failed_) return;
  auto* c = qobject_cast<QComboBox*>(dialog_->Item(id));
  if (c == nullptr) return;
  if (saving_) {
    value = c->currentText().toStdString();
  } else if (c->isEditable()) {
    c->setEditText(QString::fromUtf8(value));
  } else {
    c->setCurrentIndex(c->findText(QString::fromUtf8(value)));
  }
}

void DataExchange::ListIndex(int id, int& index) {
  if (failed_) return;
  auto* l = qobject_cast<QListWidget*>(dialog_->Item(id));
  if (l == nullptr) return;
  if (saving_)
    index = l->currentRow();
  else
    l->setCurrentRow(index);
}

void DataExchange::MaxChars(int id, const std::string& value, int maxChars) {
  if (failed_) return;
  if (!saving_) {
    if (auto* e = qobject_cast<QLineEdit*>(dialog_->Item(id))) e->setMaxLength(maxChars);
    return;
  }
  if (static_cast<int64_t>(QString::fromUtf8(value).size()) > maxChars)
    Refuse(id, FormatInt(kTextTooLong, maxChars, 0));
}

void DataExchange::Range(int id, int32_t value, int32_t min, int32_t max) {
  if (failed_ || !saving_) return;
  if (value < min || value > max) Refuse(id, FormatInt(kTextIntegerRange, min, max));
}

void DataExchange::Range(int id, double value, double min, double max) {
  if (failed_ || !saving_) return;
  if (value < min || value > max) Refuse(id, Format(kTextNumberRange, min, max));
}

}  // namespace vzk::ui
