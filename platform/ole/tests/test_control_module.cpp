// A control module made only for the tests: one control whose members cover every variant
// type, events, ambients and property exchange, and one property page of its own.
#include <QLabel>

#include "vzk/ole/control.h"
#include "vzk/ole/module.h"
#include "vzk/ole/property_frame.h"
#include "vzk/ui/data_exchange.h"
#include "vzk/ui/notifier.h"

namespace {

using namespace vzk::ole;

constexpr const char* kControlId = "{6A1D0C10-5B2E-4C3F-9E11-000000000001}";
constexpr const char* kPageId = "{6A1D0C10-5B2E-4C3F-9E11-000000000002}";

// Member numbers of the test control.
enum : int32_t {
  kCfgFileName = 1,  // a hand-over address
  kEcho = 2,         // returns its argument as it came
  kAdd16 = 3,
  kScale = 4,        // float times double
  kFlag = 5,
  kCaption = 6,
  kLabelFont = 7,
  kFire = 8,         // fires event (id, text)
  kAskAmbient = 9,   // the ambient property of a name
  kFontChanges = 10, // how many change notices the label font sent
};

class TestControl : public ControlBase {
 public:
  TestControl() : ControlBase(kControlId) {
    SetPropertyPages({kPageId, kStockFontPageClassId});
    DispatchTable& t = Table();
    t.AddProperty(kCfgFileName, "lCfgFileName", VarType::kIntPtr, [this] { return Variant::IntPtr(cfgFileName_); },
                  [this](const Variant& v) {
                    if (!v.ToIntPtr(&cfgFileName_)) return kOleTypeMismatch;
                    SetModified();
                    return kOleOk;
                  });
    t.AddMethod(kEcho, "Echo", [](Args a, Variant* r) {
      if (a.size() != 1) return kOleBadParamCount;
      *r = a[0];
      return kOleOk;
    });
    t.AddMethod(kAdd16, "Add16", [](Args a, Variant* r) {
      int16_t x = 0, y = 0;
      if (a.size() != 2) return kOleBadParamCount;
      if (!a[0].ToInt16(&x) || !a[1].ToInt16(&y)) return kOleTypeMismatch;
      *r = Variant::Int16(static_cast<int16_t>(x + y));
      return kOleOk;
    });
    t.AddMethod(kScale, "Scale", [](Args a, Variant* r) {
      float f = 0;
      double d = 0;
      if (a.size() != 2) return kOleBadParamCount;
      if (a[0].type() != VarType::kFloat || !a[0].ToFloat(&f) || !a[1].ToDouble(&d)) return kOleTypeMismatch;
      *r = Variant::Double(f * d);
      return kOleOk;
    });
    t.AddProperty(kFlag, "Flag", VarType::kBool, [this] { return Variant::Bool(flag_); },
                  [this](const Variant& v) {
                    bool b = false;
                    if (!v.ToBool(&b)) return kOleTypeMismatch;
                    if (!RequestEdit(kFlag)) return kOleOk;
                    flag_ = b;
                    Changed(kFlag);
                    return kOleOk;
                  });
    t.AddProperty(kCaption, "Caption", VarType::kString, [this] { return Variant::String(caption_); },
                  [this](const Variant& v) {
                    if (v.AsString() == nullptr) return kOleTypeMismatch;
                    caption_ = *v.AsString();
                    if (auto* l = dynamic_cast<QLabel*>(ControlWindow())) l->setText(QString::fromStdString(caption_));
                    Changed(kCaption);
                    return kOleOk;
                  });
    t.AddProperty(kLabelFont, "LabelFont", VarType::kFont, [this] { return Variant::Font(font_); },
                  [this](const Variant& v) {
                    if (v.AsFont() == nullptr) return kOleTypeMismatch;
                    Watch(v.AsFont());
                    Changed(kLabelFont);
                    return kOleOk;
                  });
    t.AddMethod(kFire, "Fire", [this](Args a, Variant*) {
      int32_t id = 0;
      std::string text;
      if (int32_t rc = ArgInt32(a, 0, &id); rc != kOleOk) return rc;
      if (int32_t rc = ArgString(a, 1, &text); rc != kOleOk) return rc;
      FireEvent(id, {Variant::String(text)});
      return kOleOk;
    });
    t.AddMethod(kAskAmbient, "AskAmbient", [this](Args a, Variant* r) {
      std::string name;
      if (int32_t rc = ArgString(a, 0, &name); rc != kOleOk) return rc;
      return AmbientByName(name, r) ? kOleOk : kOleMemberNotFound;
    });
    t.AddProperty(kFontChanges, "FontChanges", VarType::kInt32, [this] { return Variant::Int32(fontChanges_); });
    t.AddProperty(kDispidBackColor, "BackColor", VarType::kInt32, [this] { return Variant::Int32(back_); },
                  [this](const Variant& v) { return v.ToInt32(&back_) ? kOleOk : kOleTypeMismatch; });
    t.AddMethod(kDispidRefresh, "Refresh", [this](Args, Variant*) {
      ++refreshes_;
      return kOleOk;
    });
    t.AddMethod(kDispidAboutBox, "AboutBox", [](Args, Variant*) {
      vzk::ui::MessageBox(nullptr, "Test Control, Version 1.0", "About Test Control");
      return kOleOk;
    });
    ResetProperties();
  }
  ~TestControl() override {
    if (font_ != nullptr) font_->Unadvise(cookie_);
  }

  void DoPropExchange(PropExchange& px) override {
    int32_t version = 0x10000;
    px.Version(version, 0x10000);
    px.Bool("Flag", flag_, false);
    px.String("Caption", caption_, "untitled");
    px.Long("BackColor", back_, 0xFFFFFF);
    std::shared_ptr<FontObject> f = font_;
    px.Font("LabelFont", f, FontDesc{"Arial", 8 * kFontSizeUnit, 400});
    if (px.IsLoading()) Watch(f);
  }

 protected:
  QWidget* OnCreateWindow(QWidget* parent) override { return new QLabel(QString::fromStdString(caption_), parent); }

 private:
  void Watch(std::shared_ptr<FontObject> f) {
    if (font_ != nullptr) font_->Unadvise(cookie_);
    font_ = std::move(f);
    cookie_ = font_->Advise([this](int32_t) {
      ++fontChanges_;
      Changed(kLabelFont);
    });
  }

  intptr_t cfgFileName_ = 0;
  bool flag_ = false;
  std::string caption_;
  int32_t back_ = 0;
  std::shared_ptr<FontObject> font_;
  int cookie_ = 0;
  int fontChanges_ = 0;
  int refreshes_ = 0;
};

vzk::ui::DialogDef PageTable() {
  vzk::ui::DialogDef d;
  d.caption = "General";
  d.cx = 200;
  d.cy = 60;
  d.controls = {
      {-1, vzk::ui::ControlKind::kStatic, "&Caption:", 7, 9, 40, 10},
      {100, vzk::ui::ControlKind::kEdit, "", 50, 7, 120, 12},
      {101, vzk::ui::ControlKind::kCheckBox, "&Flag", 50, 25, 60, 10},
  };
  return d;
}

class TestPage : public ControlPage {
 public:
  TestPage() : ControlPage(PageTable()) {}
  void DoDataExchange(vzk::ui::DataExchange& dx) override {
    PropText(dx, 100, "Caption", caption_);
    dx.MaxChars(100, caption_, 20);
    PropCheck(dx, 101, "Flag", flag_);
  }

 private:
  std::string caption_;
  int flag_ = 0;
};

Control* MakeControl() { return new TestControl; }
ControlPage* MakePage() { return new TestPage; }

const VzkOleClass kClasses[] = {
    {kControlId, "VZKTEST.TestCtrl.1", "Test Control", kVzkOleControl, &MakeControl, nullptr},
    {kPageId, "VZKTEST.TestPage.1", "Test Property Page", kVzkOlePropertyPage, nullptr, &MakePage},
};

int32_t Register();
int32_t Unregister();

const VzkOleModule kModule = {kVzkOleAbiVersion, "vzkole_test_module", 2, kClasses, &Register, &Unregister};

int32_t Register() { return RegisterModuleClasses(kModule); }
int32_t Unregister() { return UnregisterModuleClasses(kModule); }

}  // namespace

VZKOLE_EXPORT_MODULE(kModule)
