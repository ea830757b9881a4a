// The codec's records name a field "slots": their header comes before any Qt header.
#include "vzkmon/action_data.h"

#include "action_record_text.h"
#include "vzkmon/open_view_fields.h"

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/dialog.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

}  // namespace

void CTarnOpenViewFields::AddControls(std::vector<ControlDef>* c, int first, int top) const {
  const int t = top;
  const char* const radios[3] = {"Critical", "Warning", "Normal"};
  c->push_back({first, ControlKind::kGroupBox, "Event Type", 14, t, 270, 26});
  for (int i = 0; i < 3; ++i)
    c->push_back({first + 1 + i, ControlKind::kRadioButton, radios[i], 24 + i * 84, t + 11, 70, 10,
                  i == 0 ? vzk::ui::kStyleGroup : 0u});
  c->push_back({first + 4, ControlKind::kStatic, "Message Format:", 14, t + 34, 80, 8});
  c->push_back({first + 5, ControlKind::kEdit, "", 14, t + 45, 270, 82,
                vzk::ui::kStyleMultiLine | vzk::ui::kStyleVScroll});
}

std::vector<int> CTarnOpenViewFields::PageIds(int first) const {
  std::vector<int> ids;
  for (int i = 0; i <= 5; ++i) ids.push_back(first + i);
  return ids;
}

std::vector<int> CTarnOpenViewFields::WatchedIds(int first) const {
  return {first + kOpenViewMessage, first + kOpenViewCritical, first + kOpenViewCritical + 1,
          first + kOpenViewCritical + 2};
}

void CTarnOpenViewFields::SetLimits(vzk::ui::Dialog*, int) const {}

void CTarnOpenViewFields::Exchange(vzk::ui::DataExchange& dx, int first) {
  dx.Text(first + kOpenViewMessage, m_strMessageFormat);
  if (dx.saving()) dx.MaxChars(first + kOpenViewMessage, m_strMessageFormat, 127);
  dx.Radio(first + kOpenViewCritical, m_nEventType);
}

void CTarnOpenViewFields::Defaults() { m_strMessageFormat = "@EVENT_TEXT@"; }

std::string CTarnOpenViewFields::FromRecord(const TACTEXTERNAL&, const void* record) {
  if (record == nullptr) return "";
  const auto& r = *static_cast<const TACTLOGMSG*>(record);
  m_nEventType = r.type;
  m_strMessageFormat = r.message;
  return "";
}

std::string CTarnOpenViewFields::Check() const { return m_strMessageFormat.empty() ? kTextOpenViewMessage : ""; }

static TACTLOGMSG Record(const CTarnOpenViewFields& f) {
  TACTLOGMSG r{};
  r.type = f.m_nEventType;
  action_record::Put(r.message, f.m_strMessageFormat);
  return r;
}

int CTarnOpenViewFields::Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
                                std::string* badField) const {
  const TACTLOGMSG r = Record(*this);
  if (FormatActionData("OPENVIEW", &external, &r, data, format) == 0) return 0;
  *badField = "Message Format must have its braces balanced and its double quotes paired";
  return -1;
}

bool CTarnOpenViewFields::ReadsBack(const std::string& data, const std::string& format,
                                    const TACTEXTERNAL& external) const {
  // An event type outside the three is written as nothing and reads back as Normal.
  const int type = m_nEventType >= 0 && m_nEventType <= 2 ? m_nEventType : 2;
  return action_record::ReadsBack<TACTLOGMSG>(Kind(), data, format, external,
                                              [&](const TACTLOGMSG& got, const TACTEXTERNAL&) {
    return got.type == type && m_strMessageFormat == got.message;
  });
}
