#pragma once
// What one call of the Client Scripts dialog holds, process-wide: one call at a time.
#include <memory>
#include <string>
#include <vector>

#include "script_entry.h"
#include "tsl/parms.h"

namespace clisc {

inline constexpr size_t kFolderMax = 255;

struct ParmListFree {
  void operator()(TPARMLIST* list) const { TSL_ParmFree(list); }
};

struct Session {
  bool active = false;
  std::string context;                             // the variables as the caller gave them
  std::unique_ptr<TPARMLIST, ParmListFree> parms;  // parsed from them; null for none
  std::string folder;                              // the current scripts folder
  std::vector<ScriptEntry> entries;                // one per line of the script list
  int widest = 0;                                  // the widest line so far, in pixels
  std::string typed;                               // what the argument dialog's OK took
};

Session& TheSession();

}  // namespace clisc
