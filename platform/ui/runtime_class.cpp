#include "vzk/ui/runtime_class.h"

#include <map>
#include <mutex>
#include <string>

namespace vzk::ui {

namespace {

// Registration runs during static initialisation of any library, so the map is made on
// first use rather than relying on an initialisation order.
struct Registry {
  std::mutex mu;
  std::map<std::string, const RuntimeClass*, std::less<>> byName;
};

Registry& TheRegistry() {
  static Registry* r = new Registry;  // lives for the process: classes register from any library
  return *r;
}

}  // namespace

const RuntimeClass Object::classObject{"Object", nullptr, -1, nullptr};

const RuntimeClass* Object::GetRuntimeClass() const { return &classObject; }

void Object::Serialize(Archive&) {}

bool RuntimeClass::IsDerivedFrom(const RuntimeClass* other) const {
  for (const RuntimeClass* rc = this; rc != nullptr; rc = rc->base)
    if (rc == other) return true;
  return false;
}

void RegisterRuntimeClass(const RuntimeClass* rc) {
  if (rc == nullptr || rc->name == nullptr) return;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mu);
  r.byName[rc->name] = rc;
}

const RuntimeClass* RuntimeClass::FromName(std::string_view name) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mu);
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second;
}

std::unique_ptr<Object> RuntimeClass::CreateObject(std::string_view name) {
  const RuntimeClass* rc = FromName(name);
  return rc != nullptr ? rc->CreateObject() : nullptr;
}

}  // namespace vzk::ui
