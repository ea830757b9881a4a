#include "vzk/sysinfo/users.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vzk::sysinfo {

const std::string& UserNames::Name(uid_t uid) {
  if (auto it = names_.find(uid); it != names_.end()) return it->second;
  std::string name;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 1024;
  std::vector<char> buf(static_cast<size_t>(size));
  for (;;) {
    passwd pw {};
    passwd* found = nullptr;
    const int err = getpwuid_r(uid, &pw, buf.data(), buf.size(), &found);
    if (err == ERANGE && buf.size() < (1u << 20)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    if (err == 0 && found != nullptr && pw.pw_name != nullptr) name = pw.pw_name;
    break;
  }
  if (name.empty()) name = std::to_string(uid);
  return names_.emplace(uid, std::move(name)).first->second;
}

}  // namespace vzk::sysinfo
