#pragma once
// Run-time class records: a class's name, its base, its schema number and, for classes
// that can be created dynamically, a factory. Records are registered by name (unique in a
// process) when their translation unit is loaded, so a dynamically creatable class can be
// made from the name alone (document templates, serialised objects). A record lives in the object file of
// its class: a static library drops that file unless something else in it is used.
#include <memory>
#include <string_view>

namespace vzk::ui {

class Archive;
class Object;

struct RuntimeClass {
  const char* name;
  const RuntimeClass* base;    // nullptr for Object itself
  int schema;                  // -1 when the class is not serialisable
  std::unique_ptr<Object> (*create)();  // nullptr when not dynamically creatable

  bool IsDerivedFrom(const RuntimeClass* other) const;
  std::unique_ptr<Object> CreateObject() const { return create != nullptr ? create() : nullptr; }

  // The registered record of that exact name, or nullptr.
  static const RuntimeClass* FromName(std::string_view name);
  // Makes an object of the named class; nullptr when the name is unknown or the class
  // cannot be created dynamically.
  static std::unique_ptr<Object> CreateObject(std::string_view name);
};

// Adds a record to the registry (done by the macros below). A second record of the same
// name replaces the first.
void RegisterRuntimeClass(const RuntimeClass* rc);

class Object {
 public:
  virtual ~Object() = default;
  virtual const RuntimeClass* GetRuntimeClass() const;
  // Writes or reads the object's fields; the base does nothing.
  virtual void Serialize(Archive& ar);
  bool IsKindOf(const RuntimeClass* rc) const { return GetRuntimeClass()->IsDerivedFrom(rc); }
  static const RuntimeClass classObject;
  static const RuntimeClass* ThisClass() { return &classObject; }
};

template <class T>
T* DynamicDowncast(Object* o) {
  return (o != nullptr && o->IsKindOf(T::ThisClass())) ? static_cast<T*>(o) : nullptr;
}

namespace detail {
struct RuntimeClassRegistrar {
  explicit RuntimeClassRegistrar(const RuntimeClass* rc) { RegisterRuntimeClass(rc); }
};
}  // namespace detail

}  // namespace vzk::ui

// In the class body.
#define VZK_DECLARE_DYNAMIC(cls)                                          \
 public:                                                                   \
  static const ::vzk::ui::RuntimeClass class##cls;                         \
  static const ::vzk::ui::RuntimeClass* ThisClass() { return &class##cls; } \
  const ::vzk::ui::RuntimeClass* GetRuntimeClass() const override { return &class##cls; }

#define VZK_DECLARE_DYNCREATE(cls) \
  VZK_DECLARE_DYNAMIC(cls)         \
  static std::unique_ptr<::vzk::ui::Object> CreateObject();

// In one source file, at namespace scope of the class.
#define VZK_IMPLEMENT_DYNAMIC(cls, base)                                               \
  const ::vzk::ui::RuntimeClass cls::class##cls{#cls, &base::class##base, -1, nullptr}; \
  static const ::vzk::ui::detail::RuntimeClassRegistrar vzk_registrar_##cls{&cls::class##cls};

#define VZK_IMPLEMENT_SERIAL(cls, base, schema)                                                            \
  std::unique_ptr<::vzk::ui::Object> cls::CreateObject() { return std::make_unique<cls>(); }              \
  const ::vzk::ui::RuntimeClass cls::class##cls{#cls, &base::class##base, schema, &cls::CreateObject};    \
  static const ::vzk::ui::detail::RuntimeClassRegistrar vzk_registrar_##cls{&cls::class##cls};

#define VZK_IMPLEMENT_DYNCREATE(cls, base) VZK_IMPLEMENT_SERIAL(cls, base, -1)
