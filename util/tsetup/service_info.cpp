// Whether the server's service is recorded in the service table and starts automatically.
#include <string>

#include "tqor/service_shell.h"
#include "tsetup.h"
#include "vzk/service/service.h"

extern "C" int32_t T_GetQORServiceInfo(int32_t* manager, int32_t* installed, int32_t* automatic) {
  if (manager == nullptr || installed == nullptr || automatic == nullptr) return 0;
  *manager = *installed = *automatic = 0;
  // The name the server's service shell records itself under.
  const std::string service = std::string(TQOR_MODULE_TITLE) + " " + TQOR_SERVICE_VERSION;
  long start = 0;
  const int rc = VZKSVC_QueryServiceConfig(service.c_str(), &start);
  if (rc == VZKSVC_ERROR) return 1;
  *manager = 1;
  if (rc != VZKSVC_OK) return 1;
  *installed = 1;
  *automatic = start == VZKSVC_AUTO_START ? 1 : 0;
  return 1;
}
