// Bound values placed into parsed script and log-file statements: a script's command line
// never holds a value's text (values are marked by bytes above 0x7F, which the statement
// text lacks), every argument is one of the values, and a log-file path takes only values
// that are plain file names and stays within its length.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "nuv/bindvars.h"
#include "nuv/os_driver.h"

namespace {

bool Mentions(const std::string& field) {
  bool found = false;
  std::string out;
  TNUV_PlaceBindRefs(field, {"V"}, [&](size_t, std::string&) { return found = true; }, out);
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool script = (data[0] & 1) != 0;
  std::string text;
  size_t i = 1;
  for (; i < size && data[i] != 0; ++i)
    if (data[i] < 0x80) text += static_cast<char>(data[i]);
  std::vector<std::string> values;
  while (i < size && values.size() < 8) {
    ++i;
    std::string v;
    for (; i < size && data[i] != 0; ++i) v += static_cast<char>(script ? (data[i] | 0x80) : data[i]);
    values.push_back(v);
  }
  TDBCNUV_OSCOMMAND area;
  area.binds.names = {"V"};
  area.binds.values = {values};
  if (script) {
    if (TNUV_ParseScriptStatement(text.c_str(), &area.scriptDef) != 0) return 0;
    if (TDBCNUV_PlaceBindValues(area) == 0) {
      if (area.scriptArgs.size() != area.scriptDef->entries.size()) __builtin_trap();
      for (size_t e = 0; e < area.scriptDef->entries.size(); ++e) {
        for (unsigned char c : area.scriptDef->entries[e].commandLine)
          if (c >= 0x80) __builtin_trap();
        for (const std::string& a : area.scriptArgs[e]) {
          bool known = false;
          for (const std::string& v : values) known = known || v == a;
          if (!known) __builtin_trap();
        }
      }
    }
    TNUV_FreeScriptDef(&area.scriptDef);
  } else {
    if (TNUV_ParseLogFileStatement(text.c_str(), &area.logDef) != 0) return 0;
    bool inPath = false;
    for (const TNUV_LOGFILEENTRY& e : area.logDef->entries) inPath = inPath || Mentions(e.path);
    if (TDBCNUV_PlaceBindValues(area) == 0) {
      for (const TNUV_LOGFILEENTRY& e : area.logDef->entries)
        if (e.path.size() > TNUV_LOGPATH_MAX) __builtin_trap();
      if (inPath) {
        if (values.empty()) __builtin_trap();
        for (const std::string& v : values)
          if (v.empty() || v.find('/') != std::string::npos || v.find("..") != std::string::npos) __builtin_trap();
      }
    }
    TNUV_FreeLogFileDef(&area.logDef);
  }
  return 0;
}
