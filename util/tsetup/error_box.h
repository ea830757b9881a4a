#pragma once
// The library's error boxes: no owner, title "TSETUP.DLL", a warning icon and OK.
namespace tsetup {

// Shows box `number` (1 to 7) with the configuration file's path in its text (box 7 has none).
void ConfigErrorBox(int number, const char* path);

}  // namespace tsetup
