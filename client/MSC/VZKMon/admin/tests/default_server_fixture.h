#pragma once
// Real QORs for the Change Default Server dialog: one server in an installation tree whose
// client listener and enumeration listener sit at ports of a free run, so that a search
// from the dialog reaches it and nothing else.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testkit/free_ports.h"
#include "testkit/install_tree.h"
#include "vzk/ui/dialog.h"
#include "vzkmon/ip_addr.h"

namespace admin_test {

// Base b of a run of 30 free ports: the server's clients connect at b + 10 and it answers
// enumeration at b + 11; a search at p asks p - 10 .. p + 9.
struct OneQor {
  void Start(int base) {
    tree = std::make_unique<testkit::InstallTree>("QORFIND", 31);
    tree->String("QOR_INFO", "DomainName", "SALES");
    tree->Listener("CONN01", "SOCKET,STREAM,SERVER,127.0.0.1," + std::to_string(base + 10));
    tree->Listener("ENUM01", "SOCKET,DGRAM,SERVER,127.0.0.1," + std::to_string(base + 11) + ",CONN01");
    server = std::make_unique<testkit::QorServer>(*tree);
    ASSERT_TRUE(server->Start()) << tree->Log("QOR");
    ASSERT_EQ(server->port(), base + 10);
  }
  std::unique_ptr<testkit::InstallTree> tree;
  std::unique_ptr<testkit::QorServer> server;
};

inline int FreeBase() { return testkit::FreePortRun(30); }

// Sets the four fields of the dialog's address control as typed.
inline void SetAddress(vzk::ui::Dialog& d, int id, const std::string& dotted) {
  auto* c = dynamic_cast<CIPAddrCtl*>(d.Item(id));
  ASSERT_NE(c, nullptr);
  std::array<uint8_t, 4> b{};
  ASSERT_TRUE(ParseIPAddrText(dotted, &b));
  for (int i = 0; i < 4; ++i) c->GetField(i + 1)->setText(QString::number(b[static_cast<size_t>(i)]));
}

}  // namespace admin_test
