#pragma once
// A host for one display control, as a monitor window hosts it, for the controls' tests: it
// creates the control by class id (registered in the hive that VZK_REGISTRY_SYSTEM names),
// hands it the configuration file, entity, window, version, control name and session
// variable, the settings string, interval and log settings, then calls Startup with the
// run-time parameters, in the order a monitor window does; shows the control filling its
// host window; takes the session's messages for the data objects from the event loop, as the
// console does; answers the control's ambient properties; and records its events and the
// commands posted to the host window.
//
//   testkit::ControlHost host;
//   host.context.cfgFile = ...;  host.context.entity = CTarnCEntity(...);  ...
//   ASSERT_TRUE(host.Create(classId, &error)) << error;
//   host.Start(session);          // hand-over and Startup
//   QWidget* w = host.Show();     // the control's window (nullptr when its creation failed)
//
// Tests that use it link tarnctlids, vzkoleui, vzkmonshell and tmsg.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarnctl/ctl_ids.h"
#include "tmsg/data_object.h"
#include "tmsg/session.h"
#include "vzk/ole/control.h"
#include "vzk/ole/font_object.h"
#include "vzk/ole/registration.h"
#include "vzk/ui/message.h"
#include "vzkmon/entity.h"

namespace testkit {

class ControlHost : public vzk::ole::Site {
 public:
  struct Event {
    int32_t dispid;
    std::vector<vzk::ole::Variant> args;
  };
  // What the host hands over; the control keeps the addresses of these members.
  struct Context {
    std::string cfgFile;
    CTarnCEntity entity;
    std::string window;
    std::string version = "1.0";
    std::string control;
    std::string ctlStruct;     // handed over when not empty
    int32_t interval = -1;     // handed over when not -1
    int32_t logEnabled = 0;
    int32_t logAppend = 0;
    std::string logFile;
    std::string runtimeParms;  // Startup's
  };

  ControlHost() {
    window_ = std::make_unique<QWidget>();
    window_->resize(480, 300);
    window_->setWindowTitle(QStringLiteral("control host"));
    vzk::ui::SetMessageHandler(window_.get(), vzk::ui::kWmCommand, [this](intptr_t w, intptr_t) -> intptr_t {
      commands.push_back(static_cast<uint32_t>(w));
      return 0;
    });
  }
  ~ControlHost() override {
    if (control_ != nullptr) {
      if (started_) Call(tarnctl::CtlMember::Shutdown, {vzk::ole::Variant::Int32(0)});
      control_->SetSite(nullptr);
      control_.reset();
    }
  }
  ControlHost(const ControlHost&) = delete;
  ControlHost& operator=(const ControlHost&) = delete;

  QWidget& window() { return *window_; }
  vzk::ole::Control* control() const { return control_.get(); }
  tarnctl::CtlKind kind() const { return kind_; }

  bool Create(const std::string& classId, std::string* error) {
    control_ = vzk::ole::CreateControl(classId, error);
    if (control_ == nullptr) return false;
    for (int k = 0; k < tarnctl::kCtlKindCount; ++k)
      if (vzk::ole::NormalClassId(classId) == tarnctl::CtlIdentityOf(static_cast<tarnctl::CtlKind>(k)).classId)
        kind_ = static_cast<tarnctl::CtlKind>(k);
    control_->SetSite(this);
    return true;
  }

  // A control the test made itself (linked into the test), of that kind.
  void Adopt(std::unique_ptr<vzk::ole::Control> c, tarnctl::CtlKind kind) {
    control_ = std::move(c);
    kind_ = kind;
    control_->SetSite(this);
  }

  // A member of the control by the number its kind gives it.
  int32_t Call(tarnctl::CtlMember m, std::initializer_list<vzk::ole::Variant> args, vzk::ole::Variant* result = nullptr) {
    const int32_t id = tarnctl::CtlDispid(kind_, m);
    if (id == tarnctl::kNoMember || control_ == nullptr) return vzk::ole::kOleMemberNotFound;
    return vzk::ole::CallMethod(*control_, id, args, result);
  }
  int32_t CallAddress(tarnctl::CtlMember m, const void* address) {
    return Call(m, {vzk::ole::Variant::Pointer(address)});
  }

  // The hand-over in the order of a monitor window's start, then Startup. The session is the
  // host's variable, which the control reads through its address.
  void Start(HTSESS s) {
    using tarnctl::CtlMember;
    using vzk::ole::Variant;
    session_ = s;
    CallAddress(CtlMember::SetCfgFileName, &context.cfgFile);
    CallAddress(CtlMember::SetEntity, &context.entity);
    CallAddress(CtlMember::SetWindowID, &context.window);
    CallAddress(CtlMember::SetVersion, &context.version);
    CallAddress(CtlMember::SetCtlID, &context.control);
    CallAddress(CtlMember::SetQORHTSESS, &session_);
    if (!context.ctlStruct.empty()) Call(CtlMember::SetCtlStruct, {Variant::String(context.ctlStruct)});
    if (context.interval != -1) Call(CtlMember::SetInterval, {Variant::Int32(context.interval)});
    Call(CtlMember::SetLogEnabled, {Variant::Int32(context.logEnabled)});
    Call(CtlMember::SetLogAppend, {Variant::Int32(context.logAppend)});
    CallAddress(CtlMember::SetLogFile, &context.logFile);
    CallAddress(CtlMember::Startup, &context.runtimeParms);
    started_ = true;
    if (s != nullptr) Pump();
  }

  // The control's window, filling the host window, which is shown.
  QWidget* Show() {
    window_->show();
    QWidget* w = control_ != nullptr ? control_->CreateControlWindow(window_.get()) : nullptr;
    if (w != nullptr) {
      w->setGeometry(window_->rect());
      w->show();
    }
    return w;
  }

  // Sends an instruction as a monitor window's commands do; the control's answer.
  bool Instruction(const std::string& text) {
    instruction_ = text;
    vzk::ole::Variant r;
    Call(tarnctl::CtlMember::ProcessInstruction, {vzk::ole::Variant::Pointer(&instruction_)}, &r);
    bool b = false;
    r.ToBool(&b);
    return b;
  }

  // Site: events, ambient properties.
  void OnEvent(int32_t dispid, vzk::ole::Args args) override { events.push_back({dispid, {args.begin(), args.end()}}); }
  int32_t AmbientIdOfName(std::string_view name) const override {
    for (const auto& a : Ambients())
      if (name == a.name) return a.id;
    return vzk::ole::kDispidUnknown;
  }
  int32_t GetAmbient(int32_t dispid, vzk::ole::Variant* out) const override {
    using vzk::ole::Variant;
    switch (dispid) {
      case vzk::ole::kAmbientUserMode: *out = Variant::Bool(true); return vzk::ole::kOleOk;
      case vzk::ole::kAmbientUIDead: *out = Variant::Bool(false); return vzk::ole::kOleOk;
      case vzk::ole::kAmbientShowGrabHandles:
      case vzk::ole::kAmbientShowHatching: *out = Variant::Bool(false); return vzk::ole::kOleOk;
      case vzk::ole::kAmbientMessageReflect: *out = Variant::Bool(true); return vzk::ole::kOleOk;
      case vzk::ole::kAmbientDisplayName: *out = Variant::String(context.control); return vzk::ole::kOleOk;
      case vzk::ole::kAmbientFont: *out = Variant::Font(font_); return vzk::ole::kOleOk;
      case vzk::ole::kAmbientBackColor: *out = Variant::Int32(0xFFFFFF); return vzk::ole::kOleOk;
      case vzk::ole::kAmbientForeColor: *out = Variant::Int32(0); return vzk::ole::kOleOk;
      default: return vzk::ole::kOleMemberNotFound;
    }
  }

  Context context;
  std::vector<Event> events;
  std::vector<uint32_t> commands;  // WM_COMMAND ids posted or sent to the host window

 private:
  struct Ambient {
    const char* name;
    int32_t id;
  };
  static const std::vector<Ambient>& Ambients() {
    static const std::vector<Ambient> a = {
        {"UserMode", vzk::ole::kAmbientUserMode},       {"UIDead", vzk::ole::kAmbientUIDead},
        {"ShowGrabHandles", vzk::ole::kAmbientShowGrabHandles}, {"ShowHatching", vzk::ole::kAmbientShowHatching},
        {"MessageReflect", vzk::ole::kAmbientMessageReflect}, {"DisplayName", vzk::ole::kAmbientDisplayName},
        {"Font", vzk::ole::kAmbientFont},               {"BackColor", vzk::ole::kAmbientBackColor},
        {"ForeColor", vzk::ole::kAmbientForeColor}};
    return a;
  }

  // The session's messages for the data objects, taken on each turn of the event loop.
  void Pump() {
    if (pump_ != nullptr) return;
    pump_ = std::make_unique<QTimer>();
    pump_->setInterval(5);
    QObject::connect(pump_.get(), &QTimer::timeout, [this] {
      for (int i = 0; i < 64; ++i) {
        TIPC_MSG* m = TSESS_GetMessage(session_, TMSGQ_OLDEST, nullptr, 1, 1, 0);
        if (m == nullptr || TIPC_IsBadPointer(m)) return;
        if (TDATA_ProcessMessage(session_, m) == 0) TSESS_FreeMessage(m);
      }
    });
    pump_->start();
  }

  std::unique_ptr<QWidget> window_;
  std::unique_ptr<vzk::ole::Control> control_;
  tarnctl::CtlKind kind_ = tarnctl::CtlKind::kEdit;
  HTSESS session_ = nullptr;
  std::string instruction_;
  bool started_ = false;
  std::unique_ptr<QTimer> pump_;
  std::shared_ptr<vzk::ole::FontObject> font_ = vzk::ole::FontObject::Create({"MS Sans Serif", 8 * vzk::ole::kFontSizeUnit, 400});
};

}  // namespace testkit
