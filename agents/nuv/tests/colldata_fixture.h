/*
 * Builds an agent database from the text a derived test supplies, registers it in a system
 * database and brings up collector data for the agent, all inside one temporary folder. SetUp
 * writes the log path, the agent's CFGFILE and the host entity before the agent configuration, the
 * log and TNUV_Init are opened on that system database. Attach then adds a user, an object and an
 * attachment to the shared collector data, and its index is what At and Obj take. TearDown
 * releases these in the reverse order.
 */
#pragma once
// COLLDATA over the real NUV driver with an agent database loaded from text: the host
// entity QORT.HOST, and ATTACH as the command handler makes it (user, object, activated
// attachment).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "nuv/attachments.h"
#include "nuv/collector.h"
#include "testkit/host_tools.h"
#include "tsl/cfgtext.h"
#include "tsl/entity.h"
#include "tsl/result.h"
#include "tsl/status.h"
#include "tsl/sysinfo.h"

namespace nuvtest {

class CollDataFixture : public ::testing::Test {
 protected:
  // The agent database's text lines ("path,name,TYPE,value").
  virtual std::string Defs() const = 0;

  void SetUp() override {
    TSL_ResetStatus(1);
    const std::string agentFile = dir_.path() + "/agent.cfg", textFile = dir_.path() + "/agent.txt";
    std::ofstream(textFile) << Defs();
    HCFG a = TSL_CfgOpen(agentFile.c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(a));
    ASSERT_EQ(TSL_CfgLoadNoPrintfs(a, textFile.c_str()), 0);
    // The loading handle is closed here because the database is opened again below, through its
    // CFGFILE entry.
    TSL_CfgClose(a);
    sys_ = TSL_CfgOpen((dir_.path() + "/vzkscom.cfg").c_str(), TSL_CFG_READWRITE);
    ASSERT_FALSE(TSL_CfgBadHandle(sys_));
    Str("QOR_INFO", "QorName", "QORT");
    Str("AGENTS/NUV", "CFGFILE", agentFile);
    Str("LOGFILE/DEFAULT", "PATH", dir_.path());
    TSL_ENTITY e{};
    std::snprintf(e.name, sizeof e.name, "QORT.HOST");
    e.type = TSL_ENT_NUV;
    std::snprintf(e.connectString, sizeof e.connectString, "host");
    TSL_GetSystemOSVer(e.version, sizeof e.version);
    ASSERT_EQ(TSL_WriteEntityInfo(sys_, &e), 0);
    HCFG h = nullptr;
    long timeout = 0;
    ASSERT_EQ(TNUV_OpenAgentConfig(sys_, "NUV", &h, &timeout), 0);
    log_ = TSL_LogOpen(sys_, "NUV");
    ASSERT_NE(log_, nullptr);
    data_ = TNUV_Init(sys_, log_, "NUV");
    ASSERT_NE(data_, nullptr) << Texts();
    TSL_ResetStatus(0);
  }
  void TearDown() override {
    // gtest runs TearDown even when an ASSERT ended SetUp early, so data_ may still be null here.
    if (data_ != nullptr) TNUV_Detach(data_, nullptr, nullptr, 1);
    TNUV_FreeCollData(data_);
    TSL_LogClose(log_);
    TNUV_CloseAgentConfig();
    TSL_CfgClose(sys_);
    TSL_ResetStatus(1);
  }
  // The length counts the terminating zero: "QORT" is written as 5 bytes.
  void Str(const char* parent, const char* name, const std::string& value) {
    ASSERT_GE(TSL_CfgWrite(sys_, parent, name, T_STRING, static_cast<long>(value.size() + 1), value.c_str()), 0);
  }
  static std::string Texts() {
    std::string t;
    for (const TSL_STATUS& s : tsl::StatusEntries()) t += std::to_string(s.location) + " " + s.text + "\n";
    return t;
  }
  // ATTACH: the user, the object and an activated attachment. The attachment's index.
  long Attach(const int32_t sender[3], const char* name, const char* options = "") {
    const long u = TNUV_AttachUser(data_, sender, options);
    EXPECT_GE(u, 0);
    const long o = TNUV_AttachCollection(data_, name, u, sender, options, nullptr, nullptr);
    EXPECT_GE(o, 0) << Texts();
    // EXPECT_GE does not stop the method, so the failed index must not reach TNUV_AddAttachment.
    if (o < 0) return -1;
    const TMSG_CMDID id{sender[1], 77};
    const long a = TNUV_AddAttachment(data_, o, u, sender, &id, options, 1);
    EXPECT_GE(a, 0) << Texts();
    return a;
  }
  // An index of -1 from a failed Attach turns into a huge size_t, so at() throws instead of
  // reading outside the container.
  TNUV_ATTACHMENT& At(long a) { return data_->attachments.at(static_cast<size_t>(a)); }
  TNUV_OBJECT& Obj(long a) { return data_->objects.at(static_cast<size_t>(At(a).objectIndex)); }
  long ObjectsInUse() const {
    long n = 0;
    // An entry with objectId 0 is a free slot, so this can be less than objects.size().
    for (const auto& o : data_->objects) n += o.objectId != 0;
    return n;
  }

  testkit::TempDir dir_;
  HCFG sys_ = nullptr;
  TSL_LOG* log_ = nullptr;
  COLLDATA* data_ = nullptr;
  const int32_t alice_[3] = {11, 21, 0};
  const int32_t bob_[3] = {11, 22, 0};
};

}  // namespace nuvtest
