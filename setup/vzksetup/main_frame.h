#pragma once
// The server setup program's frame: its menus, tool bar, status bar and the three set-up
// commands, which run the setup library's pages over the server's database.
#include <string>

#include "vzk/ui/dialog_template.h"
#include "vzk/ui/document.h"
#include "vzk/ui/frame.h"

namespace vzksetup {

class CMainFrame : public vzk::ui::MainFrame {
  VZK_DECLARE_DYNAMIC(CMainFrame)

 public:
  // binFolder: the installation's bin folder, where the library is and from which the
  // server's database is ../cfg/vzkscom.cfg.
  explicit CMainFrame(std::string binFolder);

  // Builds the bars and reads the platform; false ("Program is incompatible with OS!"
  // shown) when the platform cannot be read.
  bool OnCreate();

  void OnConfigureServer();
  void OnConfigureMail();
  void OnModemSetup();

  const std::string& ConfigPath() const { return cfg_; }
  // The menu of resource 128 while no document window is open, else that of 129.
  uint32_t MenuResource() const { return menu_; }

 private:
  void ShowMenuFor(bool documentOpen);
  uint32_t menu_ = 0;
  void Message(const std::string& text, bool information = false);
  std::string bin_;
  std::string cfg_;
};

class DynamicSplitter;

// A document window: its view in a dynamic splitter of at most 2 by 2 panes.
class CChildFrame : public vzk::ui::ChildFrame {
  VZK_DECLARE_DYNCREATE(CChildFrame)

 public:
  CChildFrame();
  void OnCreateFrame() override;
  DynamicSplitter* Splitter() const { return splitter_; }

 private:
  DynamicSplitter* splitter_ = nullptr;
};

// The document stores nothing and the view draws nothing.
class CTarnSetupDoc : public vzk::ui::Document {
  VZK_DECLARE_DYNCREATE(CTarnSetupDoc)
};

class CTarnSetupView : public vzk::ui::View {
  VZK_DECLARE_DYNCREATE(CTarnSetupView)

 public:
  // Blank in the window colour, so the splitter's bars stand out between the panes.
  CTarnSetupView();
};

class CTarnSetupApp : public vzk::ui::App {
  VZK_DECLARE_DYNAMIC(CTarnSetupApp)

 public:
  // Registers the document template, makes and shows the main frame; false when the
  // frame could not be created.
  bool InitInstance(const std::string& binFolder);
  void OnAppAbout();
  CMainFrame* Frame() const { return frame_; }

 private:
  CMainFrame* frame_ = nullptr;
};

// The About box's template (dialog 100).
vzk::ui::DialogDef AboutTemplate();

}  // namespace vzksetup
