#pragma once
// The real analyzer under the real server for the console's rule items: two expert modules
// of the type NUV (the real NUV agent's database, which it serves collections from, and a
// second module of an agent that is never started), a few rule definitions, and the three
// kinds of user: the administrator, a config user and a plain user. The rule items live in
// a tree host with a tree wrapper of the rules' kind, as on the rules page.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "test_tree_items.h"
#include "testkit/analyzer_tree.h"
#include "testkit/ui_recorder.h"
#include "vzkmon/analyzer_rule.h"
#include "vzkmon/collection_list.h"
#include "vzkmon/items_to_free.h"
#include "vzkmon/tc_tree.h"

namespace rule_test {

inline constexpr int32_t kWaitMs = 20000;

// One stored definition: the values under ANALYZER/RULES/<rule> as cfgtool unloads them.
using Definition = std::map<std::string, std::string>;

class RuleAnalyzer : public ::testing::Test {
 protected:
  void SetUp() override {
    t_.UseRealNuv();
    second_ = t_.tree.root() + "/cfg/nuv2.cfg";
    t_.tree.Long("ANALYZER", "Placeholder", 0, second_);  // the module's database exists
    t_.tree.DefineAgent("NUV2", testkit::TestProgram("test_agent"), 0, "OS");
    t_.tree.String("AGENTS/NUV2", "SubType", "NUV");
    t_.tree.String("AGENTS/NUV2", "CFGFILE", second_);
    t_.tree.Install(testkit::RootProgram("cfgtool"));
    t_.Rule("R1", {{"COLLECTION", "GLOBALSTATS"},
                   {"WHERE", "CPUBUSY > 90"},
                   {"CONDITION", "SET TRUE 2 OF 3 RESET FALSE FOR 30 SEC"},
                   {"MESSAGE", "busy"},
                   {"DESCRIPTION", "CPU busy"},
                   {"DECLARE", "LIMIT = 90 ; COUNT = {x y} ; "}});
    t_.tree.Long("ANALYZER/RULES/R1", "EDITABLE", 1, t_.NuvDb());
    t_.Rule("FIXED", {{"COLLECTION", "GLOBALSTATS"},
                      {"WHERE", "CPUBUSY > 99"},
                      {"CONDITION", "TRUE 1 OF 1"},
                      {"MESSAGE", "shipped"},
                      {"DESCRIPTION", "shipped rule"}});
    t_.Rule("BADPERF", {{"PERFORM", "every 5"}, {"CONDITION", "TRUE 1 OF 1"}, {"WHERE", "X > 1"}});
    t_.Rule("BADCOND", {{"CONDITION", "SET TRUE 3 PER 5"}, {"WHERE", "X > 1"}});
    t_.Rule("ONEPARM", {{"COLLECTION", "GLOBALSTATS"},
                        {"WHERE", "CPUBUSY > 80"},
                        {"CONDITION", "TRUE 1 OF 1"},
                        {"MESSAGE", "one"},
                        {"DECLARE", "P = 1 ; "}});
    for (const char* r : {"BADPERF", "BADCOND", "ONEPARM"}) t_.tree.Long(std::string("ANALYZER/RULES/") + r, "EDITABLE", 1, t_.NuvDb());
    ASSERT_TRUE(t_.Start()) << t_.tree.Log("QOR") << t_.tree.Log("ANALYZER");
    ASSERT_TRUE(testkit::CreateUser(t_.admin, "cfg1", "pw1", "config"));
    ASSERT_TRUE(testkit::CreateUser(t_.admin, "usr1", "pw2", "user"));
    ASSERT_TRUE(cfg1_.Login(t_.server, "cfg1", "pw1"));
    ASSERT_TRUE(usr1_.Login(t_.server, "usr1", "pw2"));
    ASSERT_EQ(wrapper_.Init(host_.tree, 8), 1);
    TarnRegisterRuleMenus();
  }

  // A rule item as the rules page makes it, refreshed from the analyzer through session.
  CTarnAnalyzerRule* Add(const std::string& name, HTSESS session, bool refresh = true) {
    auto item = std::make_unique<CTarnAnalyzerRule>(name, 963, 963, kTarnRuleMenu, session, 1000, kWaitMs, &wrapper_,
                                                    nullptr, 0, "qort", "analyzer", "", "N", 0, 0,
                                                    wrapper_.GetBitmapIndex(8, 5));
    CTarnAnalyzerRule* raw = item.get();
    if (refresh) {
      EXPECT_EQ(raw->ListFromServer(), 1) << name;
    }
    host_.roots.AddItem(std::move(item), 0, 0);
    return raw;
  }
  void Show() {
    host_.roots.RemoveFromTree(host_.tree, nullptr, 0);
    host_.roots.InsertIntoTree(host_.tree, nullptr, 0);
  }
  CTarnAnalyzerRule* Find(const std::string& name) const {
    return static_cast<CTarnAnalyzerRule*>(host_.roots.FindByName(name));
  }

  // The definitions of both modules, read back with cfgtool, by rule name.
  std::map<std::string, Definition> Module(const std::string& db) const {
    const std::string out = t_.tree.root() + "/unload.txt";
    std::filesystem::remove(out);
    auto p = t_.tree.Start({t_.tree.bin() + "/cfgtool", db, "-unload=" + out}, {}, "cfgtool.out");
    EXPECT_EQ(testkit::InstallTree::Finish(p), 0) << t_.tree.Output("cfgtool.out");
    std::map<std::string, Definition> rules;
    std::ifstream in(out);
    const std::string head = "ANALYZER/RULES/";
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(head, 0) != 0) continue;
      std::istringstream s(line.substr(head.size()));
      std::string rule, name, type, value;
      std::getline(s, rule, ',');
      std::getline(s, name, ',');
      std::getline(s, type, ',');
      std::getline(s, value);
      if (rule.find('/') == std::string::npos) rules[rule][name] = value;
    }
    // A text that a load line cannot hold (one that begins with a blank) is left out of the
    // unload and named in cfgtool's output: it is read with the library instead.
    std::istringstream said(t_.tree.Output("cfgtool.out"));
    const std::string mark = "Error: entry " + head;
    for (std::string line; std::getline(said, line);) {
      const size_t at = line.find(mark);
      const size_t end = line.find(" not unloaded");
      if (at == std::string::npos || end == std::string::npos) continue;
      const std::string path = line.substr(at + mark.size(), end - at - mark.size());
      const size_t slash = path.rfind('/');
      if (slash == std::string::npos || path.find('/') != slash) continue;
      HCFG h = TSL_CfgOpen(db.c_str(), 0);
      std::vector<char> v(TSL_CFG_MAXVALUE + 1, 0);
      long type = 0;
      if (TSL_CfgRead(h, (head + path.substr(0, slash)).c_str(), path.substr(slash + 1).c_str(), T_STRING,
                      TSL_CFG_MAXVALUE, nullptr, v.data(), &type) >= 0)
        rules[path.substr(0, slash)][path.substr(slash + 1)] = v.data();
      TSL_CfgClose(h);
    }
    return rules;
  }
  // The definition of rule in whichever module holds it; empty when none does, a failure
  // when both do.
  Definition Stored(const std::string& rule) const {
    const auto first = Module(t_.NuvDb());
    const auto second = Module(second_);
    const bool a = first.count(rule) != 0, b = second.count(rule) != 0;
    EXPECT_FALSE(a && b) << rule << " is in both modules";
    if (a) return first.at(rule);
    if (b) return second.at(rule);
    return {};
  }
  std::string Both() const {
    std::ostringstream o;
    for (const auto& db : {t_.NuvDb(), second_})
      for (const auto& [rule, values] : Module(db)) {
        o << rule << ":";
        for (const auto& [k, v] : values) o << " " << k << "=" << v;
        o << "\n";
      }
    return o.str();
  }
  // How many changes of that statement (its first three words as sent: "alter rule R1") the
  // analyzer made.
  size_t Changes(const std::string& statement) const {
    const std::string log = t_.tree.Log("ANALYZER");
    size_t n = 0;
    for (size_t p = log.find(statement + " by "); p != std::string::npos; p = log.find(statement + " by ", p + 1)) ++n;
    return n;
  }
  // The boxes shown since the last call.
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : ui_.boxes) out.push_back(b.text);
    ui_.boxes.clear();
    return out;
  }
  // Waits until the host freed what items handed it.
  bool Freed() {
    return QTest::qWaitFor([this] { return CTarnItemsToFree::PendingCount(&host_) == 0; }, kWaitMs);
  }

  testkit::AnalyzerTree t_;
  std::string second_;
  testkit::Session cfg1_, usr1_;
  testkit::UiRecorder ui_;
  admin_test::TreeHost host_;
  CTarnTCTree wrapper_;
};

}  // namespace rule_test
