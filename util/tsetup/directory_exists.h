#pragma once
namespace tsetup {

// 1 when path names a folder (a symbolic link to one counts), else 0.
int DirectoryExists(const char* path);

}  // namespace tsetup
