// Run by the enumeration test inside a private network namespace (unshare -n): brings the
// loopback up, starts a real server whose enumeration listener has the default port 12203,
// and asks the library for the QORs with no host. Prints "rc=N", one "line=..." per QOR
// and "address=..." (the server's ipaddr.txt).
#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qelif.h"
#include "testkit/install_tree.h"

namespace {

std::string Ip() {
  for (const char* p : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
    if (access(p, X_OK) == 0) return p;
  }
  return "ip";
}

bool Run(const std::vector<std::string>& argv) {
  vzk::os::SpawnSpec spec;
  spec.argv = argv;
  vzk::os::Process p;
  if (vzk::os::Spawn(spec, p) != 0) return false;
  int st = 0;
  return p.Wait(30000, &st) == 0 && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// The namespace starts with its loopback down and none of the host's addresses; the
// enumeration asks every address of the host name, so they go on the loopback, and the
// any-address, which some network stacks route only along a default route.
bool PrepareNetwork() {
  if (!Run({Ip(), "link", "set", "lo", "up"})) return false;
  Run({Ip(), "route", "add", "default", "dev", "lo"});
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &res) != 0) return true;
  for (addrinfo* a = res; a != nullptr; a = a->ai_next) {
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, ip, sizeof ip);
    if (std::strncmp(ip, "127.", 4) != 0) Run({Ip(), "addr", "add", std::string(ip) + "/32", "dev", "lo"});
  }
  freeaddrinfo(res);
  return true;
}

}  // namespace

int main() {
  if (!PrepareNetwork()) {
    std::printf("error=loopback\n");
    return 1;
  }
  testkit::InstallTree tree("QORNS", 21);
  tree.String("QOR_INFO", "DomainName", "DOMNS");
  tree.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1,12203,CONN01");
  testkit::QorServer server(tree);
  if (!server.Start(60000)) {
    std::printf("error=server\n%s\n", tree.Log("QOR").c_str());
    return 1;
  }
  char buffer[1024] = {};
  char errorText[303] = {};
  const int32_t rc = TQEL_EnumActiveQor(buffer, sizeof buffer, nullptr, errorText);
  std::printf("rc=%d\n", rc);
  if (rc < 0) std::printf("error=%s\n", errorText);
  const char* p = buffer;
  for (int32_t i = 0; i < rc && *p != '\0'; ++i, p += std::strlen(p) + 1) std::printf("line=%s\n", p);
  const std::string address = testkit::ReadFile(tree.root() + "/cfg/ipaddr.txt");
  std::printf("address=%s\n", address.c_str());
  server.Stop();
  return 0;
}
