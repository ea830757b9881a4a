#pragma once
// The alerter's database in a folder of its own for the tests that make an alerter state in
// their process: QorName QORT, the log written into log/, the current folder the tree's bin/
// while a test runs, and the state made from it with Init().
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "alerter/alerter.h"
#include "tsl/cfg.h"
#include "tsl/clock.h"
#include "tsl/log.h"
#include "tsl/status.h"

namespace alerter_state {

class AlerterDatabase : public ::testing::Test {
 protected:
  // The tree (a folder from the template, with bin, cfg, log and the extra folders) and its
  // database; level 0 leaves the log's level at its default.
  void MakeTree(const char* folderTemplate, std::initializer_list<const char*> extra = {}, int32_t level = 9) {
    std::string templ = folderTemplate;
    root_ = mkdtemp(templ.data());
    for (const char* d : {"bin", "cfg", "log"}) std::filesystem::create_directories(root_ + "/" + d);
    for (const char* d : extra) std::filesystem::create_directories(root_ + "/" + d);
    cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(root_ + "/bin");
    cfg_ = TSL_CfgOpen(CfgPath().c_str(), TSL_CFG_READWRITE);
    String("QOR_INFO", "QorName", "QORT");
    Long("LOGFILE/DEFAULT", "LOGGING", 1);
    if (level != 0) Long("LOGFILE/DEFAULT", "LEVEL", level);
    String("LOGFILE/DEFAULT", "PATH", root_ + "/log");
    TSL_ResetStatus(0);
    TSL_ClockSetOffset(0);
  }
  void RemoveTree() {
    TALERTER_Free(alert_);
    alert_ = nullptr;
    if (log_ != nullptr) TSL_LogClose(log_);
    log_ = nullptr;
    TSL_CfgClose(cfg_);
    cfg_ = nullptr;
    TSL_ResetStatus(0);
    TSL_ClockSetOffset(0);
    std::filesystem::current_path(cwd_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::string CfgPath() const { return root_ + "/cfg/vzkscom.cfg"; }
  void String(const std::string& parent, const std::string& name, const std::string& v) {
    TSL_CfgWrite(cfg_, parent.c_str(), name.c_str(), T_STRING, static_cast<long>(v.size() + 1), v.c_str());
  }
  void Long(const std::string& parent, const std::string& name, int32_t v) {
    TSL_CfgWrite(cfg_, parent.c_str(), name.c_str(), T_LONG, 4, &v);
  }
  // A fresh state from the database (the one before it freed), its log opened once.
  ALERTSTRUCT* Init() {
    TALERTER_Free(alert_);
    if (log_ == nullptr) log_ = TSL_LogOpen(cfg_, "ALERTER");
    alert_ = TALERTER_Init("ALERTER", cfg_, CfgPath().c_str(), log_, nullptr);
    return alert_;
  }

  std::string root_;
  std::filesystem::path cwd_;
  HCFG cfg_ = nullptr;
  TSL_LOG* log_ = nullptr;
  ALERTSTRUCT* alert_ = nullptr;
};

}  // namespace alerter_state
