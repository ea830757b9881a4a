#include "vzk/ole/registration.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

#include "vzk/ole/dispatch.h"
#include "vzk/registry/registry.h"

namespace vzk::ole {

namespace {

constexpr long kHive = VZKREG_HKEY_LOCAL_MACHINE;
const std::string kClassesKey = "SOFTWARE\\Classes\\CLSID\\";
const std::string kProgIdsKey = "SOFTWARE\\Classes\\";

struct LoadedModules {
  std::mutex mu;
  std::map<std::string, const VzkOleModule*> byPath;
};

LoadedModules& Modules() {
  static LoadedModules* m = new LoadedModules;  // modules stay loaded for the process
  return *m;
}

std::string Get(const std::string& key, const char* name) {
  std::string v;
  return VZKREG_GetString(kHive, key.c_str(), name, &v) == VZKREG_OK ? v : std::string();
}

bool Absolute(const std::string& p) { return !p.empty() && p[0] == '/'; }

}  // namespace

std::string RegistrationHive() { return VZKREG_HivePath(kHive); }

std::string NormalClassId(const std::string& text) {
  std::string t = text;
  if (t.size() == 36) t = "{" + t + "}";
  if (t.size() != 38 || t.front() != '{' || t.back() != '}') return "";
  for (size_t i = 1; i < 37; ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? t[i] != '-' : !std::isxdigit(static_cast<unsigned char>(t[i]))) return "";
    t[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
  }
  return t;
}

bool FindClassRecord(const std::string& classId, ClassRecord* record, std::string* error) {
  const std::string id = NormalClassId(classId);
  if (id.empty()) {
    if (error != nullptr) *error = "\"" + classId + "\" is not a class id";
    return false;
  }
  const std::string key = kClassesKey + id;
  if (VZKREG_KeyExists(kHive, key.c_str()) != 1) {
    if (error != nullptr) *error = "class " + id + " is not registered";
    return false;
  }
  record->classId = id;
  record->modulePath = Get(key, "Module");
  record->progId = Get(key, "ProgID");
  record->typeName = Get(key, "TypeName");
  long kind = 0;
  VZKREG_GetDword(kHive, key.c_str(), "Kind", &kind);
  record->kind = static_cast<int32_t>(kind);
  return true;
}

std::string ClassIdOfProgId(const std::string& progId) {
  if (progId.empty()) return "";
  return NormalClassId(Get(kProgIdsKey + progId, "CLSID"));
}

bool WriteClassRecord(const ClassRecord& r, std::string* error) {
  const std::string id = NormalClassId(r.classId);
  if (id.empty() || !Absolute(r.modulePath)) {
    if (error != nullptr) *error = "class " + r.classId + " needs a valid id and an absolute module path";
    return false;
  }
  const std::string key = kClassesKey + id;
  bool ok = VZKREG_SetString(kHive, key.c_str(), "Module", r.modulePath) == VZKREG_OK &&
            VZKREG_SetString(kHive, key.c_str(), "ProgID", r.progId) == VZKREG_OK &&
            VZKREG_SetString(kHive, key.c_str(), "TypeName", r.typeName) == VZKREG_OK &&
            VZKREG_SetDword(kHive, key.c_str(), "Kind", r.kind) == VZKREG_OK;
  if (ok && !r.progId.empty())
    ok = VZKREG_SetString(kHive, (kProgIdsKey + r.progId).c_str(), "CLSID", id) == VZKREG_OK;
  if (!ok && error != nullptr) *error = "cannot write the registration of " + id + " to " + VZKREG_HivePath(kHive);
  return ok;
}

bool RemoveClassRecord(const std::string& classId, std::string* error) {
  const std::string id = NormalClassId(classId);
  if (id.empty()) {
    if (error != nullptr) *error = "\"" + classId + "\" is not a class id";
    return false;
  }
  const std::string key = kClassesKey + id;
  const std::string progId = Get(key, "ProgID");
  int rc = VZKREG_DeleteKey(kHive, key.c_str());
  if (rc != VZKREG_OK && rc != VZKREG_NO_KEY) {
    if (error != nullptr) *error = "cannot remove the registration of " + id;
    return false;
  }
  if (!progId.empty() && ClassIdOfProgId(progId) == id) {
    rc = VZKREG_DeleteKey(kHive, (kProgIdsKey + progId).c_str());
    if (rc != VZKREG_OK && rc != VZKREG_NO_KEY) {
      if (error != nullptr) *error = "cannot remove the program id " + progId;
      return false;
    }
  }
  return true;
}

const VzkOleModule* LoadModule(const std::string& absolutePath, std::string* error) {
  auto fail = [&](const std::string& why) -> const VzkOleModule* {
    if (error != nullptr) *error = why;
    return nullptr;
  };
  if (!Absolute(absolutePath)) return fail("module path \"" + absolutePath + "\" is not absolute");
  LoadedModules& m = Modules();
  std::lock_guard<std::mutex> lock(m.mu);
  if (auto it = m.byPath.find(absolutePath); it != m.byPath.end()) return it->second;
  void* handle = ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* e = ::dlerror();
    return fail("cannot load module " + absolutePath + ": " + (e != nullptr ? e : "unknown error"));
  }
  auto entry = reinterpret_cast<VzkOleModuleEntry>(::dlsym(handle, kVzkOleModuleSymbol));
  const VzkOleModule* d = entry != nullptr ? entry() : nullptr;
  if (d == nullptr) {
    ::dlclose(handle);
    return fail(absolutePath + " is not a control module (it exports no " + kVzkOleModuleSymbol + ")");
  }
  if (d->abiVersion != kVzkOleAbiVersion) {
    const uint32_t v = d->abiVersion;
    ::dlclose(handle);
    return fail("module " + absolutePath + " has interface version " + std::to_string(v) + ", this program needs " +
                std::to_string(kVzkOleAbiVersion));
  }
  m.byPath[absolutePath] = d;
  return d;
}

const VzkOleClass* FindClass(const std::string& classId, int32_t kind, std::string* error) {
  ClassRecord r;
  if (!FindClassRecord(classId, &r, error)) return nullptr;
  if (!Absolute(r.modulePath)) {
    if (error != nullptr)
      *error = "class " + r.classId + " is registered to \"" + r.modulePath + "\", which is not an absolute path";
    return nullptr;
  }
  const VzkOleModule* m = LoadModule(r.modulePath, error);
  if (m == nullptr) return nullptr;
  for (uint32_t i = 0; i < m->classCount; ++i) {
    const VzkOleClass& c = m->classes[i];
    if (c.classId == nullptr || NormalClassId(c.classId) != r.classId) continue;
    if (c.kind != kind) {
      if (error != nullptr) *error = "class " + r.classId + " is not of the kind asked for";
      return nullptr;
    }
    return &c;
  }
  if (error != nullptr) *error = "module " + r.modulePath + " does not hold class " + r.classId;
  return nullptr;
}

std::unique_ptr<Control> CreateControl(const std::string& classId, std::string* error) {
  const VzkOleClass* c = FindClass(classId, kVzkOleControl, error);
  if (c == nullptr) return nullptr;
  if (c->createControl == nullptr) {
    if (error != nullptr) *error = "class " + NormalClassId(classId) + " has no control factory";
    return nullptr;
  }
  std::unique_ptr<Control> made(c->createControl());
  if (made == nullptr && error != nullptr) *error = "the factory of class " + NormalClassId(classId) + " failed";
  return made;
}

int32_t RegisterModuleClasses(const VzkOleModule& module) {
  Dl_info info{};
  if (::dladdr(&module, &info) == 0 || info.dli_fname == nullptr) return kOleRegisterClassFailed;
  char resolved[PATH_MAX];
  if (::realpath(info.dli_fname, resolved) == nullptr) return kOleRegisterClassFailed;
  for (uint32_t i = 0; i < module.classCount; ++i) {
    const VzkOleClass& c = module.classes[i];
    ClassRecord r{c.classId != nullptr ? c.classId : "", resolved, c.progId != nullptr ? c.progId : "",
                  c.typeName != nullptr ? c.typeName : "", c.kind};
    if (!WriteClassRecord(r, nullptr)) return kOleRegisterClassFailed;
  }
  return kOleOk;
}

int32_t UnregisterModuleClasses(const VzkOleModule& module) {
  for (uint32_t i = 0; i < module.classCount; ++i) {
    const VzkOleClass& c = module.classes[i];
    if (c.classId == nullptr || !RemoveClassRecord(c.classId, nullptr)) return kOleRegisterClassFailed;
  }
  return kOleOk;
}

}  // namespace vzk::ole
