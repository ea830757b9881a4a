#pragma once
// A control made by a control module, and the site through which its host takes its events,
// its property-change notices and answers its questions for ambient properties.
//
// The host drives a control only by member number (Invoke). The control's window is made
// when the host first shows it. ControlBase holds what every control shares: its dispatch
// table, its site, events, ambients and property exchange.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vzk/ole/dispatch.h"
#include "vzk/ole/prop_exchange.h"

class QWidget;

namespace vzk::ole {

class Site {
 public:
  virtual ~Site() = default;
  // An event of the control, with its arguments (valid during the call).
  virtual void OnEvent(int32_t dispid, Args args) = 0;
  // A property changed (after the change).
  virtual void OnPropertyChanged(int32_t) {}
  // A property is about to change; false refuses the change.
  virtual bool OnRequestEdit(int32_t) { return true; }
  // Ambient properties by name (kDispidUnknown when the host has none of that name) and by
  // number (kOleMemberNotFound when it has none).
  virtual int32_t AmbientIdOfName(std::string_view) const { return kDispidUnknown; }
  virtual int32_t GetAmbient(int32_t, Variant*) const { return kOleMemberNotFound; }
};

class Control {
 public:
  virtual ~Control() = default;
  virtual std::string ClassId() const = 0;
  virtual void SetSite(Site* site) = 0;
  virtual Site* GetSite() const = 0;
  virtual int32_t Invoke(int32_t dispid, InvokeKind kind, Args args, Variant* result) = 0;
  virtual int32_t IdOfName(std::string_view name) const = 0;
  virtual std::vector<MemberInfo> Members() const = 0;
  // The control's window inside parent, made on the first call; later calls give it again.
  // nullptr when the control could not make it (a later call tries again).
  virtual QWidget* CreateControlWindow(QWidget* parent) = 0;
  virtual QWidget* ControlWindow() const = 0;
  // The class ids of the property pages the control lists, in order.
  virtual std::vector<std::string> PropertyPageIds() const = 0;
  virtual void DoPropExchange(PropExchange& px) = 0;
};

// Convenience over Invoke.
int32_t GetProperty(Control& c, int32_t dispid, Variant* out);
int32_t SetProperty(Control& c, int32_t dispid, const Variant& value);
int32_t CallMethod(Control& c, int32_t dispid, std::initializer_list<Variant> args, Variant* result = nullptr);

class ControlBase : public Control {
 public:
  explicit ControlBase(std::string classId);
  ~ControlBase() override;

  std::string ClassId() const override { return classId_; }
  void SetSite(Site* site) override { site_ = site; }
  Site* GetSite() const override { return site_; }
  int32_t Invoke(int32_t dispid, InvokeKind kind, Args args, Variant* result) override;
  int32_t IdOfName(std::string_view name) const override { return table_.IdOfName(name); }
  std::vector<MemberInfo> Members() const override { return table_.Members(); }
  QWidget* CreateControlWindow(QWidget* parent) override;
  QWidget* ControlWindow() const override { return window_; }
  std::vector<std::string> PropertyPageIds() const override { return pages_; }
  void DoPropExchange(PropExchange&) override {}

  // Persistence through property exchange.
  void LoadProperties(const PropertyBag& bag);
  void SaveProperties(PropertyBag* bag);
  void ResetProperties();
  bool IsModified() const { return modified_; }
  void SetModified(bool on = true) { modified_ = on; }

 protected:
  // Makes the control's window; the base makes a plain widget.
  virtual QWidget* OnCreateWindow(QWidget* parent);

  DispatchTable& Table() { return table_; }
  void SetPropertyPages(std::vector<std::string> ids) { pages_ = std::move(ids); }

  // Tells the site of an event.
  void FireEvent(int32_t dispid, std::initializer_list<Variant> args = {});
  // Property-change notices: RequestEdit before a change (false: do not change), Changed
  // after it (marks the control modified).
  bool RequestEdit(int32_t dispid);
  void Changed(int32_t dispid);
  // Ambient properties from the site; false when there is no site or no such property.
  bool Ambient(int32_t dispid, Variant* out) const;
  bool AmbientByName(std::string_view name, Variant* out) const;
  bool AmbientUserMode() const;  // true without a site

 private:
  std::string classId_;
  DispatchTable table_;
  Site* site_ = nullptr;
  QWidget* window_ = nullptr;
  std::vector<std::string> pages_;
  bool modified_ = false;
};

}  // namespace vzk::ole
