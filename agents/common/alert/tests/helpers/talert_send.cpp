// Sends one alert through a proxy made from a QOR data file: talert_send DATAFILE QOR ID TEXT
// [LOCALPORT]. Exits with 0 once the QOR acknowledged it.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "talert/alert_proxy.h"
#include "tsl/status.h"

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: %s datafile qor eventid text [localport]\n", argv[0]);
    return 2;
  }
  TALERTPROXY* proxy = TALERTPROXY_create(argv[2], argv[1]);
  if (proxy == nullptr) {
    TSL_PrintStatus(stderr);
    return 3;
  }
  if (argc == 6) TALERTPROXY_setLocalPort(proxy, std::atol(argv[5]));
  TALERTMESSAGE* m = TALERTMESSAGE_create(argv[4], "NS.SENDER", argv[3], 1, static_cast<long>(std::time(nullptr)),
                                          "K=1", "SENDER");
  const int rc = m != nullptr ? TALERTPROXY_send(proxy, m) : -1;
  if (rc != 0) TSL_PrintStatus(stderr);
  TALERTMESSAGE_destroy(m);
  TALERTPROXY_destroy(proxy);
  return rc == 0 ? 0 : 1;
}
