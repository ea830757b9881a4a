#pragma once
// Registering the display controls of an installation's bin folder.
#include <string>

namespace varnosk {

// The text of a registration that failed: by the errno of its start (no such file, not
// executable, out of memory), or 0 for a registration that ran and failed.
const char* RegistrationFailureText(int startErrno);

// Registers the five control modules of bin (absolute), in their order, each by its full
// path with bin's ctlreg; stops at the first that fails and gives its text, else "".
std::string RegisterControls(const std::string& bin);

}  // namespace varnosk
