// A control module for the tests of control hosts: one recording control registered under
// each of the five display controls' class ids. Every member call is kept as a line
// "<member name>(<argument>)", naming the member by the number its kind gives it; the
// addresses a host hands over are read as the host's objects (strings, the entity, the
// session variable). Three members of its own serve the test:
//   900 Recorded  -> the lines so far, joined by "\n"
//   901 Fire(id, text) fires event id (with the text as its one argument when not empty)
//   902 Reread    -> the texts read again now through the addresses the control kept:
//                    "cfg|entity|window|version|control|log"
//   903 PageCount(n) sets what PrintCtlPageCount answers (3 until set)
//   904 Settings(text) sets what GetCtlStruct answers ("<settings key>=<control>" until set)
// Its window is a label naming its kind and control; PrintCtl writes "<control> page <n>" on
// the painter it is given.
#include <QLabel>
#include <QPainter>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tarnctl/ctl_ids.h"
#include "tmsg/session.h"
#include "vzk/ole/control.h"
#include "vzk/ole/module.h"
#include "vzkmon/entity.h"

namespace {

using namespace vzk::ole;
using tarnctl::CtlKind;
using tarnctl::CtlMember;

constexpr int32_t kRecorded = 900;
constexpr int32_t kFire = 901;
constexpr int32_t kReread = 902;
constexpr int32_t kPageCount = 903;
constexpr int32_t kSettings = 904;

const std::string* Text(intptr_t a) { return reinterpret_cast<const std::string*>(a); }

class RecordingControl : public ControlBase {
 public:
  explicit RecordingControl(CtlKind kind) : ControlBase(tarnctl::CtlIdentityOf(kind).classId), kind_(kind) {}

  int32_t Invoke(int32_t dispid, InvokeKind, Args args, Variant* result) override {
    if (dispid == kRecorded) {
      std::string all;
      for (const std::string& l : lines_) all += (all.empty() ? "" : "\n") + l;
      if (result != nullptr) *result = Variant::String(all);
      return kOleOk;
    }
    if (dispid == kFire) {
      int32_t id = 0;
      if (args.size() != 2 || !args[0].ToInt32(&id) || args[1].AsString() == nullptr) return kOleBadParamCount;
      if (args[1].AsString()->empty()) FireEvent(id);
      else FireEvent(id, {Variant::String(*args[1].AsString())});
      return kOleOk;
    }
    if (dispid == kReread) {
      auto at = [](intptr_t a) { return a != 0 ? *Text(a) : std::string("-"); };
      const auto* e = reinterpret_cast<const CTarnCEntity*>(entity_);
      if (result != nullptr)
        *result = Variant::String(at(cfg_) + "|" + (e != nullptr ? e->GetServer() + "." + e->GetName() : "-") + "|" +
                                  at(window_) + "|" + at(version_) + "|" + at(ctlId_) + "|" + at(logFile_));
      return kOleOk;
    }
    if (dispid == kPageCount) {
      if (args.size() != 1 || !args[0].ToInt32(&pages_)) return kOleBadParamCount;
      return kOleOk;
    }
    if (dispid == kSettings) {
      if (args.size() != 1 || args[0].AsString() == nullptr) return kOleBadParamCount;
      settings_ = *args[0].AsString();
      return kOleOk;
    }
    const tarnctl::CtlMemberRow* row = nullptr;
    for (const auto& r : tarnctl::CtlMemberTable())
      if (r.dispid[static_cast<size_t>(kind_)] == dispid) row = &r;
    if (row == nullptr) {
      lines_.push_back("?" + std::to_string(dispid));
      return kOleMemberNotFound;
    }
    lines_.push_back(std::string(row->name) + "(" + Describe(row->member, args) + ")");
    if (row->member == CtlMember::PrintCtl && args.size() >= 2) {
      intptr_t dc = 0;
      int32_t page = 0;
      auto* painter = args[0].ToIntPtr(&dc) ? reinterpret_cast<QPainter*>(dc) : nullptr;
      if (painter != nullptr && args[1].ToInt32(&page)) {
        // In the units of the mapping the host set: 12 of them high.
        QFont f = painter->font();
        f.setPixelSize(12);
        painter->save();
        painter->setFont(f);
        painter->drawText(QPoint(20, 40), QString::fromStdString(ctlName_ + " page " + std::to_string(page)));
        painter->restore();
      }
    }
    if (result != nullptr) {
      if (row->member == CtlMember::GetCtlStruct)
        *result = Variant::String(settings_ ? *settings_
                                            : std::string(tarnctl::CtlIdentityOf(kind_).settingsKey) + "=" + ctlName_);
      else if (row->member == CtlMember::PrintCtlPageCount)
        *result = Variant::Int32(pages_);
      else
        *result = Variant::Bool(true);
    }
    return kOleOk;
  }

 protected:
  QWidget* OnCreateWindow(QWidget* parent) override {
    auto* l = new QLabel(QString::fromStdString(std::string(tarnctl::CtlKindWord(kind_)) + " " + ctlName_), parent);
    l->setAutoFillBackground(true);
    l->setAlignment(Qt::AlignCenter);
    return l;
  }

 private:
  std::string Describe(CtlMember m, Args args) {
    if (args.empty()) return "";
    intptr_t a = 0;
    args[0].ToIntPtr(&a);
    switch (m) {
      case CtlMember::SetCfgFileName: cfg_ = a; return *Text(a);
      case CtlMember::SetWindowID: window_ = a; return *Text(a);
      case CtlMember::SetVersion: version_ = a; return *Text(a);
      case CtlMember::SetCtlID: ctlId_ = a; ctlName_ = *Text(a); return ctlName_;
      case CtlMember::SetLogFile: logFile_ = a; return *Text(a);
      case CtlMember::Startup:
      case CtlMember::ProcessInstruction: return *Text(a);
      case CtlMember::SetEntity: {
        entity_ = a;
        const auto* e = reinterpret_cast<const CTarnCEntity*>(a);
        return e->GetServer() + "." + e->GetName();
      }
      case CtlMember::SetQORHTSESS: return *reinterpret_cast<const HTSESS*>(a) != nullptr ? "session" : "none";
      default: break;
    }
    std::string out;
    for (const Variant& v : args) {
      if (!out.empty()) out += ",";
      int32_t i = 0;
      double d = 0;
      if (v.AsString() != nullptr) out += *v.AsString();
      else if (v.type() == VarType::kFloat && v.ToDouble(&d)) out += std::to_string(d);
      else if (v.ToInt32(&i)) out += std::to_string(i);
      else out += VarTypeName(v.type());
    }
    return out;
  }

  CtlKind kind_;
  std::vector<std::string> lines_;
  intptr_t cfg_ = 0, entity_ = 0, window_ = 0, version_ = 0, ctlId_ = 0, logFile_ = 0;
  std::string ctlName_;
  int32_t pages_ = 3;
  std::optional<std::string> settings_;
};

template <CtlKind K>
Control* Make() {
  return new RecordingControl(K);
}

const VzkOleClass kClasses[] = {
    {"{E61323D0-9C1B-11CE-983F-0000C0D66F0E}", "VZKTEST.RecGraph.1", "Recording Graph", kVzkOleControl,
     &Make<CtlKind::kGraph>, nullptr},
    {"{7C03D300-79B8-11CE-8BBE-00AA0032F973}", "VZKTEST.RecGrid.1", "Recording Grid", kVzkOleControl,
     &Make<CtlKind::kGrid>, nullptr},
    {"{E56BA090-0FB2-11CF-B1CB-0000C054780E}", "VZKTEST.RecForm.1", "Recording Form", kVzkOleControl,
     &Make<CtlKind::kForm>, nullptr},
    {"{2F983FD0-D999-11CE-9476-0000C054780E}", "VZKTEST.RecTree.1", "Recording Tree", kVzkOleControl,
     &Make<CtlKind::kTree>, nullptr},
    {"{2427E5A0-E965-11CF-B325-0000C054780E}", "VZKTEST.RecEdit.1", "Recording Edit", kVzkOleControl,
     &Make<CtlKind::kEdit>, nullptr},
};

int32_t Register();
int32_t Unregister();

const VzkOleModule kModule = {kVzkOleAbiVersion, "vzkmon_recording_control", 5, kClasses, &Register, &Unregister};

int32_t Register() { return RegisterModuleClasses(kModule); }
int32_t Unregister() { return UnregisterModuleClasses(kModule); }

}  // namespace

VZKOLE_EXPORT_MODULE(kModule)
