// An entity's actions through the real server and the real NUV agent: the action files the
// agent writes and lists back, a run that writes a marker and exits 3 with its status shown
// once, and who may create and run actions (an administrator, a config user, a plain user).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "agent_sessions_fixture.h"
#include "testkit/install_tree.h"
#include "testkit/ui_recorder.h"
#include "tmsg/message.h"
#include "tmsg/queue.h"
#include "vzkmon/tarn_ent.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWaitMs = 20000;

class EntityNuv : public nuvtest::NuvAgentSessions {
 protected:
  // The node of entity V3 as the console holds it, on session s.
  std::unique_ptr<CTarnCEnt> Node(testkit::Session& s) {
    auto e = std::make_unique<CTarnCEnt>("V3", 964, 964, kTarnEntityMenuId, s.get(), 0, kWaitMs,
                                         static_cast<vzk::tctree::TcTree*>(nullptr), nullptr, "QORT", "NUV", "PRIMARY",
                                         "QORT", "NUV", "3", "host", "", 0, "0", "", "", 0, "", 0, 0, 0);
    TSESS_RegisterCallback(s.get(), &EntityNuv::OnStatus, this);
    return e;
  }
  static void OnStatus(void* self, long, const void* data, long length) {
    if (data == nullptr || length < TMSG_STATUS_BYTES) return;
    const char* t = static_cast<const char*>(data) + 12;
    static_cast<EntityNuv*>(self)->statuses.emplace_back(t, strnlen(t, 128));
  }
  std::string Script() const {
    const std::string script = tree_.root() + "/mark.sh";
    std::ofstream(script) << "#!/bin/sh\ntouch " << Marker() << "\nexit 3\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
  std::string Marker() const { return tree_.root() + "/marker"; }
  // The entries under key of the server's database as cfgtool unloads them.
  std::string Unloaded(const std::string& key) const {
    const std::string out = tree_.root() + "/unload.txt";
    fs::remove(out);
    auto p = tree_.Start({testkit::RootProgram("cfgtool"), tree_.cfgPath(), "-unload=" + out + ",overwrite,hex," + key},
                         {}, "cfgtool.out", tree_.root());
    EXPECT_EQ(testkit::InstallTree::Finish(p), 0) << tree_.Output("cfgtool.out");
    return testkit::ReadFile(out);
  }

  std::vector<std::string> statuses;
  testkit::UiRecorder ui_;
};

TEST_F(EntityNuv, ActionsAreWrittenListedRunAndDeletedByTheAgent) {
  std::unique_ptr<CTarnCEnt> e = Node(admin_);
  const CTarnEntityAction mark{"mark", "copy; \"all\" of it\nnightly", "2", "", "OS", Script()};
  ASSERT_EQ(e->CreateAction(&mark, 0), 1) << tree_.Log("NUV");
  ASSERT_TRUE(fs::exists(ActionFile("mark")));
  ASSERT_EQ(e->ListActions(1), 1) << tree_.Log("NUV");
  const CTarnEntityAction* listed = e->GetAction(0);
  EXPECT_EQ(listed->name, "mark");
  EXPECT_EQ(listed->description, mark.description);
  EXPECT_EQ(listed->startVersion, "2");
  EXPECT_EQ(listed->type, "OS");
  EXPECT_EQ(listed->definition, mark.definition);

  statuses.clear();
  EXPECT_EQ(e->ExecuteAction(0), 1);
  EXPECT_TRUE(fs::exists(Marker()));
  EXPECT_EQ(statuses, (std::vector<std::string>{"Execute Action 'mark' on 'QORT.V3' returned 3."}));

  // Replace: the file holds the new description.
  CTarnEntityAction changed = *listed;
  changed.description = "only this";
  EXPECT_EQ(e->CreateAction(&changed, 1), 1);
  ASSERT_EQ(e->ListActions(1), 1);
  EXPECT_EQ(e->GetAction(0)->description, "only this");

  EXPECT_EQ(e->DeleteAction(e->GetAction(0)), 1);
  EXPECT_FALSE(fs::exists(ActionFile("mark")));
  EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(EntityNuv, OnlyTheAdministratorRunsAndAPlainUserChangesNothing) {
  const CTarnEntityAction mark{"mark", "", "", "", "OS", Script()};
  std::unique_ptr<CTarnCEnt> bob = Node(bob_);
  EXPECT_EQ(bob->CreateAction(&mark, 0), 0);
  EXPECT_FALSE(fs::exists(ActionFile("mark")));

  std::unique_ptr<CTarnCEnt> carol = Node(carol_);
  ASSERT_EQ(carol->CreateAction(&mark, 0), 1) << tree_.Log("NUV");
  ASSERT_EQ(carol->ListActions(1), 1);
  EXPECT_EQ(carol->ExecuteAction(0), 0);
  ASSERT_EQ(bob->ListActions(1), 1);
  EXPECT_EQ(bob->ExecuteAction(0), 0);
  EXPECT_EQ(bob->DeleteAction(bob->GetAction(0)), 0);
  EXPECT_TRUE(fs::exists(ActionFile("mark")));
  EXPECT_FALSE(fs::exists(Marker()));
}

TEST_F(EntityNuv, AnAlterIsWrittenToTheServersDatabaseAndAPlainUsersIsRefused) {
  std::unique_ptr<CTarnCEnt> e = Node(admin_);
  e->SetVersion("7");
  e->SetConnectString("otherhost");
  ASSERT_EQ(e->AlterOnServer(), 1) << (ui_.boxes.empty() ? "" : ui_.boxes[0].text) << tree_.Log("NUV");
  std::string record = Unloaded("ENTITIES/QORT.V3");
  EXPECT_NE(record.find("otherhost"), std::string::npos) << record;

  std::unique_ptr<CTarnCEnt> bob = Node(bob_);
  bob->SetConnectString("bobhost");
  EXPECT_EQ(bob->AlterOnServer(), 0);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text.rfind("Error altering Entity on server\n", 0), 0u) << ui_.boxes[0].text;
  EXPECT_GT(ui_.boxes[0].text.size(), std::string("Error altering Entity on server\n").size());
  record = Unloaded("ENTITIES/QORT.V3");
  EXPECT_EQ(record.find("bobhost"), std::string::npos) << record;
  EXPECT_NE(record.find("otherhost"), std::string::npos) << record;
}

// The status texts of the messages a pump would take from the session's queue, until one
// holds want or the wait ends.
std::string QueuedUntil(HTSESS s, const std::string& want) {
  std::string seen;
  for (int i = 0; i < 20 && seen.find(want) == std::string::npos; ++i) {
    TIPC_MSG* m = TSESS_GetMessage(s, TMSGQ_OLDEST, nullptr, 1, 1, 1000);
    if (m == nullptr || TIPC_IsBadPointer(m)) continue;
    TSESS_ConvertMessage(m, nullptr, 0);
    const unsigned char* d = TSESS_GetMessageData(m);
    TMSG_HEADER h{};
    TMSG_ReadHeader(TSESS_GetMessageHeader(m), &h);
    if (d != nullptr) seen.append(reinterpret_cast<const char*>(d), static_cast<size_t>(h.dataLength)).push_back('|');
    TSESS_FreeMessage(m);
  }
  return seen;
}

TEST_F(EntityNuv, InstallAnswersAtOnceAndItsStatusReachesThePump) {
  std::unique_ptr<CTarnCEnt> e = Node(admin_);
  EXPECT_EQ(e->InstallObjects(), 1);
  const std::string seen = QueuedUntil(admin_.get(), "Objects successfully installed");
  EXPECT_NE(seen.find("Objects successfully installed"), std::string::npos) << seen << tree_.Log("NUV");

  std::unique_ptr<CTarnCEnt> none = Node(admin_);
  none->SetName("NONE", 1);
  EXPECT_EQ(none->UninstallObjects(), 0);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text.rfind("Error uninstalling objects\n", 0), 0u) << ui_.boxes[0].text;

  // A plain user's install is sent, and refused by the agent.
  std::unique_ptr<CTarnCEnt> bob = Node(bob_);
  EXPECT_EQ(bob->InstallObjects(), 1);
  const std::string refused = QueuedUntil(bob_.get(), "apabilit");
  EXPECT_NE(refused.find("apabilit"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("successfully"), std::string::npos) << refused;
}

}  // namespace
