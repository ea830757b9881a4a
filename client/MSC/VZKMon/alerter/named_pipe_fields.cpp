// The codec's records name a field "slots": their header comes before any Qt header.
#include "vzkmon/action_data.h"

#include "action_record_text.h"
#include "vzkmon/named_pipe_fields.h"

#include <QLineEdit>
#include <climits>
#include <cstring>

#include "vzk/ui/data_exchange.h"
#include "vzk/ui/dialog.h"
#include "vzkmon/action_editor_frame.h"
#include "vzkmon/name_edit.h"
#include "vzkmon/range_edit.h"

namespace {

using vzk::ui::ControlDef;
using vzk::ui::ControlKind;

using action_record::Put;

}  // namespace

// Both are defaulted here, where name_edit.h and range_edit.h are included, because destroying the
// owned edit wrappers needs their complete types.
CTarnNamedPipeFields::CTarnNamedPipeFields() = default;
CTarnNamedPipeFields::~CTarnNamedPipeFields() = default;

bool CTarnNamedPipeFields::IsValidPipeName(const std::string& n) {
  const size_t at = n.find('@');
  // Two at-signs anywhere accept the text without a look at its form, since a parameter reference
  // such as @PIPE@ can stand for any part of the name.
  if (at != std::string::npos && n.find('@', at + 1) != std::string::npos) return true;
  if (n.compare(0, 2, "\\\\") != 0) return false;
  const size_t pipe = n.find("\\PIPE\\", 2);
  // A match at position 2 means that nothing stands between the leading backslashes and \PIPE\, so
  // the host is missing.
  if (pipe == std::string::npos || pipe == 2) return false;
  return pipe + 6 < n.size();
}

// The ids run without a gap from f to f + 12, and PageIds and the offsets used elsewhere rely on
// that numbering.
void CTarnNamedPipeFields::AddControls(std::vector<ControlDef>* c, int f, int t) const {
  const uint32_t ro = vzk::ui::kStyleReadOnly | vzk::ui::kStyleNoTabStop | vzk::ui::kStyleAutoHScroll;
  const uint32_t right = vzk::ui::kStyleRight;
  c->push_back({f, ControlKind::kGroupBox, "Pipe Name", 14, t, 270, 28});
  c->push_back({f + 1, ControlKind::kEdit, "", 20, t + 11, 258, 12, vzk::ui::kStyleAutoHScroll});
  c->push_back({f + 2, ControlKind::kGroupBox, "Data Templates", 14, t + 32, 270, 44});
  c->push_back({f + 3, ControlKind::kStatic, "Input Template:", 18, t + 45, 62, 8, right});
  // Read-only, as is the output edit below: the operator fills both through the Templates button,
  // which Bind connects.
  c->push_back({f + 4, ControlKind::kEdit, "", 84, t + 43, 136, 12, ro});
  c->push_back({f + 5, ControlKind::kStatic, "Output Template:", 18, t + 59, 62, 8, right});
  c->push_back({f + 6, ControlKind::kEdit, "", 84, t + 57, 136, 12, ro});
  c->push_back({f + 7, ControlKind::kPushButton, "Templates...", 226, t + 43, 52, 26});
  c->push_back({f + 8, ControlKind::kGroupBox, "Options", 14, t + 80, 270, 26});
  c->push_back({f + 9, ControlKind::kCheckBox, "Multiple Instances", 20, t + 92, 78, 10});
  c->push_back({f + 10, ControlKind::kStatic, "Timeout:", 176, t + 93, 34, 8});
  c->push_back({f + 11, ControlKind::kEdit, "", 212, t + 90, 42, 12, vzk::ui::kStyleVScroll});
  c->push_back({f + 12, ControlKind::kStatic, "Secs", 258, t + 93, 22, 8});
}

std::vector<int> CTarnNamedPipeFields::PageIds(int first) const {
  std::vector<int> ids;
  // The bound is inclusive, because kPipeLast is the offset of the last control and not a count.
  for (int i = 0; i <= kPipeLast; ++i) ids.push_back(first + i);
  return ids;
}

std::vector<int> CTarnNamedPipeFields::WatchedIds(int first) const {
  std::vector<int> ids;
  for (int o : {kPipeName, kPipeInputTemplate, kPipeOutputTemplate, kPipeTemplates, kPipeMultiple, kPipeTimeout})
    ids.push_back(first + o);
  return ids;
}

void CTarnNamedPipeFields::SetLimits(vzk::ui::Dialog* d, int first) const {
  // Dropping the old wrappers first lets a repeated call start afresh instead of adding a second
  // pair. The new ones are kept in members because they must outlive this call.
  nameEdits_.clear();
  for (int o : {kPipeInputTemplate, kPipeOutputTemplate}) {
    auto e = std::make_unique<CTarnNameEdit>();
    e->SubclassDlgItem(first + o, d);
    nameEdits_.push_back(std::move(e));
  }
  // The same 255 that Exchange applies when saving, so the two must be changed together.
  for (int o : {kPipeName, kPipeInputTemplate, kPipeOutputTemplate})
    if (auto* e = d->ItemAs<QLineEdit>(first + o)) e->setMaxLength(255);
  timeoutEdit_ = std::make_unique<CTarnRangeEdit>();
  timeoutEdit_->Attach(first + kPipeTimeout, d, true);
  // Zero is allowed, negative values are not.
  timeoutEdit_->SetRange(0, INT32_MAX);
}

void CTarnNamedPipeFields::Exchange(vzk::ui::DataExchange& dx, int first) {
  for (const auto& [o, v] : {std::pair<int, std::string*>{kPipeName, &m_strPipeName},
                             {kPipeInputTemplate, &m_strInputTemplate},
                             {kPipeOutputTemplate, &m_strOutputTemplate}}) {
    // Text must come first: when saving, it fills the string that MaxChars then measures.
    dx.Text(first + o, *v);
    if (dx.saving()) dx.MaxChars(first + o, *v, 255);
  }
  dx.Check(first + kPipeMultiple, m_bMultiple);
  dx.Int(first + kPipeTimeout, m_nTimeout);
}

void CTarnNamedPipeFields::Bind(CTarnActionEditorFrame* frame, int first) {
  // The handler captures this object and the frame as plain pointers, so both must still exist
  // when the button is pressed. The chosen names go straight into the two members.
  frame->OnCommand(static_cast<uint32_t>(first + kPipeTemplates),
                   [this, frame]() { frame->ChooseTemplates(&m_strInputTemplate, &m_strOutputTemplate); });
}

// Clears the texts only; the timeout and the multiple-instances option keep their values.
void CTarnNamedPipeFields::Defaults() {
  m_strPipeName.clear();
  m_strInputTemplate.clear();
  m_strOutputTemplate.clear();
}

// Takes over the three texts and leaves the two options to FromExternal, so a full load needs both
// methods. The kind's own record is not used, as everything lies in the external part.
std::string CTarnNamedPipeFields::FromRecord(const TACTEXTERNAL& x, const void*) {
  m_strPipeName = x.pipeName;
  m_strInputTemplate = x.inTempl;
  m_strOutputTemplate = x.outTempl;
  return "";
}

void CTarnNamedPipeFields::FromExternal(const TACTEXTERNAL& x) {
  m_bMultiple = x.multiple;
  m_nTimeout = x.timeout;
}

std::string CTarnNamedPipeFields::Check() const {
  if (m_strPipeName.empty()) return kTextPipeNameNeeded;
  if (!IsValidPipeName(m_strPipeName)) return kTextPipeNameInvalid;
  // One template is enough, either input or output; only the lack of both is refused.
  if (m_strInputTemplate.empty() && m_strOutputTemplate.empty()) return kTextPipeTemplateNeeded;
  return "";
}

// Starts from a copy of the given record so that the fields this page does not edit keep their
// values, then overwrites the five it does. Format and ReadsBack both build on it and so work from
// the same values.
TACTEXTERNAL CTarnNamedPipeFields::Record(const TACTEXTERNAL& external) const {
  TACTEXTERNAL r = external;
  Put(r.inTempl, m_strInputTemplate);
  Put(r.outTempl, m_strOutputTemplate);
  Put(r.pipeName, m_strPipeName);
  r.timeout = m_nTimeout;
  r.multiple = m_bMultiple;
  return r;
}

// Returns 0 only when the formatted data also parses back to the same three texts. On -1, badField
// names the text at fault if one could be found, and is otherwise empty.
int CTarnNamedPipeFields::Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
                                 std::string* badField) const {
  const TACTEXTERNAL r = Record(external);
  badField->clear();
  const std::pair<const char*, const char*> typed[] = {
      {"Pipe Name", r.pipeName}, {"Input Template", r.inTempl}, {"Output Template", r.outTempl}};
  if (FormatActionData("NAMEDPIPE", &r, nullptr, data, format) == 0) {
    // A text with braces must read back as typed, or the alerter would talk to another pipe.
    TACTEXTERNAL back{};
    if (ParseActionData("NAMEDPIPE", data->c_str(), format->c_str(), &back, nullptr) != 0) return -1;
    // Must stay in the order of the typed table, because the loop pairs the two by index.
    const char* read[] = {back.pipeName, back.inTempl, back.outTempl};
    for (size_t i = 0; i < 3; ++i)
      if (std::strcmp(typed[i].second, read[i]) != 0) {
        *badField =
            std::string(typed[i].first) + " would not be kept as typed: mind its braces and the blanks at its ends";
        return -1;
      }
    return 0;
  }
  // Formatting the whole record failed without saying which text caused it, so each is tried alone
  // in the pipe name slot of an empty record. The first that fails there is named; if each passes
  // alone, badField stays empty.
  for (const auto& [name, value] : typed) {
    TACTEXTERNAL alone{};
    Put(alone.pipeName, value);
    std::string d, fm;
    if (FormatActionData("NAMEDPIPE", &alone, nullptr, &d, &fm) != 0) {
      *badField = std::string(name) + " must have its braces balanced and its double quotes paired";
      break;
    }
  }
  return -1;
}

// Compares what the stored data yields with the record the page would write now, over the three
// texts and both options.
bool CTarnNamedPipeFields::ReadsBack(const std::string& data, const std::string& format,
                                     const TACTEXTERNAL& external) const {
  const TACTEXTERNAL want = Record(external);
  return action_record::ReadsBack<TACTEXTERNAL>(Kind(), data, format, TACTEXTERNAL{},
                                                [&](const TACTEXTERNAL& back, const TACTEXTERNAL&) {
    // strcmp stops at the terminator, so bytes left behind it in the fixed slots cannot make equal
    // texts differ.
    return std::strcmp(back.pipeName, want.pipeName) == 0 && std::strcmp(back.inTempl, want.inTempl) == 0 &&
           std::strcmp(back.outTempl, want.outTempl) == 0 && back.timeout == want.timeout &&
           back.multiple == want.multiple;
  });
}
