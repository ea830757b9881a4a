// Carrying analyzer rules over from an older configuration database (the source) into a
// newer one (the target): rules applied to entities, moved from the old layout below
// ANALYZER/ENTITIES to ENTITIES/<entity>/RULES, and the rule library of an entity type.
// Values are read and written whole; nothing is converted. A damaged source entry is
// skipped or ends the copy as the user answers; what was copied stays.
#include <strings.h>

#include <QWidget>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "open_cfg.h"
#include "page_frame.h"
#include "tsetup.h"
#include "vzk/ui/notifier.h"

namespace tsetup {
namespace {

constexpr const char* kAppliedOld = "ANALYZER/ENTITIES";
constexpr const char* kLibrary = "ANALYZER/RULES";

// Asks the user whether to go on; true for Yes. Where no window can be shown, the copy
// stops as for No.
bool Continue(void* owner, const std::string& text) {
  const std::unique_ptr<QApplication> own = OwnApplication();
  if (!WidgetsUsable()) return false;
  return vzk::ui::MessageBox(static_cast<QWidget*>(owner), text, "Setup",
                             vzk::ui::kMbYesNo | vzk::ui::kMbIconQuestion) == vzk::ui::kIdYes;
}

// The listed entity that the applied entity's name E stands for: E itself, or E without
// one, two ... of its leading "."-separated parts (QORA.ORACLE1 is ORACLE1). The listed
// entities are tried in their order; empty when none matches.
std::string MatchEntity(const std::vector<std::string>& entities, const std::string& e) {
  for (const std::string& x : entities) {
    for (size_t from = 0;;) {
      if (e.compare(from, std::string::npos, x) == 0) return x;
      const size_t dot = e.find('.', from);
      if (dot == std::string::npos) break;
      from = dot + 1;
    }
  }
  return {};
}

enum class Kind { kFactory, kUserDefined };

int32_t CopyLibraryRules(void* owner, const char* label, const char* source, const char* target, const char* type,
                         Kind kind) {
  if (!Given(label)) return -1;
  if (!Given(source)) return -2;
  if (!Given(target)) return -3;
  if (!Given(type)) return -4;
  OpenCfg src(source, kReadShared);
  if (!src.ok()) return -5;
  OpenCfg dst(target, kReadWriteShared);
  if (!dst.ok()) return -6;
  std::vector<std::string> rules;
  if (ListNames(src.get(), kLibrary, &rules) != 0) return -7;
  const char* what = kind == Kind::kFactory ? "factory rules" : "user defined rules";
  static const char* const kStrings[] = {"EntType", "Declare",   "Description", "Collection", "Where",
                                         "Perform", "Condition", "EventID",     "Message"};
  for (const std::string& rule : rules) {
    const std::string p = std::string(kLibrary) + "/" + rule;
    std::string entType;
    if (ReadString(src.get(), p, "EntType", &entType) != 1) {
      if (!Continue(owner, "Type not found for " + p + ".\n\nDo you wish to continue copying " + what + "?"))
        return -8;
      continue;
    }
    // ORACLE takes the type ORACLE8; an empty type takes every type.
    if (strncasecmp(entType.c_str(), type, entType.size()) != 0) continue;
    int32_t editable = 0;
    if (ReadLong(src.get(), p, "Editable", 0, &editable) != 1) return -9;
    if ((kind == Kind::kFactory) != (editable == 0)) continue;
    std::vector<std::string> values;
    for (const char* name : kStrings) {
      std::string v;
      if (ReadString(src.get(), p, name, &v) != 1) return -9;
      values.push_back(std::move(v));
    }
    int32_t stdRule = 0;
    if (ReadLong(src.get(), p, "StdRule", 0, &stdRule) != 1) return -9;
    for (size_t i = 0; i < values.size(); ++i) {
      if (!WriteString(dst.get(), p, kStrings[i], values[i])) {
        TSL_CfgDelete(dst.get(), kLibrary, rule.c_str(), 1);
        return -10;
      }
    }
    if (!WriteLong(dst.get(), p, "Editable", editable) || !WriteLong(dst.get(), p, "StdRule", stdRule)) return -10;
    std::string data;
    const int hasData = ReadString(src.get(), p, "Data", &data);
    if (hasData < 0) return -9;
    if (hasData == 1 && !WriteString(dst.get(), p, "Data", data)) {
      TSL_CfgDelete(dst.get(), kLibrary, rule.c_str(), 1);
      return -10;
    }
  }
  return 0;
}

}  // namespace
}  // namespace tsetup

using namespace tsetup;

extern "C" {

int32_t T_PutAnalyzerRulesUnderEntity(void* owner, const char* label, const char* source, const char* target) {
  if (!Given(label)) return -1;
  if (!Given(source)) return -2;
  if (!Given(target)) return -3;
  OpenCfg src(source, kReadShared);
  if (!src.ok()) return -4;
  OpenCfg dst(target, kReadWriteShared);
  if (!dst.ok()) return -5;
  std::vector<std::string> applied;
  if (ListNames(src.get(), kAppliedOld, &applied) != 0) return -6;
  if (applied.empty()) return 0;
  std::vector<std::string> entities;
  if (ListNames(src.get(), "ENTITIES", &entities) != 0) return -7;
  if (entities.empty()) return -8;
  for (const std::string& n : applied) {
    if (n.find("ENTITY0") == std::string::npos) continue;
    const std::string p = std::string(kAppliedOld) + "/" + n;
    std::string e;
    if (ReadString(src.get(), p, "Name", &e) != 1) {
      if (!Continue(owner, "Name not found for " + p + ".\n\nDo you wish to continue copying applied rules?"))
        return -9;
      continue;
    }
    for (char& c : e) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string m = MatchEntity(entities, e);
    if (m.empty()) {
      if (!Continue(owner, "Analyzer entity " + e + " not found for " + p +
                               ".\n\nDo you wish to continue copying applied rules?"))
        return -10;
      continue;
    }
    std::vector<std::string> rules;
    if (ListNames(src.get(), p + "/RULES", &rules) != 0) return -11;
    const std::string rulesTo = "ENTITIES/" + m + "/RULES";
    for (const std::string& r : rules) {
      const std::string from = p + "/RULES/" + r;
      int32_t active = 0;
      std::string declare;
      if (ReadLong(src.get(), from, "Active", 0, &active) != 1 || ReadString(src.get(), from, "Declare", &declare) != 1)
        return -12;
      const std::string to = rulesTo + "/" + r;
      if (!WriteLong(dst.get(), to, "Active", active)) return -13;
      if (!WriteString(dst.get(), to, "Declare", declare)) {
        TSL_CfgDelete(dst.get(), rulesTo.c_str(), r.c_str(), 1);
        return -13;
      }
    }
  }
  return 0;
}

int32_t T_CopyFactoryAnalyzerRules(void* owner, const char* label, const char* source, const char* target,
                                   const char* entityType) {
  return CopyLibraryRules(owner, label, source, target, entityType, Kind::kFactory);
}

int32_t T_CopyUserDefinedAnalyzerRules(void* owner, const char* label, const char* source, const char* target,
                                       const char* entityType) {
  return CopyLibraryRules(owner, label, source, target, entityType, Kind::kUserDefined);
}

}  // extern "C"
