/*
 * Asks stat, which follows links; a null or empty path and any stat failure give 0.
 */
#include "directory_exists.h"

#include <sys/stat.h>

namespace tsetup {

int DirectoryExists(const char* path) {
  struct stat st {};
  return path != nullptr && *path != '\0' && stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

}  // namespace tsetup
