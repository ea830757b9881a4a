#include "vzkmon/data_ob_mgr_def.h"

#include <memory>

#include "metric_list.h"
#include "tsl/parms.h"

VZK_IMPLEMENT_SERIAL(CTarnCDataObMgrDef, Object, 0)

namespace {

struct ParmFree {
  void operator()(TPARMLIST* p) const { TSL_ParmFree(p); }
};
using Parms = std::unique_ptr<TPARMLIST, ParmFree>;

std::string LeftTrimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b);
}

// The first value of the parameter, or false when the list does not hold it.
bool FirstValue(const TPARMLIST* list, const std::string& name, std::string* out) {
  const long n = TSL_ParmGetVal(list, name.c_str(), 0, nullptr, 0);
  if (n < 0) return false;
  std::string buf(static_cast<size_t>(n) + 1, '\0');
  if (TSL_ParmGetVal(list, name.c_str(), 0, buf.data(), static_cast<long>(buf.size())) < 0) return false;
  out->assign(buf.c_str());
  return true;
}

// Where a placeholder stands in a parameter text: inside braces the value must keep them
// balanced; outside, a value that holds what separates parameters or values goes in braces.
bool Protect(const std::string& value, int depth, std::string* out) {
  const bool structural = value.find_first_of(";=,{}\"") != std::string::npos;
  if (!structural) {
    *out = value;
    return true;
  }
  if (TSL_ParmValueFitsBraces(value.c_str()) != 1) return false;
  *out = depth > 0 ? value : "{" + value + "}";
  return true;
}

// The text with its placeholders filled; false when one cannot be.
bool Resolve(const std::string& text, const TPARMLIST* list, bool parameterText, std::string* out) {
  std::string result;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '@') {
      if (c == '{') ++depth;
      if (c == '}' && depth > 0) --depth;
      result += c;
      continue;
    }
    const size_t close = text.find('@', i + 1);
    if (close == std::string::npos || close == i + 1) return false;
    std::string value;
    if (!FirstValue(list, text.substr(i + 1, close - i - 1), &value)) return false;
    if (parameterText) {
      std::string safe;
      if (!Protect(value, depth, &safe)) return false;
      value = safe;
    }
    result += value;
    i = close;
  }
  *out = result;
  return true;
}

}  // namespace

void CTarnCDataObMgrDef::Serialize(vzk::ui::Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteString(name_);
    ar.WriteString(type_);
    return;
  }
  std::string name, type;
  ar.ReadString(name);
  ar.ReadString(type);
  if (!ar.ok()) return;
  name_ = std::move(name);
  type_ = std::move(type);
}

int CTarnCDataObMgrDef::Set(const std::string& name, const std::string& type, const std::string& parms) {
  return SetName(name) && SetType(type) && SetParms(parms) ? 1 : 0;
}

int CTarnCDataObMgrDef::Load(const std::string& cfgFile, const CTarnCEntity& entity, const std::string& window,
                             const std::string& version, const std::string& control, const std::string& name) {
  using vzkmon_def::IsReadError;
  const std::string path = CTarnControlPath(entity, window, version, control) + "/DataObjects/" + name;
  std::string type, parms;
  {
    vzkmon_cfg::OpenCfg db(CTarnResolvePath(cfgFile), 0);
    if (!db.ok()) return 0;
    const long rc = vzkmon_cfg::ReadText(db.get(), path, "Type", 254, &type);
    if (IsReadError(rc) || rc == -3) return 0;
    if (IsReadError(vzkmon_cfg::ReadText(db.get(), path, "Parms", 254, &parms))) return 0;
  }
  SetName(name);
  SetType(type);
  SetParms(parms);
  return 1;
}

bool CTarnCDataObMgrDef::SplitRuntimeValue(const std::string& value, std::string* name, std::string* type,
                                           std::string* parms) {
  const size_t first = value.find(',');
  if (first == std::string::npos) return false;
  *name = value.substr(0, first);
  const size_t second = value.find(',', first + 1);
  if (second == std::string::npos) {
    *type = LeftTrimmed(value.substr(first + 1));
    parms->clear();
    return true;
  }
  *type = LeftTrimmed(value.substr(first + 1, second - first - 1));
  *parms = LeftTrimmed(value.substr(second + 1));
  return true;
}

int CTarnCDataObMgrDef::ResolvePlaceholders(const std::string& runtimeParms) {
  const bool parmsHave = parms_.find('@') != std::string::npos;
  const bool nameHas = name_.find('@') != std::string::npos;
  if (!parmsHave && !nameHas) return 1;
  Parms list(TSL_ParmAlloc(runtimeParms.c_str()));
  if (list == nullptr) return 0;
  if (parmsHave) {
    std::string resolved;
    if (!Resolve(parms_, list.get(), true, &resolved)) return 0;
    SetParms(resolved);
  }
  if (nameHas) {
    std::string resolved;
    if (!Resolve(name_, list.get(), false, &resolved)) return 0;
    SetName(resolved);
  }
  return 1;
}
