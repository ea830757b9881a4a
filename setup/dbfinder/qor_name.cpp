/*
 * Finds a name for a QOR from its address. FindQorName first looks for an active QOR whose connect
 * address equals the host and port, then falls back to the first label of the host's reverse
 * lookup. The result is empty when neither gives a name.
 */
#include "dbfinder/qor_name.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "dbfinder/wizard_data.h"
#include "qelif.h"

namespace dbfinder {

namespace {
constexpr const char* kClientPrefix = "SOCKET,STREAM,CLIENT,";
}

int LookUpQorNameByAddress(const std::string& key, std::string* name) {
  std::vector<char> buffer(16384, '\0');
  char errorText[400] = {};
  const int32_t count = TQEL_EnumActiveQor(buffer.data(), static_cast<int32_t>(buffer.size()), key.c_str(), errorText);
  if (count <= 0) return 0;
  const char* p = buffer.data();
  const char* end = buffer.data() + buffer.size();
  // The entries lie one after another, each ended by a zero byte. The loop stops at the count, at
  // the buffer's end or at an empty entry, whichever comes first.
  for (int32_t i = 0; i < count && p < end && *p != '\0'; ++i) {
    const std::string entry(p, strnlen(p, static_cast<size_t>(end - p)));
    p += entry.size() + 1;
    // "name domain serial connectstring": the QOR's own address must be the key, whole.
    std::istringstream words(entry);
    std::string qor, domain, serial, connect;
    words >> qor >> domain >> serial >> connect;
    const size_t prefix = std::strlen(kClientPrefix);
    if (connect.size() > prefix && strncasecmp(connect.c_str(), kClientPrefix, prefix) == 0)
      connect.erase(0, prefix);
    if (!qor.empty() && strcasecmp(connect.c_str(), key.c_str()) == 0) {
      *name = qor;
      return static_cast<int>(qor.size());
    }
  }
  return 0;
}

std::string HostLabelOfAddress(const std::string& address) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) return {};
  char host[NI_MAXHOST] = {};
  // NI_NAMEREQD makes a lookup without a name fail. Otherwise the numeric address would come back
  // and be cut at its dots as if it were a name.
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
    return {};
  std::string name(host);
  // Its first label: cut at the last dot, then at the first one left.
  if (const size_t last = name.rfind('.'); last != std::string::npos) name.erase(last);
  // "db1.lab.net" became "db1.lab" above and becomes "db1" here.
  if (const size_t first = name.find('.'); first != std::string::npos) name.erase(first);
  return Upper(name);
}

std::string FindQorName(const std::string& qorAddress) {
  const size_t comma = qorAddress.find(',');
  const std::string host = qorAddress.substr(0, comma);
  // Without a comma the whole text is the host, and the default port completes the key.
  const std::string port = comma == std::string::npos ? kDefaultQorPort : qorAddress.substr(comma + 1);
  std::string name;
  if (LookUpQorNameByAddress(host + "," + port, &name) > 0) return Upper(name);
  return HostLabelOfAddress(host);
}

}  // namespace dbfinder
