// The real server program started in a temporary installation tree.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "testkit/server_tree.h"
#include "testkit/install_tree.h"

namespace {

// Whether a TCP port on loopback is taken (a bind to it fails).
bool PortTaken(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool taken = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
  close(fd);
  return taken;
}

TEST(ServerStartup, DefaultsOfAnEmptyConfigurationAndAnOrderlyStopOnSigterm) {
  ServerTree tree;
  auto p = tree.Start({"-debug"});
  ASSERT_TRUE(tree.WaitForLog("Zelko Varnosk Qor Service started successfully!")) << tree.log() << tree.output();
  const std::string log = tree.log();
  for (const char* line : {"QorName = \n", "QorVersion = 02.00.08", "QorDomain = DEFAULT", "QorID = 0",
                           "QorDataPath = ../cfg/qordata.txt", "MustEncryptFlag = 1", "QorEncryptList =  \n",
                           "AutoUpdateQorData = 1", "MaxWaitForLogin = 60", "MaxWaitForVLogin = 60",
                           "MaxBlockForQor2Qor = 10", "Timeout = -1", "BCastFreq = 600", "Whirlygig = 0",
                           "IdleMS = 5", "AGENTRETRIES = 3"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  // In the order the settings are read.
  EXPECT_LT(log.find("QorName = "), log.find("QorDomain = "));
  EXPECT_LT(log.find("IdleMS = "), log.find("AGENTRETRIES = "));
  // Without a name and a listener this QOR is not written into the QOR data file.
  EXPECT_TRUE(fs::exists(tree.root() + "/cfg/qordata.txt"));
  EXPECT_NE(log.find("it is not added to the QOR data file"), std::string::npos);
  EXPECT_TRUE(fs::exists(tree.root() + "/bin/QorSec"));
  EXPECT_FALSE(fs::exists(tree.root() + "/cfg/ipaddr.txt"));

  ASSERT_EQ(p.Signal(SIGTERM), 0);
  EXPECT_EQ(ServerTree::Finish(p, 20000), 0) << tree.output();
  EXPECT_NE(tree.log().find("VZK Qor Service Stop Requested!"), std::string::npos);
  EXPECT_NE(tree.log().find("Zelko Varnosk Qor Service stopped."), std::string::npos);
  EXPECT_NE(tree.output().find("Debugging Zelko Varnosk Module 2.00.08."), std::string::npos);
  EXPECT_NE(tree.output().find("Stopping Zelko Varnosk Module 2.00.08."), std::string::npos);
}

TEST(ServerStartup, ListenersOpenOnLoopbackAndIpaddrNamesTheStreamListener) {
  ServerTree tree;
  tree.String("QOR_INFO", "QorName", "QORT");
  tree.Long("QOR_INFO", "QorID", 7);
  tree.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1,0");
  tree.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1,0,CONN01");
  tree.Long("QOR_INFO", "VZK_TCPRETRIES", 4);
  auto p = tree.Start({"-debug"});
  ASSERT_TRUE(tree.WaitForLog("started successfully!")) << tree.log() << tree.output();

  // "127.0.0.1,<port>" and one NUL, no line end.
  const std::string ip = ReadAll(tree.root() + "/cfg/ipaddr.txt");
  ASSERT_GE(ip.size(), 12u);
  EXPECT_EQ(ip.back(), '\0');
  ASSERT_EQ(ip.rfind("127.0.0.1,", 0), 0u) << ip;
  const int port = std::stoi(ip.substr(10));
  EXPECT_GT(port, 0);
  EXPECT_TRUE(PortTaken(port));
  const std::string log = tree.log();
  EXPECT_NE(log.find("Listener: CONN01 => SOCKET,STREAM,SERVER,127.0.0.1,0"), std::string::npos) << log;
  EXPECT_NE(log.find("Assuming 127.0.0.1 as HostAddr"), std::string::npos);
  EXPECT_NE(log.find("Added Listener at address SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(port)),
            std::string::npos);
  EXPECT_NE(log.find("Added Listener at address SOCKET,DGRAM,SERVER,127.0.0.1,"), std::string::npos);
  EXPECT_NE(log.find("VZK_TCPRETRIES set to 4"), std::string::npos);
  // This QOR is recorded with the client connect string of its first listener.
  EXPECT_NE(ReadAll(tree.root() + "/cfg/qordata.txt").find("QORT"), std::string::npos);

  ASSERT_EQ(p.Signal(SIGINT), 0);
  EXPECT_EQ(ServerTree::Finish(p, 20000), 0);
  EXPECT_FALSE(PortTaken(port));
}

// A client reads ipaddr.txt and connects at once: the listener must already listen. The
// server is stopped the moment the file is renamed into place, so that nothing it does
// later (its first accept) can make the connect succeed.
TEST(ServerStartup, TheAnnouncedListenerAcceptsBeforeTheLoopRuns) {
  ServerTree tree;
  tree.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1,0");
  const int in = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(in, 0);
  ASSERT_GE(inotify_add_watch(in, (tree.root() + "/cfg").c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  auto p = tree.Start({"-debug"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool announced = false;
  while (!announced && std::chrono::steady_clock::now() < deadline) {
    pollfd pfd{in, POLLIN, 0};
    if (poll(&pfd, 1, 100) <= 0) continue;
    alignas(inotify_event) char buf[4096];
    const ssize_t n = read(in, buf, sizeof buf);
    for (ssize_t off = 0; off < n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
      if (ev->len > 0 && std::strcmp(ev->name, "ipaddr.txt") == 0) announced = true;
      off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
    }
  }
  if (announced) p.Signal(SIGSTOP);
  close(in);
  ASSERT_TRUE(announced) << tree.log() << tree.output();
  const std::string ip = ReadAll(tree.root() + "/cfg/ipaddr.txt");
  ASSERT_EQ(ip.rfind("127.0.0.1,", 0), 0u) << ip;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(std::stoi(ip.substr(10))));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int rc = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  const int err = errno;
  close(fd);
  p.Signal(SIGCONT);
  EXPECT_EQ(rc, 0) << std::strerror(err);
  ASSERT_EQ(p.Signal(SIGTERM), 0);
  EXPECT_EQ(ServerTree::Finish(p, 20000), 0) << tree.output();
}

// With nothing due before the next second (no heartbeat partner, no held session), the
// loop's wait lasts until then instead of IdleMS, and a stop still ends the server. Seen
// in the wait calls themselves, under strace.
TEST(ServerStartup, AQuietLoopWaitsUntilItsNextSecondAndStillStops) {
  ServerTree tree;
  tree.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1,0");
  const std::string trace = tree.root() + "/waits.txt";
  // The leak checker cannot run under a tracer.
  auto p = tree.Start({"-f", "-qq", "-e", "trace=epoll_wait", "-o", trace, "-E", "ASAN_OPTIONS=detect_leaks=0",
                       ServerProgram(), "-debug"},
                      "/usr/bin/strace");
  ASSERT_TRUE(tree.WaitForLog("Zelko Varnosk Qor Service started successfully!", 60000)) << tree.log() << tree.output();
  // The time-out is the call's last argument, in its line or its resumed line.
  long longest = 0;
  testkit::Eventually([&] {
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
      const size_t at = line.find(", 256, ");
      if (at == std::string::npos || line.find("= ", at) == std::string::npos) continue;
      longest = std::max(longest, std::strtol(line.c_str() + at + 7, nullptr, 10));
    }
    return longest > 5;
  }, 60000, 100);
  EXPECT_GT(longest, 5) << ReadAll(trace).substr(0, 2000);
  EXPECT_LE(longest, 1001);
  // The server is strace's child.
  const std::string children = ReadAll("/proc/" + std::to_string(p.pid()) + "/task/" + std::to_string(p.pid()) + "/children");
  ASSERT_FALSE(children.empty());
  ASSERT_EQ(kill(static_cast<pid_t>(std::stol(children)), SIGTERM), 0);
  EXPECT_EQ(ServerTree::Finish(p, 30000), 0) << tree.output();
  EXPECT_NE(tree.log().find("Zelko Varnosk Qor Service stopped."), std::string::npos) << tree.log();
}

TEST(ServerStartup, NineListenersOpenEightAndTheNinthIsReported) {
  ServerTree tree;
  for (int i = 1; i <= 9; ++i) tree.Listener("L" + std::to_string(i), "SOCKET,STREAM,SERVER,127.0.0.1,0");
  tree.Long("QOR_INFO", "Timeout", 1);
  EXPECT_EQ(tree.Run({"-debug"}), 0) << tree.output();
  const std::string log = tree.log();
  int added = 0;
  for (size_t p = log.find("Added Listener at address"); p != std::string::npos;
       p = log.find("Added Listener at address", p + 1))
    ++added;
  EXPECT_EQ(added, 8);
  EXPECT_NE(log.find("Error on AddListener for L9!"), std::string::npos) << log;
  EXPECT_NE(log.find("Error Starting Listener L9!"), std::string::npos);
}

TEST(ServerStartup, TimeoutStopsTheServerByItself) {
  ServerTree tree;
  tree.Long("QOR_INFO", "Timeout", 1);
  EXPECT_EQ(tree.Run({"-debug"}, 30000), 0);
  EXPECT_NE(tree.log().find("Timer setting shutdown after 1 secs!"), std::string::npos) << tree.log();
}

TEST(ServerStartup, AnUnusableListenerIsSkippedAndTheServerRuns) {
  ServerTree tree;
  tree.Listener("BAD", "PIPE,STREAM,SERVER,0,1");
  tree.Listener("GOOD", "SOCKET,STREAM,SERVER,127.0.0.1,0");
  tree.Long("QOR_INFO", "Timeout", 1);
  EXPECT_EQ(tree.Run({"-debug"}), 0);
  const std::string log = tree.log();
  EXPECT_NE(log.find("Error Starting Listener BAD!"), std::string::npos) << log;
  EXPECT_NE(log.find("Added Listener at address SOCKET,STREAM,SERVER,127.0.0.1,"), std::string::npos);
}

TEST(ServerStartup, OldQorDataFileIsConvertedAndTheSettingRewritten) {
  ServerTree tree;
  // An old-format file: a binary record file whose first line does not begin with "#".
  {
    // id (host order), name (32), domain (32), connect string (64), three unused longs.
    std::string rec(144, '\0');
    const int32_t id = 5;
    std::memcpy(rec.data(), &id, 4);
    rec.replace(4, 4, "OLDQ");
    rec.replace(36, 5, "SALES");
    const std::string cs = "SOCKET,STREAM,CLIENT,127.0.0.1,12203";
    rec.replace(68, cs.size(), cs);
    std::ofstream f(tree.root() + "/cfg/qordata", std::ios::binary);
    f << rec;
  }
  tree.String("QOR_INFO", "QorDataPath", "../cfg/qordata");
  tree.Long("QOR_INFO", "Timeout", 1);
  EXPECT_EQ(tree.Run({"-debug"}), 0) << tree.log();
  EXPECT_TRUE(fs::exists(tree.root() + "/cfg/qordata.txt"));
  EXPECT_TRUE(fs::exists(tree.root() + "/cfg/qordata.old"));
  EXPECT_FALSE(fs::exists(tree.root() + "/cfg/qordata"));
  HCFG h = TSL_CfgOpen(tree.cfgPath().c_str(), 0);
  char buf[128] = {};
  TSL_CfgRead(h, "QOR_INFO", "QorDataPath", T_STRING, sizeof buf, nullptr, buf, nullptr);
  TSL_CfgClose(h);
  EXPECT_STREQ(buf, "../cfg/qordata.txt");
  EXPECT_NE(ReadAll(tree.root() + "/cfg/qordata.txt").find("OLDQ"), std::string::npos);
}

// The server program started in the tree's bin/ with its output into a file of its own.
vzk::os::Process StartInto(const ServerTree& tree, const std::string& out) {
  vzk::os::SpawnSpec spec;
  spec.argv = {ServerProgram(), "-debug"};
  spec.stdinPath = "/dev/null";
  spec.stdoutPath = out;
  const auto cwd = fs::current_path();
  fs::current_path(tree.root() + "/bin");
  vzk::os::Process p;
  vzk::os::Spawn(spec, p);
  fs::current_path(cwd);
  return p;
}

TEST(ServerStartup, ASecondServerOnTheTreeIsRefusedAndLeavesTheFirstAndItsLogAlone) {
  ServerTree tree;
  tree.String("QOR_INFO", "QorName", "QORT");
  tree.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1,0");
  tree.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1,0,CONN01");
  auto first = tree.Start({"-debug"});
  ASSERT_TRUE(tree.WaitForLog("started successfully!")) << tree.log() << tree.output();
  const std::string logBefore = tree.log();
  const std::string ip = ReadAll(tree.root() + "/cfg/ipaddr.txt");

  auto second = StartInto(tree, tree.root() + "/second.txt");
  const int code = ServerTree::Finish(second, 30000);
  const std::string said = ReadAll(tree.root() + "/second.txt");
  EXPECT_EQ(code, 1) << said;
  EXPECT_NE(said.find("Another server runs on this installation (pid " + std::to_string(first.pid()) + "): it holds ../log/QOR.lock. Not started."),
            std::string::npos)
      << said;
  // The running server's log was neither rotated nor written by the second start.
  EXPECT_FALSE(fs::exists(tree.root() + "/log/QOR.001"));
  EXPECT_EQ(tree.log().rfind(logBefore, 0), 0u);
  EXPECT_EQ(tree.log().find("started successfully!", logBefore.size()), std::string::npos);
  EXPECT_EQ(ReadAll(tree.root() + "/cfg/ipaddr.txt"), ip);
  EXPECT_EQ(first.Wait(0, nullptr), ETIMEDOUT) << "the first server is still running";

  ASSERT_EQ(first.Signal(SIGTERM), 0);
  ASSERT_EQ(ServerTree::Finish(first, 20000), 0);
  // Once it has ended, the tree starts a server again.
  auto third = StartInto(tree, tree.root() + "/third.txt");
  // Its start moves the first server's log aside and begins a new one.
  testkit::Eventually([&] { return fs::exists(tree.root() + "/log/QOR.001"); }, 20000);
  EXPECT_TRUE(tree.WaitForLog("started successfully!")) << ReadAll(tree.root() + "/third.txt");
  EXPECT_EQ(ReadAll(tree.root() + "/log/QOR.lock"), std::to_string(third.pid()) + "\n");
  third.Signal(SIGTERM);
  EXPECT_EQ(ServerTree::Finish(third, 20000), 0);
}

TEST(ServerStartup, AClientPortThatIsTakenFailsTheStart) {
  // Another program listens on the port the configuration names.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  const int port = ntohs(a.sin_port);
  ServerTree tree;
  tree.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(port));
  EXPECT_EQ(tree.Run({"-debug"}), 1) << tree.output();
  close(fd);
  const std::string log = tree.log();
  EXPECT_NE(log.find("Error Starting Listener CONN01!"), std::string::npos) << log;
  EXPECT_NE(log.find("A client listener could not be opened: the server does not start."), std::string::npos) << log;
  EXPECT_EQ(log.find("started successfully!"), std::string::npos);
}

TEST(ServerStartup, MissingConfigurationDatabaseFolderFailsWithItsMessage) {
  ServerTree tree;
  fs::remove_all(tree.root() + "/cfg");
  EXPECT_NE(tree.Run({"-debug"}), 0);
  EXPECT_NE(tree.output().find("TQOR_Alloc: Error opening ../cfg/vzkscom.cfg"), std::string::npos)
      << tree.output();
}

}  // namespace
