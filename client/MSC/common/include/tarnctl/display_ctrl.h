#pragma once
// What the five display controls share: the dispatch members every control has (hand-over
// of the host's configuration file, entity, window, session, version and control name,
// start and stop, print lock, instructions, interval, settings strings and log settings)
// under the numbers of its kind; the data path from Startup through the attach of the
// control's first data object to its data-ready notices, with the collection, log and
// Errors dialog of binding errors; the instructions; and the action menu with the
// procedures it runs. Each kind derives from it and fills in its definition, window, binding,
// results, printing and settings string.
//
// The host hands over addresses of its own objects (std::string, CTarnCEntity, the variable
// that holds the session handle) as pointer-sized values; they stay alive as long as the
// control, which reads them directly and copies only the control name, the run-time
// parameters and the log file name. Everything runs on the user-interface thread.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tarnctl/ctl_ids.h"
#include "tmsg/data_object.h"
#include "vzk/ole/control.h"
#include "vzk/ui/command.h"
#include "vzkmon/action_def.h"
#include "vzkmon/ctl_def.h"
#include "vzkmon/data_ob_mgr_def_array.h"
#include "vzkmon/data_src.h"
#include "vzkmon/entity.h"
#include "vzkmon/error.h"

namespace vzkmon {
class DataReadyTarget;
}

namespace tarnctl {

// The data-ready message of the controls' windows (WM_USER + 300): wParam the data object,
// lParam the notice (1 dictionary, 2 new result, 3 filtered or sorted again, 4 status,
// 5 released).
inline constexpr uint32_t kMsgDataReady = 1324;
// The action menu's commands: 56300 + the action's place in the menu.
inline constexpr uint32_t kFirstActionCommand = 56300;
inline constexpr uint32_t kLastActionCommand = 56399;
// The object-verb command that a PROPERTIES procedure posts to the active window.
inline constexpr uint32_t kCmdPropertiesVerb = 57872;
// How long a TSESS_CMD procedure waits for the server's answer.
inline constexpr long kCommandTimeoutMs = 20000;

// A control's window: a widget class that also takes the action menu's commands.
template <class W>
class CTarnCtlWindow : public W, public vzk::ui::CommandTarget {
 public:
  using W::W;
};

class CTarnDisplayCtrl : public vzk::ole::ControlBase {
 public:
  explicit CTarnDisplayCtrl(CtlKind kind);
  ~CTarnDisplayCtrl() override;
  CTarnDisplayCtrl(const CTarnDisplayCtrl&) = delete;
  CTarnDisplayCtrl& operator=(const CTarnDisplayCtrl&) = delete;

  CtlKind Kind() const { return kind_; }
  const CtlIdentity& Identity() const { return CtlIdentityOf(kind_); }

  // The hand-over values as the control reads them: through the host's addresses (empty or
  // none while not handed over), and its own copies.
  std::string CfgFileName() const;
  const CTarnCEntity* Entity() const;
  std::string WindowID() const;
  std::string Version() const;
  HTSESS Session() const;
  const std::string& CtlID() const { return ctlId_; }
  const std::string& RuntimeParms() const { return runtimeParms_; }
  int32_t RefreshInterval() const { return interval_; }
  int32_t InstructionInterval() const { return instructionInterval_; }
  bool LogEnabled() const { return logEnabled_ != 0; }
  const std::string& LogFile() const { return logFile_; }

  // The data path as it stands.
  HTDATA DataObject() const { return dataObject_; }
  CTarnDataSrc* DataSource() const { return dataSource_.get(); }
  const std::string& ObjectPath() const { return objectPath_; }
  long ObjectPathKind() const { return objectPathKind_; }
  const std::string& OpenOptions() const { return openOptions_; }
  CTarnCErrorArray& Errors() { return errors_; }
  // The actions of the menu shown last, in menu order.
  const std::vector<CTarnCActionDef*>& MenuActions() const { return menuActions_; }

  // The common members (also reachable by number through Invoke).
  bool Startup(const std::string* runtimeParms);
  bool Shutdown();
  void PrintLock(bool locked);
  bool ProcessInstruction(const std::string& instruction);
  // The data-ready notice of the control's window.
  intptr_t OnNotifyDataReady(HTDATA handle, long code);
  // Shows the action menu at a point of the screen (the right button's press).
  virtual void ShowActionMenu(QPoint globalPos);
  // Runs the procedures of the action at that place of the menu list.
  void RunAction(size_t index);
  // A left click in the window: the stock Click event.
  void OnClick();

  // The option string and object path of the attach of the first data-object definition.
  static std::string AttachOptions(const std::string& mappedParms, const std::string& entityType, int32_t interval);
  static std::string AttachPath(const CTarnCEntity& entity, const std::string& objectName, long* kind);

 protected:
  // What each kind gives.
  // The typed definition loaded with the hand-over values; 1 or 0.
  virtual int LoadDefinition() = 0;
  virtual CTarnCCtlDef* Definition() = 0;
  virtual CTarnCDataObMgrDefArray* DataObjectDefs() = 0;
  // The control's window inside parent (a CTarnCtlWindow); nullptr when it cannot be made.
  virtual QWidget* MakeWindow(QWidget* parent) = 0;
  // After the data object opened, before existing data is announced (the window is not the
  // control's yet: it becomes so when this creation returns).
  virtual void OnAttached(QWidget*) {}
  // Then the kind's own set-up of the attached data object; false closes it again and the
  // window's creation fails with a beep.
  virtual bool SetUpAttached(QWidget*) { return true; }
  // Before binding, with the new data source (build definitions from it, ...); false drops
  // it with a beep.
  virtual bool PrepareBinding(CTarnDataSrc*) { return true; }
  // Binds the definitions; negative is a failure, otherwise the number of optional ones
  // removed.
  virtual int BindDefinitions(CTarnDataSrc* source, CTarnCErrorArray* errors) = 0;
  // The message of the error entry a failed binding adds.
  virtual std::string BindFailure() const = 0;
  virtual void OnBound() {}
  // Which result notices the kind takes (the others are ignored); held while printing.
  virtual bool TakesResults(long code) const { return code == 2 || code == 3; }
  virtual intptr_t OnResults(long code) = 0;
  virtual void ShowErrors();
  virtual bool HasSmallMode() const { return false; }
  virtual void MinimizeMaximize() {}
  virtual int32_t PrintCtlPageCount(intptr_t dc, float headingInches, float footingInches) = 0;
  virtual void PrintCtl(intptr_t dc, int32_t page, float headingInches, float footingInches) = 0;
  virtual bool SetCtlStruct(const std::string& text) = 0;
  virtual std::string GetCtlStruct() = 0;
  // A selected row for the procedures (grid, form, tree): its key in upper case; false
  // without one.
  virtual bool ProcedureRowKey(std::string*) { return false; }
  // The value of a column placeholder (@NAME@) from the selected row; false when none.
  virtual bool ProcedurePlaceholder(const std::string&, std::string*) { return false; }

  // Services for the kinds.
  // The action menu with rowActions first (a separator between them and the control's
  // actions); each item's text passes through menuText. Actions not shown in menus or whose
  // attributes do not match the entity are left out.
  void TrackActionMenu(QPoint globalPos, const std::vector<CTarnCActionDef*>& rowActions,
                       const std::function<std::string(const std::string&)>& menuText);
  // Runs one procedure as the menu does.
  void RunProcedure(const CTarnCProcedureDef& procedure);
  // While held, data notices wait as under the print lock; the last one waiting is posted
  // again when neither holds them.
  void HoldNotifications(bool hold);
  void Beep() const;
  void DropDataSource() { dataSource_.reset(); }
  QWidget* Window() const { return ControlWindow(); }
  void ShowMessage(const std::string& text) const;
  void ShowAboutBox() const;
  // A font property of member m held in *slot: a new font marks the control changed, then
  // changed() lets the kind redraw; anything but a font is a type mismatch.
  void AddFontProperty(CtlMember m, std::shared_ptr<vzk::ole::FontObject>* slot, std::function<void()> changed);

 private:
  QWidget* OnCreateWindow(QWidget* parent) final;
  int Attach(QWidget* window);
  void RunTdataCall(const std::string& keyword);
  bool ProcedureText(const CTarnCProcedureDef& procedure, std::string* text);
  void PostHeld();
  void AddMembers();
  void WriteErrorsToLog();

  CtlKind kind_;
  intptr_t cfgFileName_ = 0, entity_ = 0, windowId_ = 0, session_ = 0, version_ = 0;
  std::string ctlId_;
  std::string runtimeParms_;
  int32_t interval_ = -1;
  int32_t instructionInterval_ = -1;
  int32_t logEnabled_ = 0, logAppend_ = 0;
  std::string logFile_;
  CTarnCErrorArray errors_;

  HTDATA dataObject_ = nullptr;
  std::unique_ptr<CTarnDataSrc> dataSource_;
  std::string objectPath_, openOptions_;
  long objectPathKind_ = -1;
  QPointer<vzkmon::DataReadyTarget> target_;
  struct Held {
    HTDATA handle = nullptr;
    long code = 0;
    bool pending = false;
  } held_;
  bool printLock_ = false, holdNotifications_ = false;

  std::vector<CTarnCActionDef*> menuActions_;  // owned by the definition
  std::string procedureText_;
};

}  // namespace tarnctl
