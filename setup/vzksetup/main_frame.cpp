// The server setup program: Server Setup and Mail Setup through the setup library's pages,
// Pager Modem Setup by starting the modem set-up program.
#include "main_frame.h"

#include <string.h>
#include <sys/utsname.h>

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QPainter>
#include <QStyle>
#include <QStatusBar>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "dynamic_splitter.h"
#include "setup_ids.h"
#include "setup_library.h"
#include "vzk/os/process.h"
#include "vzk/ui/app_icon.h"
#include "vzk/ui/dialog.h"
#include "vzk/ui/notifier.h"

namespace vzksetup {

using vzk::ui::App;
using vzk::ui::ChildFrame;
using vzk::ui::Document;
using vzk::ui::MainFrame;
using vzk::ui::MenuDef;
using vzk::ui::View;

VZK_IMPLEMENT_DYNAMIC(CMainFrame, MainFrame)
VZK_IMPLEMENT_DYNCREATE(CChildFrame, ChildFrame)
VZK_IMPLEMENT_DYNCREATE(CTarnSetupDoc, Document)
VZK_IMPLEMENT_DYNCREATE(CTarnSetupView, View)
VZK_IMPLEMENT_DYNAMIC(CTarnSetupApp, App)

namespace {

// The library's page exports, as the program calls them.
using GetQorInfoFn = int32_t (*)(void*, const char*, char*, char*, char*, char*, int32_t);
using SetQorInfoFn = int32_t (*)(const char*, const char*, const char*, const char*, const char*);
using VoidFn = int32_t (*)();
using MessagingFn = int32_t (*)(void*, const char*, int32_t*, int32_t*);
using IntroFn = int32_t (*)(void*, const char*, int32_t*, int32_t);
using PairPageFn = int32_t (*)(void*, const char*, char*, char*, int32_t);
using SaveFn = int32_t (*)(const char*, const int32_t*, const char*, const char*, const char*, const char*);
using CfgEnabledFn = int32_t (*)(const char*, int32_t*);
using CfgPairFn = int32_t (*)(const char*, char*, char*);

constexpr int32_t kNext = 0;
constexpr int32_t kBack = 12;

std::vector<MenuDef> NoDocumentMenu() {
  return {
      MenuDef::Popup("&File", {MenuDef::Item("Varnosk  &Server Setup...", kIdConfigureServer),
                               MenuDef::Item("Varnosk &Mail Setup...", kIdConfigureMail),
                               MenuDef::Item("Varnosk &Pager Modem Setup...", kIdModemSetup), MenuDef::Separator(),
                               MenuDef::Item("E&xit", kIdAppExit)}),
      MenuDef::Popup("&View",
                     {MenuDef::Item("&Toolbar", kIdViewToolbar), MenuDef::Item("&Status Bar", kIdViewStatusBar)}),
      MenuDef::Popup("&Help", {MenuDef::Item("&Using Help", kIdHelpUsing), MenuDef::Separator(),
                               MenuDef::Item("&About Zelko Varnosk Setup...", kIdAppAbout)}),
  };
}

// While a document window is open: the three commands, then the framework's file, edit,
// view, window and help items.
std::vector<MenuDef> DocumentMenu() {
  std::vector<MenuDef> menus = NoDocumentMenu();
  menus[0] = MenuDef::Popup(
      "&File", {MenuDef::Item("Varnosk  &Server Setup...", kIdConfigureServer),
                MenuDef::Item("Varnosk &Mail Setup...", kIdConfigureMail),
                MenuDef::Item("Varnosk &Pager Modem Setup...", kIdModemSetup), MenuDef::Separator(),
                MenuDef::Item("&New\tCtrl+N", kIdFileNew), MenuDef::Item("&Open...\tCtrl+O", kIdFileOpen),
                MenuDef::Item("&Close", kIdFileClose), MenuDef::Item("&Save\tCtrl+S", kIdFileSave),
                MenuDef::Item("Save &As...", kIdFileSaveAs), MenuDef::Separator(),
                MenuDef::Item("&Print...\tCtrl+P", kIdFilePrint), MenuDef::Item("Print Pre&view", kIdFilePrintPreview),
                MenuDef::Item("P&rint Setup...", kIdFilePrintSetup), MenuDef::Separator(),
                MenuDef::Item("E&xit", kIdAppExit)});
  menus.insert(menus.begin() + 1,
               MenuDef::Popup("&Edit", {MenuDef::Item("&Undo\tCtrl+Z", kIdEditUndo), MenuDef::Separator(),
                                        MenuDef::Item("Cu&t\tCtrl+X", kIdEditCut),
                                        MenuDef::Item("&Copy\tCtrl+C", kIdEditCopy),
                                        MenuDef::Item("&Paste\tCtrl+V", kIdEditPaste)}));
  menus.insert(menus.begin() + 3,
               MenuDef::Popup("&Window", {MenuDef::Item("&New Window", kIdWindowNew),
                                          MenuDef::Item("&Cascade", kIdWindowCascade),
                                          MenuDef::Item("&Tile", kIdWindowTile),
                                          MenuDef::Item("&Arrange Icons", kIdWindowArrange),
                                          MenuDef::Item("Sp&lit", kIdWindowSplit)}));
  return menus;
}

struct Prompt {
  uint32_t id;
  const char* text;
};
const Prompt kPrompts[] = {
    {kIdConfigureMail, "Zelko Varnosk Setup\nZelko Varnosk Mail Setup"},
    {kIdConfigureServer, "Zelko Varnosk Server Setup\nZelko Varnosk Server Setup"},
    {kIdModemSetup, "Zelko Varnosk Pager Modem Setup\nZelko Varnosk Pager Modem Setup"},
    {kIdAppAbout, "Display program information, version number and copyright\nAbout"},
    {kIdAppExit, "Quit the application; prompts to save documents\nExit"},
    {kIdHelpUsing, "Display instructions about how to use help\nHelp"},
    {kIdViewToolbar, "Show or hide the toolbar\nToggle ToolBar"},
    {kIdViewStatusBar, "Show or hide the status bar\nToggle StatusBar"},
};

// The tool bar's pictures, one of 16 x 15 per button in order: a computer (server), a
// letter (mail), a drive (the modem's line) and the information sign (About).
QImage ToolBarImages(QStyle* style) {
  const QStyle::StandardPixmap icons[] = {QStyle::SP_ComputerIcon, QStyle::SP_FileDialogDetailedView,
                                          QStyle::SP_DriveNetIcon, QStyle::SP_MessageBoxInformation};
  QImage strip(16 * 4, 15, QImage::Format_ARGB32);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  for (int i = 0; i < 4; ++i) p.drawPixmap(i * 16, 0, style->standardIcon(icons[i]).pixmap(16, 15));
  return strip;
}

}  // namespace

CMainFrame::CMainFrame(std::string binFolder) : bin_(std::move(binFolder)), cfg_(bin_ + "/" + kConfigFromBin) {
  setWindowTitle(kTitle);
  OnCommand(kIdConfigureServer, [this]() { OnConfigureServer(); });
  OnCommand(kIdConfigureMail, [this]() { OnConfigureMail(); });
  OnCommand(kIdModemSetup, [this]() { OnModemSetup(); });
  OnCommand(kIdAppExit, [this]() { close(); });
  OnCommand(kIdViewToolbar, [this]() { ShowControlBar(kIdViewToolbar, !IsControlBarVisible(kIdViewToolbar)); });
  OnUpdateCommand(kIdViewToolbar, [this](vzk::ui::CmdUI& ui) { ui.SetCheck(IsControlBarVisible(kIdViewToolbar)); });
  OnCommand(kIdViewStatusBar, [this]() { statusBar()->setVisible(statusBar()->isHidden()); });
  OnUpdateCommand(kIdViewStatusBar, [this](vzk::ui::CmdUI& ui) { ui.SetCheck(statusBar()->isHidden() ? 0 : 1); });
  // Help goes to the help support of the layer.
  OnCommand(kIdHelpUsing, [this]() { vzk::ui::ShowHelp(this, vzk::ui::HelpRequest{}); });
}

void CMainFrame::ShowMenuFor(bool documentOpen) {
  const uint32_t want = documentOpen ? kDocumentResource : kMainResource;
  if (want == menu_) return;
  menu_ = want;
  SetMenu(documentOpen ? DocumentMenu() : NoDocumentMenu());
}

bool CMainFrame::OnCreate() {
  ShowMenuFor(false);
  // The menu follows the document windows: 129 while one is open.
  // (checked once the area has settled: a closing window is still in its list when the
  // activation moves away from it).
  connect(MdiArea(), &QMdiArea::subWindowActivated, this, [this] {
    QTimer::singleShot(0, this, [this] { ShowMenuFor(!MdiArea()->subWindowList().isEmpty()); });
  });
  OnCommand(kIdFileClose, [this]() {
    if (vzk::ui::ChildFrame* child = ActiveChildFrame()) child->CloseFrame();
  });
  AddToolBar(kIdViewToolbar, "Standard", {kIdConfigureServer, kIdConfigureMail, kIdModemSetup, 0, kIdAppAbout},
             ToolBarImages(style()));
  SetStatusPanes({{0, 0, true}, {kIndicatorCaps, 40, false}, {kIndicatorNum, 40, false}, {kIndicatorScroll, 40, false}});
  SetPaneText(1, "CAP");
  SetPaneText(2, "NUM");
  SetPaneText(3, "SCRL");
  SetAccelerators({{QKeySequence(Qt::CTRL | Qt::Key_N), kIdFileNew},
                   {QKeySequence(Qt::CTRL | Qt::Key_O), kIdFileOpen},
                   {QKeySequence(Qt::CTRL | Qt::Key_S), kIdFileSave},
                   {QKeySequence(Qt::CTRL | Qt::Key_P), kIdFilePrint},
                   {QKeySequence(Qt::CTRL | Qt::Key_Z), kIdEditUndo},
                   {QKeySequence(Qt::CTRL | Qt::Key_X), kIdEditCut},
                   {QKeySequence(Qt::CTRL | Qt::Key_C), kIdEditCopy},
                   {QKeySequence(Qt::CTRL | Qt::Key_V), kIdEditPaste},
                   {QKeySequence(Qt::Key_F6), kIdNextPane},
                   {QKeySequence(Qt::SHIFT | Qt::Key_F6), kIdPrevPane},
                   {QKeySequence(Qt::Key_F1), kIdHelp},
                   {QKeySequence(Qt::SHIFT | Qt::Key_F1), kIdContextHelp}});
  for (const Prompt& p : kPrompts) SetCommandPrompt(p.id, p.text);
  utsname u{};
  if (uname(&u) != 0) {
    Message("Program is incompatible with OS!");
    return false;
  }
  return true;
}

void CMainFrame::Message(const std::string& text, bool information) {
  vzk::ui::MessageBox(this, text, kTitle, vzk::ui::kMbOk | (information ? vzk::ui::kMbIconInformation : 0u));
}

void CMainFrame::OnConfigureServer() {
  SetupLibrary lib(bin_);
  if (!lib.Load()) return Message("Unable to configure server ...\nerror loading tsetup.dll!");
  if (winId() == 0) return Message("Unable to configure server ...\nerror retrieving hWnd!");
  const auto get = reinterpret_cast<GetQorInfoFn>(lib.Bind("T_GetQorInfo"));
  const auto set = reinterpret_cast<SetQorInfoFn>(lib.Bind("T_SetQorInfo"));
  if (get == nullptr) {
    Message("Unable to configure server ...\nerror retrieving address for T_GetQorInfo!");
  } else if (set == nullptr) {
    Message("Unable to configure server ...\nerror retrieving address for T_SetQorInfo!");
  } else {
    char name[256] = {}, serial[256] = {}, domain[256] = {}, port[256] = {};
    if (get(this, cfg_.c_str(), name, serial, domain, port, 1) == kNext) {
      if (set(cfg_.c_str(), name, serial, domain, port) != 0)
        Message("Unable to configure server ...\nerror within T_SetQorInfo!");
      else
        Message("You must restart your Varnosk Server for changes to take effect!", true);
    }
  }
  if (!lib.Unload()) Message("Error unloading tsetup.dll!");
}

void CMainFrame::OnConfigureMail() {
  SetupLibrary lib(bin_);
  if (!lib.Load()) return Message("Unable to configure mail ...\nerror loading tsetup.dll!");
  if (winId() == 0) return Message("Unable to configure mail ...\nerror retrieving hWnd!");
  const char* names[] = {"T_MapiInit",     "T_WindowsMessagingInstalled", "T_MailIntro",
                         "T_MailProfile",  "T_MailAdmin",                 "T_SaveMapiInfo",
                         "T_CfgMailEnabled", "T_CfgMailProfile",          "T_CfgMailAdmin"};
  void* bound[9] = {};
  for (int i = 0; i < 9; ++i) {
    bound[i] = lib.Bind(names[i]);
    if (bound[i] == nullptr) {
      Message(std::string("Unable to configure mail ...\nerror retrieving address for ") + names[i] + "!");
      if (!lib.Unload()) Message("Error unloading tsetup.dll!");
      return;
    }
  }
  const auto mapiInit = reinterpret_cast<VoidFn>(bound[0]);
  const auto messaging = reinterpret_cast<MessagingFn>(bound[1]);
  const auto intro = reinterpret_cast<IntroFn>(bound[2]);
  const auto profilePage = reinterpret_cast<PairPageFn>(bound[3]);
  const auto adminPage = reinterpret_cast<PairPageFn>(bound[4]);
  const auto save = reinterpret_cast<SaveFn>(bound[5]);
  const auto cfgEnabled = reinterpret_cast<CfgEnabledFn>(bound[6]);
  const auto cfgProfile = reinterpret_cast<CfgPairFn>(bound[7]);
  const auto cfgAdmin = reinterpret_cast<CfgPairFn>(bound[8]);
  const char* cfg = cfg_.c_str();
  if (mapiInit() < 0) {
    Message("Unable to configure mail ...\nerror within T_MapiInit!");
  } else {
    int32_t enabled = 0, installed = 0;
    char profile[256] = {}, profilePassword[256] = {}, user[256] = {}, userPassword[256] = {};
    if (cfgEnabled(cfg, &enabled) < 0) {
      Message("Error retrieving 'Enabled' ... initializing to 'Not Enabled'!");
      enabled = 0;
    }
    if (cfgProfile(cfg, profile, profilePassword) < 0) {
      Message("Error retrieving 'Profile / Password' ... initializing to NULL!");
      profile[0] = profilePassword[0] = '\0';
    }
    // This host counts as the NT family: the account that sends is asked for.
    if (cfgAdmin(cfg, user, userPassword) < 0) {
      Message("Error retrieving 'Admin / Password' ... initializing to NULL!");
      user[0] = userPassword[0] = '\0';
    }
    int state = 1;
    bool done = false;
    while (!done) {
      int32_t r = 0;
      switch (state) {
        case 1:
          r = messaging(this, cfg, &installed, &enabled);
          if (r < 0) Message("Unable to configure mail ...\nerror within T_WindowsMessagingInstalled!");
          state = r == kNext ? 2 : 0;  // Back and Cancel end, as a negative result does
          break;
        case 2:
          r = intro(this, cfg, &enabled, 0);
          if (r < 0) Message("Unable to configure mail ...\nerror within T_MailIntro!");
          state = r == kNext ? (enabled == 0 ? 5 : 4) : 0;
          break;
        case 3:
          r = profilePage(this, cfg, profile, profilePassword, 0);
          if (r < 0) Message("Unable to configure mail ...\nerror within T_MailProfile!");
          state = r == kNext ? 5 : r == kBack ? 4 : 0;
          break;
        case 4:
          r = adminPage(this, cfg, user, userPassword, 0);
          if (r < 0) Message("Unable to configure mail ...\nerror within T_MailAdmin!");
          state = r == kNext ? 3 : r == kBack ? 2 : 0;
          break;
        case 5:
          if (save(cfg, &enabled, profile, profilePassword, user, userPassword) != 0)
            Message("Unable to configure mail ...\nerror within T_SaveMapiInfo!");
          state = 0;
          break;
        default:
          Message("Unexpected error encountered while configuring mail!");
          state = 0;
          break;
      }
      done = state == 0;
    }
    explicit_bzero(profilePassword, sizeof profilePassword);
    explicit_bzero(userPassword, sizeof userPassword);
  }
  if (!lib.Unload()) Message("Error unloading tsetup.dll!");
}

void CMainFrame::OnModemSetup() {
  vzk::os::SpawnSpec spec;
  spec.argv = {kModemProgram};  // along PATH
  spec.detach = true;
  vzk::os::Process child;
  if (const int rc = vzk::os::Spawn(spec, child); rc != 0) {
    char text[512];
    std::snprintf(text, sizeof text, "CreateProcess '%s' Failed: %ld.", kModemProgram, static_cast<long>(rc));
    return Message(text);
  }
  // Not waited for; only its exit status is taken when it ends.
  std::thread([c = std::move(child)]() mutable { c.Wait(-1); }).detach();
}

bool CTarnSetupApp::InitInstance(const std::string& binFolder) {
  AddDocTemplate(std::make_unique<vzk::ui::DocTemplate>(kDocumentResource, kDocumentTexts,
                                                        &CTarnSetupDoc::classCTarnSetupDoc,
                                                        &CChildFrame::classCChildFrame,
                                                        &CTarnSetupView::classCTarnSetupView));
  OnCommand(kIdAppAbout, [this]() { OnAppAbout(); });
  OnCommand(kIdFileNew, [this]() { OnFileNew(); });
  auto* frame = new CMainFrame(binFolder);
  frame->setAttribute(Qt::WA_DeleteOnClose);
  if (!frame->OnCreate()) {
    delete frame;
    return false;
  }
  frame_ = frame;
  SetMainFrame(frame);
  frame->show();
  return true;
}

CTarnSetupView::CTarnSetupView() {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
}

CChildFrame::CChildFrame() {
  OnCommand(kIdWindowSplit, [this]() {
    if (splitter_ == nullptr) return;
    splitter_->SplitRow();
    splitter_->SplitColumn();
  });
}

void CChildFrame::OnCreateFrame() {
  vzk::ui::View* view = GetView();
  if (view == nullptr) return;
  takeCentralWidget();
  // The further panes show the same (empty) document, as the first one does.
  splitter_ = new DynamicSplitter(view, [] { return new CTarnSetupView; }, kSplitterRows, kSplitterColumns,
                                  QSize(kSplitterMinPane, kSplitterMinPane), this);
  setCentralWidget(splitter_);
}

namespace {

// The About box shows the application's icon beside its text.
class AboutDialog : public vzk::ui::Dialog {
 public:
  explicit AboutDialog(QWidget* owner) : Dialog(AboutTemplate(), owner) {}

 protected:
  bool OnInitDialog() override {
    if (auto* icon = ItemAs<QLabel>(1000)) icon->setPixmap(vzk::ui::ApplicationIcon().pixmap(32, 32));
    return Dialog::OnInitDialog();
  }
};

}  // namespace

void CTarnSetupApp::OnAppAbout() {
  AboutDialog about(frame_);
  about.DoModal();
}

}  // namespace vzksetup
