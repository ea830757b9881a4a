#pragma once
// Paths of the console and its control modules: "..\cfg\vzkccom.cfg" and the like are read
// with "\" as a separator and, when relative, against the folder of the running program, so
// the console and the controls it loads find the same files whatever the current folder.
#include <string>

// The folder of the running program (no trailing "/"); "." when it cannot be read.
std::string CTarnProgramFolder();

// The path as this system opens it: "\" becomes "/", a relative path is taken from the
// program's folder, "." and ".." steps are folded. An empty text stays empty.
std::string CTarnResolvePath(const std::string& path);
