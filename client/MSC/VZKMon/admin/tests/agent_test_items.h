#pragma once
// A QOR node of the tests, until the console's own comes: an item named after a QOR whose
// children are the agents that QOR lists, each a node of its type's class. The agents reach
// it only through the tree-item base (its name, IsQor, its child list).
#include <memory>
#include <string>

#include "vzkmon/admin_exchange.h"
#include "vzkmon/tree_item_list.h"
#include "vzkmon/typed_agent_nodes.h"

namespace admin_test {

class TestQor : public CTarnCTreeItem {
 public:
  TestQor(const std::string& name, HTSESS session, int32_t timeoutMs, vzk::tctree::TcTree* window)
      : CTarnCTreeItem(name, 808, 809, 0, session, 0, timeoutMs, window, nullptr, 0, -1) {}
  int IsQor() override { return isQor; }
  int OnCommand(uint32_t) override { return 0; }
  int LoadChildren(const std::string&, vzk::tctree::TcNode*) override {
    ++loads;
    CTarnListRequest q;
    q.session = GetSession();
    q.timeoutMs = GetTimeout();
    q.target = GetName();
    q.command = "list agents";
    CTarnListRun run = TarnRunListQuiet(q);
    if (run.end != CTarnListEnd::kListed) return 0;
    auto list = std::make_unique<CTarnCTreeItemList>(this);
    CTarnCTreeItemList* raw = list.get();
    SetChildList(std::move(list));
    TarnReadRows(run.result,
                 {{"AgentName", kTarnColumnText},
                  {"Type", kTarnColumnText},
                  {"PGMFile", kTarnColumnText},
                  {"CFGFile", kTarnColumnText},
                  {"Connect", kTarnColumnText},
                  {"AutoStart", kTarnColumnLong},
                  {"Status", kTarnColumnText},
                  {"TerminateIntervalSEC", kTarnColumnLong}},
                 [&](const CTarnRowView& row) {
                   CTarnAgentFields f;
                   f.name = row.Text(0);
                   f.session = GetSession();
                   f.timeout = GetTimeout();
                   f.parent = this;
                   f.qorName = GetName();
                   f.type = row.Text(1);
                   f.pgmFile = row.Text(2);
                   f.cfgFile = row.Text(3);
                   f.connect = row.Text(4);
                   f.autoStart = row.Long(5);
                   f.status = row.Text(6);
                   f.terminateInterval = row.Long(7);
                   if (auto node = TarnMakeAgentNode(f, nullptr, GetTreeWindow())) raw->AddItem(std::move(node), 0, 0);
                   return true;
                 });
    return 1;
  }
  int loads = 0;
  int isQor = 1;
};

}  // namespace admin_test
