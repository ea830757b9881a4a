// Sends one message of N pseudo-random bytes (seed S) by reliable UDP to 127.0.0.1:PORT and
// exits with 0 when the transfer was acknowledged.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "qorfiles/rudp.h"
#include "tsl/status.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s port size seed\n", argv[0]);
    return 2;
  }
  std::string dest = std::string("SOCKET,DGRAM,PEER,127.0.0.1,") + argv[1];
  size_t size = std::strtoul(argv[2], nullptr, 10);
  std::mt19937 gen(static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
  std::string msg(size, '\0');
  for (char& c : msg) c = static_cast<char>(gen() & 0xFF);

  HTIPC h = TIPC_Allocate("SOCKET,DGRAM,PEER,127.0.0.1,0");
  if (TIPC_IsBadPointer(h) || TIPC_Open(h) != 0 || TIPC_Connect(h, dest.c_str(), 0) != 0) {
    TSL_PrintStatus(stderr);
    return 3;
  }
  TRELIABLEUDP* r = TRELIABLEUDP_create(h, 5, 1000, 500);
  int rc = TRELIABLEUDP_send(r, msg.data(), msg.size());
  if (rc != 0) TSL_PrintStatus(stderr);
  TRELIABLEUDP_destroy(r);
  TIPC_Free(h);
  return rc == 0 ? 0 : 1;
}
