// Control modules: registration with ctlreg, loading by class id from a registration store in
// a temporary folder, dispatch with every variant type, events and ambients through a site,
// the refusals of bad modules and registrations, and the property frame.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testkit/dialog_driver.h"
#include "testkit/ui_recorder.h"
#include "vzk/ole/property_frame.h"
#include "vzk/ole/registration.h"
#include "vzk/os/process.h"
#include "vzk/registry/registry.h"
#include "vzk/ui/archive.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/property_sheet.h"

namespace {

using namespace vzk::ole;
namespace fs = std::filesystem;

constexpr const char* kControlId = "{6A1D0C10-5B2E-4C3F-9E11-000000000001}";
constexpr const char* kPageId = "{6a1d0c10-5b2e-4c3f-9e11-000000000002}";  // any case will do
enum : int32_t { kCfgFileName = 1, kEcho = 2, kAdd16 = 3, kScale = 4, kFlag = 5, kCaption = 6, kLabelFont = 7,
                 kFire = 8, kAskAmbient = 9, kFontChanges = 10 };

struct CtlregRun {
  int code = -1;
  std::string out, err;
};

CtlregRun Ctlreg(const std::vector<std::string>& args, const fs::path& dir) {
  vzk::os::SpawnSpec spec;
  spec.argv = {CTLREG_BIN};
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.stdoutPath = (dir / "ctlreg.out").string();
  // Standard error goes to a file through a second descriptor of our own.
  const std::string errPath = (dir / "ctlreg.err").string();
  fflush(stderr);
  const int saved = dup(2);
  FILE* e = fopen(errPath.c_str(), "w");
  dup2(fileno(e), 2);
  vzk::os::Process p;
  const int started = vzk::os::Spawn(spec, p);
  dup2(saved, 2);
  close(saved);
  fclose(e);
  CtlregRun r;
  if (started != 0) return r;
  int status = 0;
  if (p.Wait(120000, &status) != 0) {
    p.Signal(SIGKILL);
    p.Wait(-1);
    return r;
  }
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  std::stringstream o, er;
  o << std::ifstream(dir / "ctlreg.out").rdbuf();
  er << std::ifstream(errPath).rdbuf();
  r.out = o.str();
  r.err = er.str();
  return r;
}

// A host site: records events and notices, answers ambients from a small table.
class RecordingSite : public Site {
 public:
  struct Event {
    int32_t dispid;
    std::vector<Variant> args;
  };
  void OnEvent(int32_t dispid, Args args) override { events.push_back({dispid, {args.begin(), args.end()}}); }
  void OnPropertyChanged(int32_t dispid) override { changed.push_back(dispid); }
  bool OnRequestEdit(int32_t dispid) override {
    edits.push_back(dispid);
    return allowEdits;
  }
  int32_t AmbientIdOfName(std::string_view name) const override {
    if (name == "UserMode") return kAmbientUserMode;
    if (name == "Font") return kAmbientFont;
    return kDispidUnknown;
  }
  int32_t GetAmbient(int32_t dispid, Variant* out) const override {
    if (dispid == kAmbientUserMode) *out = Variant::Bool(true);
    else if (dispid == kAmbientFont) *out = Variant::Font(font);
    else return kOleMemberNotFound;
    return kOleOk;
  }
  std::vector<Event> events;
  std::vector<int32_t> changed, edits;
  bool allowEdits = true;
  std::shared_ptr<FontObject> font = FontObject::Create();
};

class OleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ole_test_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("VZK_REGISTRY_SYSTEM", (dir_ / "hive" / "system.cfg").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VZK_REGISTRY_SYSTEM");
    fs::remove_all(dir_);
  }
  void RegisterTestModule() {
    const CtlregRun r = Ctlreg({"-s", TEST_MODULE}, dir_);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
  }
  fs::path dir_;
};

TEST_F(OleFixture, CtlregRegistersTheModuleAndItsControlIsLoadedByClassId) {
  const CtlregRun r = Ctlreg({TEST_MODULE}, dir_);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("DllRegisterServer"), std::string::npos);
  EXPECT_NE(r.out.find("2 classes registered"), std::string::npos) << r.out;

  ClassRecord rec;
  std::string error;
  ASSERT_TRUE(FindClassRecord(kControlId, &rec, &error)) << error;
  EXPECT_EQ(rec.modulePath, fs::canonical(TEST_MODULE).string());
  EXPECT_EQ(rec.progId, "VZKTEST.TestCtrl.1");
  EXPECT_EQ(rec.typeName, "Test Control");
  EXPECT_EQ(ClassIdOfProgId("VZKTEST.TestCtrl.1"), kControlId);

  std::unique_ptr<Control> c = CreateControl("6a1d0c10-5b2e-4c3f-9e11-000000000001", &error);
  ASSERT_NE(c, nullptr) << error;
  EXPECT_EQ(c->ClassId(), kControlId);
  EXPECT_EQ(c->IdOfName("caption"), kCaption);

  // Every variant type goes through and comes back as it went.
  auto font = FontObject::Create(FontDesc{"Arial", 9 * kFontSizeUnit, 700});
  int handOver = 0;
  const Variant values[] = {Variant(),          Variant::Int16(-12),      Variant::Int32(123456),
                            Variant::Pointer(&handOver), Variant::Float(0.5f), Variant::Double(1e100),
                            Variant::Bool(true), Variant::String("Disk full"), Variant::Font(font)};
  for (const Variant& v : values) {
    SCOPED_TRACE(VarTypeName(v.type()));
    Variant back;
    ASSERT_EQ(CallMethod(*c, kEcho, {v}, &back), kOleOk);
    EXPECT_EQ(back, v);
  }
  Variant sum, product;
  EXPECT_EQ(CallMethod(*c, kAdd16, {Variant::Int16(40), Variant::Int16(2)}, &sum), kOleOk);
  EXPECT_EQ(sum, Variant::Int16(42));
  EXPECT_EQ(CallMethod(*c, kScale, {Variant::Float(0.5f), Variant::Double(3.0)}, &product), kOleOk);
  EXPECT_EQ(product, Variant::Double(1.5));
  EXPECT_EQ(CallMethod(*c, kScale, {Variant::Double(0.5), Variant::Double(3.0)}, &product), kOleTypeMismatch);

  // A hand-over address keeps all its bits.
  ASSERT_EQ(SetProperty(*c, kCfgFileName, Variant::Pointer(&handOver)), kOleOk);
  Variant got;
  ASSERT_EQ(GetProperty(*c, kCfgFileName, &got), kOleOk);
  EXPECT_EQ(got.AsPointer<int>(), &handOver);

  // Unknown members are not found; the stock ones keep their numbers.
  EXPECT_EQ(CallMethod(*c, 32, {}), kOleMemberNotFound);
  EXPECT_EQ(SetProperty(*c, kDispidBackColor, Variant::Int32(0xC0C0C0)), kOleOk);
  ASSERT_EQ(GetProperty(*c, kDispidBackColor, &got), kOleOk);
  EXPECT_EQ(got, Variant::Int32(0xC0C0C0));
  EXPECT_EQ(CallMethod(*c, kDispidRefresh, {}), kOleOk);
  testkit::UiRecorder ui;  // the module shows its box through the program's notifier
  EXPECT_EQ(CallMethod(*c, kDispidAboutBox, {}), kOleOk);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].caption, "About Test Control");

  const CtlregRun gone = Ctlreg({"-u", TEST_MODULE}, dir_);
  ASSERT_EQ(gone.code, 0) << gone.err;
  EXPECT_NE(gone.out.find("2 classes removed from"), std::string::npos) << gone.out;
  EXPECT_FALSE(FindClassRecord(kControlId, &rec, &error));
}

TEST_F(OleFixture, ABareModuleNameIsTheFileInTheCurrentFolderAndIsStoredByItsAbsolutePath) {
  const fs::path here = fs::current_path();
  fs::current_path(fs::path(TEST_MODULE).parent_path());
  const CtlregRun r = Ctlreg({"-s", fs::path(TEST_MODULE).filename().string()}, dir_);
  fs::current_path(here);
  ASSERT_EQ(r.code, 0) << r.err;
  ClassRecord rec;
  std::string error;
  ASSERT_TRUE(FindClassRecord(kControlId, &rec, &error)) << error;
  EXPECT_EQ(rec.modulePath, fs::canonical(TEST_MODULE).string());
}

TEST_F(OleFixture, EventsPropertyNoticesAndAmbientsGoThroughTheSite) {
  RegisterTestModule();
  std::string error;
  std::unique_ptr<Control> c = CreateControl(kControlId, &error);
  ASSERT_NE(c, nullptr) << error;
  RecordingSite site;
  c->SetSite(&site);

  ASSERT_EQ(CallMethod(*c, kFire, {Variant::Int32(2), Variant::String("CFGWND_ID_WINDOW=CPU;")}), kOleOk);
  ASSERT_EQ(site.events.size(), 1u);
  EXPECT_EQ(site.events[0].dispid, 2);
  ASSERT_EQ(site.events[0].args.size(), 1u);
  EXPECT_EQ(site.events[0].args[0], Variant::String("CFGWND_ID_WINDOW=CPU;"));

  Variant answer;
  ASSERT_EQ(CallMethod(*c, kAskAmbient, {Variant::String("UserMode")}, &answer), kOleOk);
  EXPECT_EQ(answer, Variant::Bool(true));
  ASSERT_EQ(CallMethod(*c, kAskAmbient, {Variant::String("Font")}, &answer), kOleOk);
  EXPECT_EQ(answer.AsFont(), site.font);  // the host's own font object
  EXPECT_EQ(CallMethod(*c, kAskAmbient, {Variant::String("usermode")}, &answer), kOleMemberNotFound);

  EXPECT_EQ(SetProperty(*c, kFlag, Variant::Bool(true)), kOleOk);
  EXPECT_EQ(site.edits, std::vector<int32_t>{kFlag});
  EXPECT_EQ(site.changed, std::vector<int32_t>{kFlag});
  site.allowEdits = false;
  EXPECT_EQ(SetProperty(*c, kFlag, Variant::Bool(false)), kOleOk);
  Variant flag;
  GetProperty(*c, kFlag, &flag);
  EXPECT_EQ(flag, Variant::Bool(true));  // the site refused the edit

  // The control's window is made once, inside the host's widget.
  QWidget host;
  QWidget* w = c->CreateControlWindow(&host);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->parentWidget(), &host);
  EXPECT_EQ(c->CreateControlWindow(&host), w);
  SetProperty(*c, kCaption, Variant::String("CPU Busy"));
  EXPECT_EQ(qobject_cast<QLabel*>(w)->text(), QStringLiteral("CPU Busy"));
  c->SetSite(nullptr);
}

TEST_F(OleFixture, PropertiesPersistThroughABagAndResetToTheirDefaults) {
  RegisterTestModule();
  std::string error;
  std::unique_ptr<Control> a = CreateControl(kControlId, &error), b = CreateControl(kControlId, &error);
  ASSERT_NE(a, nullptr) << error;
  auto* base = dynamic_cast<ControlBase*>(a.get());
  ASSERT_NE(base, nullptr);
  Variant v;
  GetProperty(*a, kCaption, &v);
  EXPECT_EQ(v, Variant::String("untitled"));
  SetProperty(*a, kCaption, Variant::String("Memory"));
  GetProperty(*a, kLabelFont, &v);
  v.AsFont()->SetUnderline(true);
  EXPECT_TRUE(base->IsModified());
  PropertyBag bag;
  base->SaveProperties(&bag);
  EXPECT_FALSE(base->IsModified());
  EXPECT_EQ(bag.version, 0x10000);

  vzk::ui::Archive out;
  bag.Save(out);
  vzk::ui::Archive in(out.bytes());
  PropertyBag read;
  ASSERT_TRUE(read.Load(in));
  auto* other = dynamic_cast<ControlBase*>(b.get());
  other->LoadProperties(read);
  GetProperty(*b, kCaption, &v);
  EXPECT_EQ(v, Variant::String("Memory"));
  GetProperty(*b, kLabelFont, &v);
  EXPECT_TRUE(v.AsFont()->Underline());
  other->ResetProperties();
  GetProperty(*b, kCaption, &v);
  EXPECT_EQ(v, Variant::String("untitled"));
}

TEST_F(OleFixture, BadModulesAndRegistrationsAreRefusedWithTheirReason) {
  std::string error;
  // An unregistered class id, and text that is no class id.
  EXPECT_EQ(CreateControl(kControlId, &error), nullptr);
  EXPECT_NE(error.find("is not registered"), std::string::npos) << error;
  EXPECT_EQ(CreateControl("TARNGRPH", &error), nullptr);
  EXPECT_NE(error.find("is not a class id"), std::string::npos) << error;

  // A module of another interface version.
  CtlregRun r = Ctlreg({OLD_MODULE}, dir_);
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.err.find("interface version 7, this program needs 1"), std::string::npos) << r.err;
  EXPECT_EQ(LoadModule(OLD_MODULE, &error), nullptr);
  EXPECT_NE(error.find("interface version 7"), std::string::npos);
  // A shared library that is no control module, and a file that is not there.
  EXPECT_EQ(LoadModule(PLAIN_LIBRARY, &error), nullptr);
  EXPECT_NE(error.find("is not a control module"), std::string::npos) << error;
  r = Ctlreg({(dir_ / "missing.so").string()}, dir_);
  EXPECT_EQ(r.code, 3);
  EXPECT_NE(r.err.find("missing.so"), std::string::npos);
  EXPECT_EQ(Ctlreg({}, dir_).code, 1);
  EXPECT_EQ(Ctlreg({"-x", TEST_MODULE}, dir_).code, 1);

  // A registration that names its module by a bare name or a relative path is not loaded,
  // even from the folder that holds the module.
  const fs::path moduleDir = fs::path(TEST_MODULE).parent_path();
  const std::string key = std::string("SOFTWARE\\Classes\\CLSID\\") + kControlId;
  for (const std::string& name : {fs::path(TEST_MODULE).filename().string(), "./" + fs::path(TEST_MODULE).filename().string()}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(VZKREG_SetString(VZKREG_HKEY_LOCAL_MACHINE, key.c_str(), "Module", name), VZKREG_OK);
    const fs::path here = fs::current_path();
    fs::current_path(moduleDir);
    EXPECT_EQ(CreateControl(kControlId, &error), nullptr);
    fs::current_path(here);
    EXPECT_NE(error.find("not an absolute path"), std::string::npos) << error;
  }
  EXPECT_EQ(LoadModule("vzkole_test_module.so", &error), nullptr);
  EXPECT_NE(error.find("is not absolute"), std::string::npos);

  // A registration whose module does not hold the class, and a page id asked for as a control.
  ClassRecord stray{"{00000000-0000-0000-0000-0000000000AB}", fs::canonical(TEST_MODULE).string(), "", "", 1};
  ASSERT_TRUE(WriteClassRecord(stray, &error)) << error;
  EXPECT_EQ(CreateControl(stray.classId, &error), nullptr);
  EXPECT_NE(error.find("does not hold class"), std::string::npos) << error;
  RegisterTestModule();
  EXPECT_EQ(CreateControl(kPageId, &error), nullptr);
  EXPECT_NE(error.find("not of the kind"), std::string::npos) << error;

  // Unregistering removes the class and its program id.
  r = Ctlreg({"-u", "-s", TEST_MODULE}, dir_);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(CreateControl(kControlId, &error), nullptr);
  EXPECT_NE(error.find("is not registered"), std::string::npos);
  EXPECT_EQ(ClassIdOfProgId("VZKTEST.TestCtrl.1"), "");
}

TEST(OleBuild, TheBuildRegistersTheModulesItBuilds) {
  ASSERT_TRUE(fs::exists(BUILD_HIVE));
  setenv("VZK_REGISTRY_SYSTEM", BUILD_HIVE, 1);
  ClassRecord rec;
  std::string error;
  EXPECT_TRUE(FindClassRecord(kControlId, &rec, &error)) << error;
  EXPECT_EQ(rec.modulePath, fs::canonical(TEST_MODULE).string());
  unsetenv("VZK_REGISTRY_SYSTEM");
}

TEST(OleFont, FontObjectsBecomeQtFontsOfTheMappedFaces) {
  FontObject f(FontDesc{"Arial", 8 * kFontSizeUnit, 700, true});
  const QFont q = ToQFont(f);
  EXPECT_EQ(q.family(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(q.pixelSize(), 11);
  EXPECT_EQ(q.weight(), QFont::Bold);
  EXPECT_TRUE(q.italic());
}

TEST_F(OleFixture, ThePropertyFrameShowsTheControlsPagesAndAppliesWhatChanged) {
  RegisterTestModule();
  testkit::UiRecorder ui;
  std::string error;
  std::unique_ptr<Control> c = CreateControl(kControlId, &error);
  ASSERT_NE(c, nullptr) << error;
  RecordingSite site;
  c->SetSite(&site);
  Variant fontValue;
  GetProperty(*c, kLabelFont, &fontValue);
  const std::shared_ptr<FontObject> font = fontValue.AsFont();
  ASSERT_NE(font, nullptr);

  testkit::DialogDriver driver(ui);
  driver.Sheet("Test Control Properties")
      .Do([&](vzk::ui::PropertySheet& sheet) {
        ASSERT_EQ(sheet.PageCount(), 2);
        auto* tabs = sheet.findChild<QTabBar*>();
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("General"));
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("Fonts"));
        vzk::ui::PropertyPage* general = sheet.Page(0);
        EXPECT_EQ(general->ItemText(100), "untitled");  // read from the control when it opened
        EXPECT_FALSE(sheet.Button(vzk::ui::kCmdApply)->isEnabled());
        // The page limits the field as its exchange says.
        EXPECT_EQ(general->ItemAs<QLineEdit>(100)->maxLength(), 20);
      })
      .Type(100, "Processes")
      .PressSheet(vzk::ui::kCmdApply)
      .Do([&](vzk::ui::PropertySheet&) {
        Variant v;
        GetProperty(*c, kCaption, &v);
        EXPECT_EQ(v, Variant::String("Processes"));
        GetProperty(*c, kFlag, &v);
        EXPECT_EQ(v, Variant::Bool(false));  // an untouched field is not written
        EXPECT_EQ(std::count(site.edits.begin(), site.edits.end(), kFlag), 0);
      })
      // The stock font page edits the control's own font object.
      .Page(1)
      .Do([&](vzk::ui::PropertySheet& sheet) {
        vzk::ui::PropertyPage* fonts = sheet.Page(1);
        EXPECT_EQ(sheet.ActivePage(), fonts);
        EXPECT_EQ(fonts->ItemAs<QComboBox>(StockFontPage::kIdProperty)->currentText(), QStringLiteral("LabelFont"));
        EXPECT_EQ(fonts->ItemText(StockFontPage::kIdSize), "8");
      })
      .Check(StockFontPage::kIdBold, 1)
      .Type(StockFontPage::kIdSize, "12")
      .PressSheet(vzk::ui::kIdOk);
  EXPECT_EQ(ShowPropertyFrame(nullptr, "Test Control Properties", {c.get()}, &error), vzk::ui::kIdOk) << error;
  EXPECT_TRUE(driver.Finished());
  EXPECT_EQ(font->Weight(), 700);
  EXPECT_EQ(font->Size(), 12 * kFontSizeUnit);
  Variant changes;
  GetProperty(*c, kFontChanges, &changes);
  int32_t n = 0;
  changes.ToInt32(&n);
  EXPECT_EQ(n, 2);  // size and weight, each noticed by the control
  EXPECT_NE(std::find(site.changed.begin(), site.changed.end(), kLabelFont), site.changed.end());
  c->SetSite(nullptr);
}

}  // namespace
