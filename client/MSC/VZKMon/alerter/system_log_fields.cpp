#include "vzkmon/action_data.h"

#include "action_record_text.h"
#include "vzkmon/system_log_fields.h"

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/dialog.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

TACTLOGMSG Record(const CTarnSystemLogFields& f) {
  TACTLOGMSG r{};
  r.type = f.m_nEventType;
  action_record::Put(r.message, f.m_strMessage);
  return r;
}

}  // namespace

void CTarnSystemLogFields::AddControls(std::vector<ControlDef>* c, int first, int top) const {
  const char* const radios[3] = {"Error", "Warning", "Information"};
  c->push_back({first, ControlKind::kGroupBox, "Event Type", 14, top, 270, 26});
  for (int i = 0; i < 3; ++i)
    c->push_back({first + 1 + i, ControlKind::kRadioButton, radios[i], 24 + i * 84, top + 11, 70, 10,
                  i == 0 ? vzk::ui::kStyleGroup : 0u});
  c->push_back({first + 4, ControlKind::kStatic, "Message Format:", 14, top + 34, 80, 8});
  c->push_back({first + 5, ControlKind::kEdit, "", 14, top + 45, 270, 82,
                vzk::ui::kStyleMultiLine | vzk::ui::kStyleVScroll});
}

std::vector<int> CTarnSystemLogFields::PageIds(int first) const {
  std::vector<int> ids;
  for (int i = 0; i <= 5; ++i) ids.push_back(first + i);
  return ids;
}

std::vector<int> CTarnSystemLogFields::WatchedIds(int first) const {
  return {first + kSystemLogMessage, first + kSystemLogError, first + kSystemLogError + 1,
          first + kSystemLogError + 2};
}

void CTarnSystemLogFields::Exchange(vzk::ui::DataExchange& dx, int first) {
  dx.Text(first + kSystemLogMessage, m_strMessage);
  if (dx.saving()) dx.MaxChars(first + kSystemLogMessage, m_strMessage, 127);
  dx.Radio(first + kSystemLogError, m_nEventType);
}

std::string CTarnSystemLogFields::FromRecord(const TACTEXTERNAL&, const void* record) {
  if (record == nullptr) return "";
  const auto& r = *static_cast<const TACTLOGMSG*>(record);
  m_nEventType = r.type;
  m_strMessage = r.message;
  return "";
}

int CTarnSystemLogFields::Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
                                 std::string* badField) const {
  const TACTLOGMSG r = Record(*this);
  if (FormatActionData("SYSTEMLOG", &external, &r, data, format) == 0) return 0;
  *badField = "Message Format must have its braces balanced and its double quotes paired";
  return -1;
}

bool CTarnSystemLogFields::ReadsBack(const std::string& data, const std::string& format,
                                     const TACTEXTERNAL& external) const {
  // A type outside the three is written as INFO and reads back as Information.
  const int type = m_nEventType >= 0 && m_nEventType <= 2 ? m_nEventType : 2;
  return action_record::ReadsBack<TACTLOGMSG>(Kind(), data, format, external,
                                              [&](const TACTLOGMSG& got, const TACTEXTERNAL&) {
    return got.type == type && m_strMessage == got.message;
  });
}
