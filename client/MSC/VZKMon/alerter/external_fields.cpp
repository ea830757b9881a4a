// The codec's records name a field "slots": their header comes before any Qt header.
#include "vzkmon/action_data.h"

#include "action_record_text.h"
#include "vzkmon/external_fields.h"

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

bool Given(const std::string& s) { return !s.empty(); }

}  // namespace

CTarnExternalFields::CTarnExternalFields() = default;
CTarnExternalFields::~CTarnExternalFields() = default;

void CTarnExternalFields::AddControls(std::vector<ControlDef>* c, int f, int t) const {
  const uint32_t hs = vzk::ui::kStyleAutoHScroll;
  const uint32_t ro = vzk::ui::kStyleReadOnly | vzk::ui::kStyleAutoHScroll;
  const uint32_t right = vzk::ui::kStyleRight;
  c->push_back({f, ControlKind::kStatic, "Command Line: (@INPATH@ = input file; @OUTPATH@ = output file)", 14, t, 270,
                8});
  c->push_back({f + 1, ControlKind::kEdit, "", 14, t + 10, 270, 12, hs});
  c->push_back({f + 2, ControlKind::kGroupBox, "Inter-Process Communication Type", 14, t + 26, 270, 56});
  c->push_back({f + 3, ControlKind::kRadioButton, "None", 24, t + 38, 40, 10, vzk::ui::kStyleGroup});
  c->push_back({f + 4, ControlKind::kRadioButton, "File", 70, t + 38, 40, 10});
  c->push_back({f + 5, ControlKind::kRadioButton, "Anonymous Input / Output Piping", 116, t + 38, 160, 10});
  c->push_back({f + 6, ControlKind::kStatic, "Input File:", 18, t + 53, 48, 8, right});
  c->push_back({f + 7, ControlKind::kEdit, "", 70, t + 51, 208, 12, hs});
  c->push_back({f + 8, ControlKind::kStatic, "Output File:", 18, t + 67, 48, 8, right});
  c->push_back({f + 9, ControlKind::kEdit, "", 70, t + 65, 208, 12, hs});
  c->push_back({f + 10, ControlKind::kGroupBox, "Data Templates", 14, t + 86, 270, 44});
  c->push_back({f + 11, ControlKind::kStatic, "Input Template:", 18, t + 99, 62, 8, right});
  c->push_back({f + 12, ControlKind::kEdit, "", 84, t + 97, 136, 12, ro});
  c->push_back({f + 13, ControlKind::kStatic, "Output Template:", 18, t + 113, 62, 8, right});
  c->push_back({f + 14, ControlKind::kEdit, "", 84, t + 111, 136, 12, ro});
  c->push_back({f + 15, ControlKind::kPushButton, "Templates...", 226, t + 97, 52, 26});
  c->push_back({f + 16, ControlKind::kGroupBox, "Options", 14, t + 134, 270, 26});
  c->push_back({f + 17, ControlKind::kCheckBox, "Multiple Instances", 20, t + 146, 78, 10});
  c->push_back({f + 18, ControlKind::kCheckBox, "Run Minimized", 102, t + 146, 70, 10});
  c->push_back({f + 19, ControlKind::kStatic, "Timeout:", 176, t + 147, 34, 8});
  c->push_back({f + 20, ControlKind::kEdit, "", 212, t + 144, 42, 12, vzk::ui::kStyleVScroll});
  c->push_back({f + 21, ControlKind::kStatic, "Secs", 258, t + 147, 22, 8});
}

std::vector<int> CTarnExternalFields::PageIds(int first) const {
  std::vector<int> ids;
  for (int i = 0; i <= kExtLast; ++i) ids.push_back(first + i);
  return ids;
}

std::vector<int> CTarnExternalFields::WatchedIds(int first) const {
  std::vector<int> ids;
  for (int o : {kExtCommandLine, kExtIpcNone, kExtIpcFile, kExtIpcPiping, kExtInputFile, kExtOutputFile,
                kExtInputTemplate, kExtOutputTemplate, kExtTemplates, kExtMultiple, kExtMinimized, kExtTimeout})
    ids.push_back(first + o);
  return ids;
}

void CTarnExternalFields::SetLimits(vzk::ui::Dialog* d, int first) const {
  nameEdits_.clear();
  for (int o : {kExtInputTemplate, kExtOutputTemplate}) {
    auto e = std::make_unique<CTarnNameEdit>();
    e->SubclassDlgItem(first + o, d);
    nameEdits_.push_back(std::move(e));
  }
  for (const auto& [o, n] : {std::pair{kExtCommandLine, 1024}, {kExtInputFile, 255}, {kExtOutputFile, 255},
                             {kExtInputTemplate, 255}, {kExtOutputTemplate, 255}})
    if (auto* e = d->ItemAs<QLineEdit>(first + o)) e->setMaxLength(n);
  timeoutEdit_ = std::make_unique<CTarnRangeEdit>();
  timeoutEdit_->Attach(first + kExtTimeout, d, true);
  timeoutEdit_->SetRange(0, INT32_MAX);
}

void CTarnExternalFields::Exchange(vzk::ui::DataExchange& dx, int first) {
  const auto text = [&](int o, std::string& v, int n) {
    dx.Text(first + o, v);
    if (dx.saving()) dx.MaxChars(first + o, v, n);
  };
  text(kExtCommandLine, m_strCommandLine, 1024);
  dx.Radio(first + kExtIpcNone, m_nIpc);
  text(kExtInputFile, m_strInputFile, 255);
  text(kExtOutputFile, m_strOutputFile, 255);
  text(kExtInputTemplate, m_strInputTemplate, 255);
  text(kExtOutputTemplate, m_strOutputTemplate, 255);
  dx.Check(first + kExtMultiple, m_bMultiple);
  dx.Check(first + kExtMinimized, m_bMinimized);
  dx.Int(first + kExtTimeout, m_nTimeout);
  if (!dx.saving()) ApplyIpc(dx.dialog(), first);
}

void CTarnExternalFields::ApplyIpc(vzk::ui::Dialog* d, int first) const {
  if (d == nullptr) return;
  for (int i = 0; i < 3; ++i) d->CheckButton(first + kExtIpcNone + i, m_nIpc == i ? 1 : 0);
  const bool files = m_nIpc == kFile, templates = m_nIpc == kFile || m_nIpc == kPiping;
  d->EnableItem(first + kExtInputFile, files);
  d->EnableItem(first + kExtOutputFile, files);
  for (int o : {kExtInputTemplate, kExtOutputTemplate, kExtTemplates}) d->EnableItem(first + o, templates);
}

void CTarnExternalFields::Bind(CTarnActionEditorFrame* frame, int first) {
  for (int i = 0; i < 3; ++i)
    frame->OnCommand(static_cast<uint32_t>(first + kExtIpcNone + i), [this, frame, first, i]() {
      m_nIpc = i;
      ApplyIpc(frame, first);
    });
  frame->OnCommand(static_cast<uint32_t>(first + kExtTemplates),
                   [this, frame]() { frame->ChooseTemplates(&m_strInputTemplate, &m_strOutputTemplate); });
}

void CTarnExternalFields::Defaults() {
  m_strCommandLine.clear();
  m_strInputFile.clear();
  m_strOutputFile.clear();
  m_strInputTemplate.clear();
  m_strOutputTemplate.clear();
  m_nIpc = kNone;
}

std::string CTarnExternalFields::FromRecord(const TACTEXTERNAL& x, const void*) {
  m_strCommandLine = x.cmdLine;
  m_strInputTemplate = x.inTempl;
  m_strOutputTemplate = x.outTempl;
  m_strInputFile.clear();
  m_strOutputFile.clear();
  m_nIpc = kNone;
  if (x.ipc == 1 || x.ipc == 2) {
    m_strInputFile = x.inPath;
    m_strOutputFile = x.outPath;
    const bool anything = Given(m_strInputFile) || Given(m_strOutputFile) || Given(m_strInputTemplate) ||
                          Given(m_strOutputTemplate);
    m_nIpc = x.ipc == 2 ? kPiping : anything ? kFile : kNone;
  }
  return "";
}

void CTarnExternalFields::FromExternal(const TACTEXTERNAL& x) {
  m_bMultiple = x.multiple;
  m_bMinimized = x.minimized;
  m_nTimeout = x.timeout;
}

std::string CTarnExternalFields::Check() const {
  if (!Given(m_strCommandLine)) return kTextExternalCommandLine;
  if (m_nIpc == kFile) {
    if (!Given(m_strInputFile) && !Given(m_strOutputFile)) return kTextExternalFileNeeded;
    if (Given(m_strInputFile) && !Given(m_strInputTemplate)) return kTextExternalInputTemplateNeeded;
    if (Given(m_strOutputFile) && !Given(m_strOutputTemplate)) return kTextExternalOutputTemplateNeeded;
  }
  if (m_nIpc == kPiping && !Given(m_strInputTemplate) && !Given(m_strOutputTemplate))
    return kTextExternalPipingTemplate;
  return "";
}

std::vector<std::string> CTarnExternalFields::Questions() const {
  std::vector<std::string> q;
  const bool anyFile = Given(m_strInputFile) || Given(m_strOutputFile);
  if (m_nIpc == kFile) {
    if (!Given(m_strInputFile) && Given(m_strInputTemplate)) q.push_back(kTextExternalInputIgnored);
    if (!Given(m_strOutputFile) && Given(m_strOutputTemplate)) q.push_back(kTextExternalOutputIgnored);
  }
  if (m_nIpc == kNone && (anyFile || Given(m_strInputTemplate) || Given(m_strOutputTemplate)))
    q.push_back(kTextExternalNoneDrops);
  if (m_nIpc == kFile && m_bMultiple != 0 && anyFile) q.push_back(kTextExternalMultipleNames);
  if (m_nIpc == kPiping && anyFile) q.push_back(kTextExternalPipingDropsFiles);
  return q;
}

TACTEXTERNAL CTarnExternalFields::Record(const TACTEXTERNAL& external) const {
  TACTEXTERNAL r = external;
  Put(r.cmdLine, m_strCommandLine);
  const bool files = m_nIpc == kFile, templates = m_nIpc == kFile || m_nIpc == kPiping;
  Put(r.inPath, files ? m_strInputFile : std::string());
  Put(r.outPath, files ? m_strOutputFile : std::string());
  Put(r.inTempl, templates ? m_strInputTemplate : std::string());
  Put(r.outTempl, templates ? m_strOutputTemplate : std::string());
  r.ipc = m_nIpc == kPiping ? 2 : 1;
  r.pipeName[0] = '\0';
  r.timeout = m_nTimeout;
  r.multiple = m_bMultiple;
  r.minimized = m_bMinimized;
  return r;
}

int CTarnExternalFields::Format(const TACTEXTERNAL& external, std::string* data, std::string* format,
                                std::string* badField) const {
  const TACTEXTERNAL r = Record(external);
  badField->clear();
  const int rc = FormatActionData("EXTERNAL", &r, nullptr, data, format);
  // A text with braces must read back as typed, or the alerter would run something else.
  TACTEXTERNAL back{};
  if (rc == 0 && ParseActionData("EXTERNAL", data->c_str(), format->c_str(), &back, nullptr) == 0) {
    const struct {
      const char* name;
      const char *typed, *read;
    } fields[] = {{"Command Line", r.cmdLine, back.cmdLine},
                  {"Input File", r.inPath, back.inPath},
                  {"Output File", r.outPath, back.outPath},
                  {"Input Template", r.inTempl, back.inTempl},
                  {"Output Template", r.outTempl, back.outTempl}};
    for (const auto& f : fields)
      if (std::strcmp(f.typed, f.read) != 0) {
        *badField = std::string(f.name) + " would not be kept as typed: mind its braces and the blanks at its ends";
        return -1;
      }
    return 0;
  }
  // Each field alone names the one whose braces or quotes the codec refuses.
  for (const auto& [name, value] : {std::pair<const char*, const char*>{"Command Line", r.cmdLine},
                                    {"Input File", r.inPath},
                                    {"Output File", r.outPath},
                                    {"Input Template", r.inTempl},
                                    {"Output Template", r.outTempl}}) {
    TACTEXTERNAL alone{};
    Put(alone.cmdLine, value);
    std::string d, fm;
    if (FormatActionData("EXTERNAL", &alone, nullptr, &d, &fm) != 0) {
      *badField = std::string(name) + " must have its braces balanced and its double quotes paired";
      break;
    }
  }
  return -1;
}

bool CTarnExternalFields::ReadsBack(const std::string& data, const std::string& format,
                                    const TACTEXTERNAL& external) const {
  const TACTEXTERNAL want = Record(external);
  return action_record::ReadsBack<TACTEXTERNAL>(Kind(), data, format, TACTEXTERNAL{},
                                                [&](const TACTEXTERNAL& back, const TACTEXTERNAL&) {
    return std::strcmp(back.cmdLine, want.cmdLine) == 0 && std::strcmp(back.inPath, want.inPath) == 0 &&
           std::strcmp(back.outPath, want.outPath) == 0 && std::strcmp(back.inTempl, want.inTempl) == 0 &&
           std::strcmp(back.outTempl, want.outTempl) == 0 && back.pipeName[0] == '\0' && back.ipc == want.ipc &&
           back.timeout == want.timeout && back.multiple == want.multiple && back.minimized == want.minimized;
  });
}
