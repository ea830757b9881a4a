// End to end: the identity and listeners that the library writes into an installation
// tree's server database, and the real server started on them. It listens on every address
// of the host (as Debian's ss shows), announces its port, answers an enumeration with the
// identity written, and the command console logs in to it.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "testkit/free_ports.h"
#include "testkit/install_tree.h"
#include "testkit/run_program.h"
#include "tmsg/enum.h"
#include "tmsg/ipc.h"
#include "tsetup.h"
#include "tsl/result.h"

namespace {

using testkit::InstallTree;

// What ss lists as listening sockets of the type on the port ("-t" or "-u").
std::string Listening(const char* type, int port) {
  const testkit::ProgramResult r = testkit::RunProgram({"ss", "-ln", "-H", type, "sport = :" + std::to_string(port)});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(TsetupServerStart, TheServerRunsOnTheIdentityAndPortThatWereSet) {
  InstallTree tree;
  const int port = testkit::FreePortTriple();
  ASSERT_GT(port, 0);
  ASSERT_EQ(T_SetQorInfo(tree.cfgPath().c_str(), "SETUPQOR", "4242", "SALES", std::to_string(port).c_str()), 0);

  vzk::os::Process server = tree.Start({testkit::RootProgram("vzkqornt"), "-debug"}, {}, "qor.out");
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(tree.WaitForLog("QOR", testkit::kReadyLine)) << tree.Log("QOR") << tree.Output("qor.out");

  // Streams on the port and datagrams on the next one, on all addresses.
  EXPECT_NE(Listening("-t", port).find("0.0.0.0:" + std::to_string(port) + " "), std::string::npos)
      << Listening("-t", port);
  EXPECT_NE(Listening("-u", port + 1).find("0.0.0.0:" + std::to_string(port + 1) + " "), std::string::npos)
      << Listening("-u", port + 1);
  std::string announced = testkit::ReadFile(tree.root() + "/cfg/ipaddr.txt");
  announced = announced.substr(0, strnlen(announced.c_str(), announced.size()));
  EXPECT_EQ(announced.substr(announced.rfind(',') + 1), std::to_string(port)) << announced;

  // An enumeration finds it under the name, serial and domain that were set.
  HTSESS s = TSESS_Allocate();
  ASSERT_FALSE(TIPC_IsBadPointer(s));
  ASSERT_EQ(TSESS_SendQorRequest(s, TIPC_CLASS_SOCKET, ("127.0.0.1," + std::to_string(port)).c_str()), 0);
  TRESULT* found = nullptr;
  TDICT* dict = nullptr;
  const long n = TSESS_EnumQors(s, &found, &dict, 1000);
  ASSERT_GE(n, 1);
  bool seen = false;
  const TDATABLOCK* b = CONST_TRESULT_getBlockBySlot(found, 0);
  for (long i = 0; i < n; ++i) {
    const char* row = reinterpret_cast<const char*>(tsl::BlockRows(b) + i * TSESS_QORINFO_ROW);
    if (std::string(row + TSESS_QORINFO_NAME) != "SETUPQOR") continue;
    seen = true;
    EXPECT_STREQ(row + TSESS_QORINFO_DOMAIN, "SALES");
    EXPECT_STREQ(row + TSESS_QORINFO_SERIAL, "4242");
    const std::string connect = row + TSESS_QORINFO_CONNECT;
    EXPECT_EQ(connect.substr(connect.rfind(',') + 1), std::to_string(port)) << connect;
  }
  EXPECT_TRUE(seen);
  TRESULT_destroy(found);
  std::free(dict);
  TSESS_Free(s);

  // The command console logs in at the port.
  vzk::os::Process console = tree.Start(
      {testkit::RootProgram("console"), "127.0.0.1," + std::to_string(port), "ADMIN", testkit::kAdminPassword},
      {"enumtimeout=200"}, "console.txt", tree.root());
  EXPECT_EQ(InstallTree::Finish(console), 0) << tree.Output("console.txt");
  EXPECT_NE(tree.Output("console.txt").find("Connected to SETUPQOR!"), std::string::npos) << tree.Output("console.txt");

  server.Signal(SIGTERM);
  EXPECT_EQ(InstallTree::Finish(server, 30000), 0);
}

}  // namespace
