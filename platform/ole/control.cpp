#include "vzk/ole/control.h"

#include <QPointer>
#include <QWidget>
#include <vector>

namespace vzk::ole {

int32_t GetProperty(Control& c, int32_t dispid, Variant* out) {
  return c.Invoke(dispid, InvokeKind::kPropertyGet, {}, out);
}

int32_t SetProperty(Control& c, int32_t dispid, const Variant& value) {
  return c.Invoke(dispid, InvokeKind::kPropertyPut, Args(&value, 1), nullptr);
}

int32_t CallMethod(Control& c, int32_t dispid, std::initializer_list<Variant> args, Variant* result) {
  const std::vector<Variant> a(args);
  return c.Invoke(dispid, InvokeKind::kMethod, Args(a.data(), a.size()), result);
}

ControlBase::ControlBase(std::string classId) : classId_(std::move(classId)) {}

ControlBase::~ControlBase() {
  // The window belongs to the control; its host's parent widget may already be gone.
  delete window_;
}

int32_t ControlBase::Invoke(int32_t dispid, InvokeKind kind, Args args, Variant* result) {
  return table_.Invoke(dispid, kind, args, result);
}

QWidget* ControlBase::OnCreateWindow(QWidget* parent) { return new QWidget(parent); }

QWidget* ControlBase::CreateControlWindow(QWidget* parent) {
  if (window_ == nullptr) {
    window_ = OnCreateWindow(parent);
    // The host may delete the parent first: forget the window then. A control whose
    // creation failed has none.
    if (window_ != nullptr) QObject::connect(window_, &QObject::destroyed, [this]() { window_ = nullptr; });
  }
  return window_;
}

void ControlBase::LoadProperties(const PropertyBag& bag) {
  PropertyBag copy = bag;
  PropExchange px(PropExchange::Mode::kLoad, &copy);
  DoPropExchange(px);
  modified_ = false;
}

void ControlBase::SaveProperties(PropertyBag* bag) {
  PropExchange px(PropExchange::Mode::kSave, bag);
  DoPropExchange(px);
  modified_ = false;
}

void ControlBase::ResetProperties() {
  PropExchange px(PropExchange::Mode::kReset, nullptr);
  DoPropExchange(px);
  modified_ = false;
}

void ControlBase::FireEvent(int32_t dispid, std::initializer_list<Variant> args) {
  if (site_ == nullptr) return;
  const std::vector<Variant> a(args);
  site_->OnEvent(dispid, Args(a.data(), a.size()));
}

bool ControlBase::RequestEdit(int32_t dispid) { return site_ == nullptr || site_->OnRequestEdit(dispid); }

void ControlBase::Changed(int32_t dispid) {
  modified_ = true;
  if (site_ != nullptr) site_->OnPropertyChanged(dispid);
}

bool ControlBase::Ambient(int32_t dispid, Variant* out) const {
  return site_ != nullptr && site_->GetAmbient(dispid, out) == kOleOk;
}

bool ControlBase::AmbientByName(std::string_view name, Variant* out) const {
  if (site_ == nullptr) return false;
  const int32_t id = site_->AmbientIdOfName(name);
  return id != kDispidUnknown && Ambient(id, out);
}

bool ControlBase::AmbientUserMode() const {
  Variant v;
  bool on = true;
  if (Ambient(kAmbientUserMode, &v)) v.ToBool(&on);
  return on;
}

}  // namespace vzk::ole
