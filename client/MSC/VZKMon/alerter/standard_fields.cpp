#include "vzkmon/action_data.h"

#include "action_record_text.h"
#include "vzkmon/standard_fields.h"

#include <QLineEdit>

#include "tmsg/session.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/dialog.h"
#include "vzkmon/logged_in_qor.h"
#include "vzkmon/tree_item.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

TACTSTANDARD Record(const CTarnStandardFields& f) {
  TACTSTANDARD r{};
  action_record::Put(r.objectName, f.m_strDeliverTo);
  action_record::Put(r.format, f.m_strMessage);
  return r;
}

}  // namespace

void CTarnStandardFields::AddControls(std::vector<ControlDef>* c, int first, int top) const {
  c->push_back({first, ControlKind::kStatic, "Deliver to:", 14, top + 2, 56, 8, vzk::ui::kStyleRight});
  c->push_back({first + 1, ControlKind::kEdit, "", 74, top, 210, 12, vzk::ui::kStyleAutoHScroll});
  c->push_back({first + 2, ControlKind::kStatic, "Message Format:", 14, top + 20, 80, 8});
  c->push_back({first + 3, ControlKind::kEdit, "", 14, top + 31, 270, 96,
                vzk::ui::kStyleMultiLine | vzk::ui::kStyleVScroll});
}

void CTarnStandardFields::SetLimits(vzk::ui::Dialog* d, int first) const {
  if (auto* e = d->ItemAs<QLineEdit>(first + kStandardDeliverTo)) e->setMaxLength(127);
}

void CTarnStandardFields::Exchange(vzk::ui::DataExchange& dx, int first) {
  dx.Text(first + kStandardDeliverTo, m_strDeliverTo);
  if (dx.saving()) dx.MaxChars(first + kStandardDeliverTo, m_strDeliverTo, 127);
  dx.Text(first + kStandardMessage, m_strMessage);
  if (dx.saving()) dx.MaxChars(first + kStandardMessage, m_strMessage, 127);
}

void CTarnStandardFields::Opening(const CTarnCTreeItem* parent) {
  default_.clear();
  if (parent == nullptr || parent->GetSession() == nullptr) return;
  char login[32] = {};
  TSESS_GetLoginID(parent->GetSession(), login, sizeof login);
  login[sizeof login - 1] = '\0';
  default_ = LoggedInQorName() + "." + login;
}

void CTarnStandardFields::Defaults() {
  m_strDeliverTo = default_;
  m_strMessage = "@EVENT_TEXT@";
}

std::string CTarnStandardFields::FromRecord(const TACTEXTERNAL&, const void* record) {
  if (record == nullptr) return "";
  const auto& r = *static_cast<const TACTSTANDARD*>(record);
  m_strDeliverTo = r.objectName;
  m_strMessage = r.format;
  return "";
}

std::string CTarnStandardFields::Check() const {
  if (m_strDeliverTo.empty()) return kTextStandardDeliverTo;
  if (m_strMessage.empty()) return kTextStandardMessage;
  return "";
}

int CTarnStandardFields::Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
                                std::string* badField) const {
  // The destination stands without braces: the alerter would read only what comes before
  // the first of these, and a line break would end its line.
  const bool breaks = m_strDeliverTo.find_first_of("\r\n") != std::string::npos;
  const TACTSTANDARD r = Record(*this);
  if (!breaks && FormatActionData("STANDARD", &external, &r, data, format) == 0) return 0;
  *badField = "Deliver to must not hold a line break or any of ; , { } \"";
  return -1;
}

bool CTarnStandardFields::ReadsBack(const std::string& data, const std::string& format,
                                    const TACTEXTERNAL& external) const {
  return action_record::ReadsBack<TACTSTANDARD>(Kind(), data, format, external,
                                                [&](const TACTSTANDARD& got, const TACTEXTERNAL&) {
    return m_strDeliverTo == got.objectName && m_strMessage == got.format;
  });
}
