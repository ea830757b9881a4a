// The size of a folder's files, with or without its subfolders, as a 64-bit total: folders
// of installations pass 4 GiB.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "tsetup.h"

namespace {

// Adds the folder's files to *total. 0, or the folder's failure code.
// Subfolders are never entered through a symbolic link (a link may lead back up).
int32_t Measure(int parentFd, const char* name, bool subfolders, bool follow, uint64_t* total) {
  const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return -1;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return -1;
  }
  int32_t rc = 0;
  for (;;) {
    errno = 0;
    const dirent* e = readdir(dir);
    if (e == nullptr) {
      if (errno != 0) rc = -3;
      break;
    }
    if (e->d_name[0] == '.' && (e->d_name[1] == '\0' || (e->d_name[1] == '.' && e->d_name[2] == '\0'))) continue;
    struct stat st {};
    // An entry removed since it was listed counts nothing.
    if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (!subfolders || e->d_name[0] == '.') continue;
      if (Measure(fd, e->d_name, subfolders, false, total) != 0) {
        rc = -2;
        break;
      }
    } else if (S_ISREG(st.st_mode)) {
      *total += static_cast<uint64_t>(st.st_size);
    }
  }
  if (closedir(dir) != 0 && rc == 0) rc = -4;
  return rc;
}

}  // namespace

extern "C" int32_t T_GetDirSize(const char* folder, int32_t subfolders, uint64_t* total) {
  if (folder == nullptr || *folder == '\0' || total == nullptr) return -1;
  uint64_t sum = 0;
  // The folder given may itself be a symbolic link to a folder.
  const int32_t rc = Measure(AT_FDCWD, folder, subfolders != 0, true, &sum);
  if (rc == 0) *total = sum;
  return rc;
}
