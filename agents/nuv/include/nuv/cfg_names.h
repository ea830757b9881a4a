#pragma once
// Name lists of the configuration database, read whole however long they are.
#include <string>
#include <vector>

#include "tsl/cfg.h"

// The names under parent of the type (T_ANY for all), in the database's order. false when
// the list could not be read (its status entry pushed); an absent parent gives no names.
bool TNUV_CfgNames(HCFG cfg, const std::string& parent, long type, std::vector<std::string>& names);
