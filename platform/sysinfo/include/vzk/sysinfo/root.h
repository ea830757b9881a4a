#pragma once
// Every reader of this layer takes the folder that stands for "/" on the host: an empty
// text or "/" reads the live system, any other folder a captured tree of proc/ and sys/
// files (tests point it at one).
#include <string>
#include <string_view>

namespace vzk::sysinfo {

// root joined with an absolute path of the host ("/proc/stat").
std::string UnderRoot(std::string_view root, std::string_view path);

// Reads a whole file into out; 0 or the errno.
int ReadTextFile(const std::string& path, std::string& out);

}  // namespace vzk::sysinfo
