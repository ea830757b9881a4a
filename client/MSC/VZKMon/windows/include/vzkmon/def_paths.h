#pragma once
// Where a window's definitions live in a configuration database: Windows/<type>/<window>,
// its versions below Versions, its controls below Controls of a version; and the one way
// binders add an entry to an error list.
#include <string>

#include "vzkmon/entity.h"
#include "vzkmon/error.h"

std::string CTarnWindowPath(const CTarnCEntity& entity, const std::string& window);
std::string CTarnVersionPath(const CTarnCEntity& entity, const std::string& window, const std::string& version);
// control may be a path below Controls ("GRID1/Rows/ROW1" for a row of a form).
std::string CTarnControlPath(const CTarnCEntity& entity, const std::string& window, const std::string& version,
                             const std::string& control);

// Appends one entry to errors; nothing when errors is null.
void CTarnRecordError(CTarnCErrorArray* errors, const std::string& location, const std::string& message);
