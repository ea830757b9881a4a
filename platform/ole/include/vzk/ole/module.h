#pragma once
// A control module is a shared library that exports one descriptor, extern "C", by the
// symbol vzkole_module: its interface version, its classes (class id, program id, type
// name, and the factory of a control or a property page) and its two registration entry
// points. A module defines the descriptor and exports it with VZKOLE_EXPORT_MODULE.
#include <cstdint>

namespace vzk::ole {
class Control;
class ControlPage;
}  // namespace vzk::ole

inline constexpr uint32_t kVzkOleAbiVersion = 1;
inline constexpr const char* kVzkOleModuleSymbol = "vzkole_module";

enum VzkOleClassKind : int32_t { kVzkOleControl = 1, kVzkOlePropertyPage = 2 };

extern "C" {

struct VzkOleClass {
  const char* classId;   // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
  const char* progId;
  const char* typeName;
  int32_t kind;          // VzkOleClassKind
  vzk::ole::Control* (*createControl)();     // kVzkOleControl: a new control, owned by the caller
  vzk::ole::ControlPage* (*createPage)();    // kVzkOlePropertyPage: a new page, owned by the caller
};

struct VzkOleModule {
  uint32_t abiVersion;  // kVzkOleAbiVersion of the layer the module was built with
  const char* name;
  uint32_t classCount;
  const VzkOleClass* classes;
  int32_t (*DllRegisterServer)();    // 0, or kOleRegisterClassFailed
  int32_t (*DllUnregisterServer)();  // 0, or kOleRegisterClassFailed
};

using VzkOleModuleEntry = const VzkOleModule* (*)();
}

#define VZKOLE_EXPORT_MODULE(descriptor) \
  extern "C" __attribute__((visibility("default"))) const VzkOleModule* vzkole_module() { return &(descriptor); }

namespace vzk::ole {

// What a module's entry points usually do: write (or remove) the registration of every
// class of the module in the system hive, naming the module by the absolute path it was
// loaded from. 0, or kOleRegisterClassFailed.
int32_t RegisterModuleClasses(const VzkOleModule& module);
int32_t UnregisterModuleClasses(const VzkOleModule& module);

}  // namespace vzk::ole
