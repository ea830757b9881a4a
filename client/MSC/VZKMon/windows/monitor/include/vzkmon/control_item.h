#pragma once
// The console's site for one display control of a monitor window: the host calls (each by
// the control's kind, "GRID", "GRAPH", "TREE", "FORM" or "EDIT", which chooses the member
// number; any other kind calls nothing), the control's events carried out in the console, and
// the answers to its ambient properties from the window's document.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarnctl/ctl_ids.h"
#include "vzk/ole/control.h"

class CTarnQXMonDoc;
class CTarnQXMonView;

class CControlItem : public vzk::ole::Site {
 public:
  explicit CControlItem(CTarnQXMonDoc* doc);
  ~CControlItem() override;
  CControlItem(const CControlItem&) = delete;
  CControlItem& operator=(const CControlItem&) = delete;

  // Makes the control of a registered class id inside view; false and *error when it
  // cannot be made.
  bool CreateFromClassId(const std::string& classId, CTarnQXMonView* view, std::string* error);
  // Detaches and frees the control: no host call reaches it afterwards.
  virtual void Release();

  vzk::ole::Control* GetControl() const { return control_.get(); }
  CTarnQXMonDoc* GetDocument() const { return doc_; }
  CTarnQXMonView* GetOwningView() const;
  // The control's window once shown, else none.
  QWidget* GetInPlaceWindow() const;
  // Shows the control's window inside the owning view (made on the first call).
  bool DoVerbShow();

  bool GetMaximized() const { return maximized_; }
  void SetMaximized(bool on) { maximized_ = on; }

  // Host calls; the long ones take the addresses the control reads.
  void SetCfgFileName(const std::string& kind, const void* address);
  void SetEntity(const std::string& kind, const void* address);
  void SetWindowID(const std::string& kind, const void* address);
  void SetQORHTSESS(const std::string& kind, const void* address);
  void SetVersion(const std::string& kind, const void* address);
  void SetCtlID(const std::string& kind, const void* address);
  void Startup(const std::string& kind, const void* address);
  void Shutdown(const std::string& kind, int32_t value);
  void MinimizeMaximize(const std::string& kind);
  int32_t PrintCtlPageCount(const std::string& kind, intptr_t dc, float headingInches, float footingInches);
  void PrintCtl(const std::string& kind, intptr_t dc, int32_t page, float headingInches, float footingInches);
  void PrintLock(const std::string& kind, int32_t locked);
  void ProcessInstruction(const std::string& kind, const void* address);
  void SetInterval(const std::string& kind, int32_t seconds);
  void SetCtlStruct(const std::string& kind, const std::string& text);
  std::string GetCtlStruct(const std::string& kind);
  void SetLogEnabled(const std::string& kind, int32_t on);
  void SetLogAppend(const std::string& kind, int32_t on);
  void SetLogFile(const std::string& kind, const void* address);

  // The last event and its arguments.
  int32_t LastEvent() const { return lastEvent_; }
  const std::vector<vzk::ole::Variant>& LastEventArgs() const { return eventArgs_; }

  // Site.
  void OnEvent(int32_t dispid, vzk::ole::Args args) override;
  void OnPropertyChanged(int32_t) override {}
  bool OnRequestEdit(int32_t) override { return true; }
  int32_t AmbientIdOfName(std::string_view name) const override;
  int32_t GetAmbient(int32_t dispid, vzk::ole::Variant* out) const override;

 protected:
  // A member of the control by the kind's number; false when nothing was invoked.
  bool Call(const std::string& kind, tarnctl::CtlMember member, std::initializer_list<vzk::ole::Variant> args,
            vzk::ole::Variant* result = nullptr);

 private:
  void OnCreateWndEvent();

  CTarnQXMonDoc* doc_;
  QPointer<QWidget> view_;
  std::unique_ptr<vzk::ole::Control> control_;
  std::vector<vzk::ole::Variant> eventArgs_;
  int32_t lastEvent_ = 0;
  bool maximized_ = false;
};
