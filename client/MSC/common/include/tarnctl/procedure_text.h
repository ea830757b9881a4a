#pragma once
// The texts procedures run with. An EXTERNAL procedure's text becomes an argument vector by
// one rule: blanks and tabs separate arguments, and a part between double quotes keeps its
// blanks (the quotes themselves are dropped; "" stands for an empty argument). Placeholders
// (@NAME@) filled from a row are filled inside one argument and never split it; in the
// parameter texts of CREATEWINDOW and TSESS_CMD a value goes in braces when it holds what
// separates parameters or values, and a value that braces cannot hold is refused.
#include <functional>
#include <string>
#include <vector>

#include "vzkmon/procedure_def.h"

namespace tarnctl {

// False for an unmatched double quote or a text without a program.
bool SplitCommandLine(const std::string& text, std::vector<std::string>* argv);

// The value of a placeholder's name (what stands between the two "@"); false when there is
// none, and the placeholder then stays as written.
using PlaceholderLookup = std::function<bool(const std::string& name, std::string* value)>;

// Fills the placeholders of a parameter-list text. False, with the reason in *why, when a
// value would break the braces it stands in or would need.
bool FillParameterText(const std::string& text, const PlaceholderLookup& lookup, std::string* out, std::string* why);
// Fills the placeholders of each argument within that argument.
void FillArguments(std::vector<std::string>* argv, const PlaceholderLookup& lookup);

// The text of a CREATEWINDOW, EXTERNAL or TSESS_CMD procedure for a row of that key (upper
// case): its MapToParms entry of that name when there is one and it is not empty, else its
// Parms.
std::string ChooseProcedureText(const CTarnCProcedureDef& procedure, const std::string& upperRowKey);

}  // namespace tarnctl
