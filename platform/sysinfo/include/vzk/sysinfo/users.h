#pragma once
// User names of user ids from the name service, remembered for one round of look-ups.
#include <sys/types.h>

#include <string>
#include <unordered_map>

namespace vzk::sysinfo {

class UserNames {
 public:
  // The user's name, or the id as a decimal number when the name service knows none.
  const std::string& Name(uid_t uid);
  void Clear() { names_.clear(); }

 private:
  std::unordered_map<uid_t, std::string> names_;
};

}  // namespace vzk::sysinfo
