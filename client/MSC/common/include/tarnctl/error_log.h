#pragma once
// A display control's error log: the errors of binding its definitions, written to the log
// file the host set, opened for appending under exactly that name (no suffix added; an empty
// name writes to standard output).
#include <string>

#include "vzkmon/error.h"

namespace tarnctl {

// The header line "Errors - <window> <<entity>> - <control>", then one line
// "<location> - <message>" per entry (empty slots skipped). 1, or 0 when the log could not
// be opened (nothing is written then).
int WriteErrorsToLog(const CTarnCErrorArray& errors, const std::string& logFile);

// "Errors - " + window id + " <" + entity + "> - " + control id.
std::string ErrorsHeader(const CTarnCErrorArray& errors);

}  // namespace tarnctl
