/*
 * Looks up the host's domain and copies it into bounded buffers. The exported call goes through
 * the shared module state, which keeps the domain after the call.
 */
#include "domain_name.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bounded_text.h"
#include "module_state.h"
#include "tsetup.h"
#include "vzk/netapi/netapi.h"

namespace tsetup {

int32_t T_GetDomainName(char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return -1;
  // The first of the host's domains: its DNS domain, else its NIS domain.
  const std::vector<std::string> domains = VZKNET_HostDomains();
  if (domains.empty() || domains.front().empty()) return -1;
  CopyBounded(buffer, size, domains.front().c_str());
  // Counted on the copy, after any cut: "corp" gives 5.
  return static_cast<int32_t>(std::char_traits<char>::length(buffer) + 1);
}

}  // namespace tsetup

extern "C" int32_t T_GetDomainNameLP(char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return -1;
  tsetup::ModuleState& s = tsetup::State();
  // A failed lookup leaves s.qorDomain as it was, so the caller's buffer then receives the text
  // already held there, together with -1.
  const int32_t rc = tsetup::T_GetDomainName(s.qorDomain, sizeof s.qorDomain);
  tsetup::CopyBounded(buffer, std::min<size_t>(static_cast<size_t>(size), TSETUP_DOMAIN_SIZE), s.qorDomain);
  return rc;
}
