#pragma once
// Real servers on loopback that know each other from one QOR data file and beat to each
// other, and the node of QORA with its three heartbeat tables loaded from them: QORA beats
// to QORB (which runs: its heart beats) and to QORD (known, never running: its ports are held
// silent), QORC beats to QORA, and QORE is known to all and beats to none. With users, QORA
// also has a config user and a plain user logged in.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "qorfiles/qordata.h"
#include "test_tree_items.h"
#include "testkit/eventually.h"
#include "testkit/free_ports.h"
#include "testkit/install_tree.h"
#include "vzkmon/tarn_a_qor.h"
#include "vzkmon/tree_item_list.h"

namespace heartbeat_test {

inline std::string ClientCs(int port) { return "SOCKET,STREAM,CLIENT,127.0.0.1," + std::to_string(port); }

// A datagram port held and never answered.
class SilentPort {
 public:
  explicit SilentPort(int port) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~SilentPort() { close(fd_); }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  bool bound() const { return bound_; }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

struct Server {
  Server(const std::string& name, int32_t id, const std::string& qorData) : tree(name, id) {
    port = testkit::FreePortTriple();
    tree.String("QOR_INFO", "DomainName", "DEFAULT");
    tree.String("QOR_INFO", "QorDataPath", qorData);
    tree.Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(port));
    tree.Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(port + 1) + ",CONN01");
  }
  std::string cs() const { return ClientCs(port); }
  // The QORs whose heartbeats this server watches, as it keeps them on disk.
  std::string monitorFile() const { return testkit::ReadFile(tree.root() + "/cfg/qormonitor.txt"); }

  int port = 0;
  testkit::InstallTree tree;
  std::unique_ptr<testkit::QorServer> server;
  testkit::Session admin;
};

class HeartbeatServers {
 public:
  // Starts the servers, subscribes, and loads the node's tables once QORB's heart beats.
  // Fatal failures end the caller's SetUp.
  void Start(bool withUsers = false) {
    char tmpl[] = "/tmp/heartbeat_list_XXXXXX";
    dir = mkdtemp(tmpl);
    qorData = dir + "/qordata.txt";
    a = std::make_unique<Server>("QORA", 11, qorData);
    b = std::make_unique<Server>("QORB", 12, qorData);
    c = std::make_unique<Server>("QORC", 13, qorData);
    dPort = testkit::FreePortTriple();
    ePort = testkit::FreePortTriple();
    ASSERT_TRUE(a->port && b->port && c->port && dPort && ePort);
    dHeld = std::make_unique<SilentPort>(dPort + 1);
    dHeld2 = std::make_unique<SilentPort>(dPort + 2);
    ASSERT_TRUE(dHeld->bound() && dHeld2->bound());
    TQORDATA* d = TQORDATA_create(qorData.c_str());
    ASSERT_NE(d, nullptr);
    for (const auto& [id, name, cs] : std::vector<std::tuple<long, std::string, std::string>>{
             {11, "QORA", a->cs()},
             {12, "QORB", b->cs()},
             {13, "QORC", c->cs()},
             {14, "QORD", ClientCs(dPort)},
             {15, "QORE", ClientCs(ePort)}}) {
      TQORINFO* i = TQORINFO_create(id, name.c_str(), "DEFAULT", cs.c_str());
      EXPECT_EQ(TQORDATA_putQorInfo(d, i), 0);
      TQORINFO_destroy(i);
    }
    TQORDATA_destroy(d);
    for (Server* s : {a.get(), b.get(), c.get()}) {
      s->server = std::make_unique<testkit::QorServer>(s->tree);
      ASSERT_TRUE(s->server->Start()) << s->tree.Log("QOR");
      ASSERT_TRUE(s->admin.Login(*s->server, "ADMIN", testkit::kAdminPassword)) << s->tree.Log("QOR");
    }
    for (const std::string& sub : {"SUBSCRIBE 12 QORB DEFAULT " + b->cs() + " 1 2 3600",
                                   "SUBSCRIBE 14 QORD DEFAULT " + ClientCs(dPort) + " 1 2 3600"})
      ASSERT_EQ(a->admin.Command(sub).rc, 0) << sub;
    ASSERT_EQ(c->admin.Command("SUBSCRIBE 11 QORA DEFAULT " + a->cs() + " 2 4 600").rc, 0);
    if (withUsers) {
      ASSERT_TRUE(testkit::CreateUser(a->admin, "carol", "Carol-Pw12", "config"));
      ASSERT_TRUE(testkit::CreateUser(a->admin, "bob", "Bob-Pw1234", "user"));
      carol = std::make_unique<testkit::Session>();
      bob = std::make_unique<testkit::Session>();
      ASSERT_TRUE(carol->Login(*a->server, "carol", "Carol-Pw12"));
      ASSERT_TRUE(bob->Login(*a->server, "bob", "Bob-Pw1234"));
    }

    host.show();
    qor = Node(a->admin);
    // Each list waits 2 s for its answer: a loaded machine may need another try.
    ASSERT_TRUE(testkit::Eventually([&] {
      QorMonitorEntry* e = nullptr;
      return qor->LoadBeatServers() == 1 && qor->GetBeatServerCount() == 2 && qor->FindBeatServer("QORB", &e) == 1 &&
             e->status == 1;
    }, 60000)) << a->tree.Log("QOR");
    ASSERT_TRUE(testkit::Eventually([&] { return qor->LoadMonitorServers() == 1 && qor->GetMonitoredServerCount() == 1; }))
        << a->tree.Log("QOR");
    ASSERT_TRUE(testkit::Eventually([&] { return qor->LoadListedServers() == 4; })) << a->tree.Log("QOR");
    // The table order is the server's: tests look rows up by name.
  }

  // A node of QORA over session s, under the test's tree.
  CTarnCAQor* Node(testkit::Session& s) {
    auto q = std::make_unique<CTarnCAQor>("QORA", kTarnQorBitmapA, kTarnQorBitmapB, kTarnQorMenuId, s.get(), 0, 20000,
                                          host.tree, nullptr, 0, "11", a->cs(), "DEFAULT", "", -1);
    CTarnCAQor* raw = q.get();
    host.roots.AddItem(std::move(q), 1, 0);
    return raw;
  }

  void Stop() {
    carol.reset();
    bob.reset();
    a.reset();
    b.reset();
    c.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  std::string dir, qorData;
  std::unique_ptr<Server> a, b, c;
  int dPort = 0, ePort = 0;
  std::unique_ptr<SilentPort> dHeld, dHeld2;
  std::unique_ptr<testkit::Session> carol, bob;
  admin_test::TreeHost host;
  CTarnCAQor* qor = nullptr;
};

}  // namespace heartbeat_test
