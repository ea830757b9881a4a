#pragma once
// The registration store of control classes, kept in the system hive of the registry layer:
//   SOFTWARE\Classes\CLSID\{class id}   Module (absolute path), ProgID, TypeName, Kind
//   SOFTWARE\Classes\<program id>       CLSID
// and the loading of a class's module from the path its registration names.
#include <cstdint>
#include <memory>
#include <string>

#include "vzk/ole/control.h"
#include "vzk/ole/module.h"

namespace vzk::ole {

// The file of the system hive the registrations are kept in.
std::string RegistrationHive();

// The class id in its stored form (upper case, in braces), or empty when text is not one.
std::string NormalClassId(const std::string& text);

struct ClassRecord {
  std::string classId;
  std::string modulePath;
  std::string progId;
  std::string typeName;
  int32_t kind = 0;
};

// false and *error set when the class is not registered or the hive cannot be read.
bool FindClassRecord(const std::string& classId, ClassRecord* record, std::string* error);
// The class id registered for a program id, or empty.
std::string ClassIdOfProgId(const std::string& progId);

bool WriteClassRecord(const ClassRecord& record, std::string* error);
bool RemoveClassRecord(const std::string& classId, std::string* error);

// Loads a module from an absolute path (never by a bare name or from the current folder)
// and checks its descriptor. A module stays loaded for the life of the process. nullptr and
// *error set when the file cannot be loaded, exports no descriptor or has another interface
// version.
const VzkOleModule* LoadModule(const std::string& absolutePath, std::string* error);

// The class of a registered class id from its module: the registration must name an
// absolute path, the module must load and must itself declare the class with the kind
// asked for.
const VzkOleClass* FindClass(const std::string& classId, int32_t kind, std::string* error);

// A new control of a registered class; nullptr and *error set when it cannot be made.
std::unique_ptr<Control> CreateControl(const std::string& classId, std::string* error);

}  // namespace vzk::ole
