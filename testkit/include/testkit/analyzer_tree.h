#pragma once
// An installation tree for the analyzer: the real server, the test agent as the collection
// agent NUV (defined as the default configuration defines NUV, so an expert module of the
// type NUV, with the rule definitions in cfg/nuv.cfg)
// serving scripted collections, the test agent as the ALERTER recording every event, and the
// real vzkanlz, started by the server once both are logged in.
//
//   testkit::AnalyzerTree t;                        // QOR "QORT"
//   t.Rule("R1", {{"COLLECTION", "C1"}, {"WHERE", "VALUE > 10"}, {"CONDITION", "TRUE 1 OF 1"}});
//   t.Apply("E1", "R1");                            // entity QORT.E1 (type NUV)
//   t.Script("C1", "columns NAME:STRING:16 VALUE:LONG\npace 200\nround\nA 20\n");
//   ASSERT_TRUE(t.Start()) << t.tree.Log("QOR");
//   ASSERT_TRUE(t.WaitRounds("C1", 1));
//   ASSERT_TRUE(t.Settle());                        // the analyzer took what was sent
//   auto events = t.Events("QORT.E1");              // notify type, object, id, keys, text, cmd id
//
// A rule's PERFORM is "every 1 sec" unless given; every rule has ENTTYPE NUV and an EVENTID
// (its name unless given). The analyzer's clock follows the offset file of tsl/clock.h
// (MoveClock). Records of the test agents are in dir(): NUV.attach, NUV.rounds, ALERTER.events
// (testkit/agent_collection.h and the test agent's header).
#include <stdlib.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/install_tree.h"

namespace testkit {

// One event as the ALERTER received it.
struct ReceivedEvent {
  long type = 0;
  std::string object, eventId, keys, text;
  TMSG_CMDID cmdId{};
  // "type|object|event id|keys|text", the form the tests compare.
  std::string Line() const {
    return std::to_string(type) + "|" + object + "|" + eventId + "|" + keys + "|" + text;
  }
};

class AnalyzerTree {
 public:
  AnalyzerTree() : AnalyzerTree(std::map<std::string, std::string>{}) {}
  explicit AnalyzerTree(const std::map<std::string, std::string>& analyzerSettings) {
    dir_ = tree.root() + "/agents";
    std::filesystem::create_directories(dir_);
    setenv("VZK_TEST_AGENT_DIR", dir_.c_str(), 1);
    clock_ = tree.root() + "/clock.txt";
    MoveClock(0);
    setenv("VZK_CLOCK_OFFSET_FILE", clock_.c_str(), 1);
    tree.DefineAgent("ANALYZER", RootProgram("vzkanlz"), 0);
    tree.DefineAgent("ALERTER", TestProgram("test_agent"), 1, "ALERTER");
    // NUV as the default configuration defines it (its SUBTYPE makes it the expert module of
    // the type NUV), with the test agent's program and the rules' database.
    shippedNuv_ = tree.DefineShippedAgent("NUV", TestProgram("test_agent"), NuvDb());
    tree.Long("Agents/ANALYZER", "SleepIntervalMS", 50);
    std::map<std::string, std::string> settings = {{"SYNCHINTERVAL", "30 sec"}, {"RETRYINTERVAL", "10 min"}};
    for (const auto& [k, v] : analyzerSettings) settings[k] = v;
    for (const auto& [k, v] : settings) tree.String("ANALYZER", k, v);
  }
  ~AnalyzerTree() {
    unsetenv("VZK_TEST_AGENT_DIR");
    unsetenv("VZK_CLOCK_OFFSET_FILE");
  }
  AnalyzerTree(const AnalyzerTree&) = delete;
  AnalyzerTree& operator=(const AnalyzerTree&) = delete;

  InstallTree tree;
  QorServer server{tree};
  Session admin;

  const std::string& dir() const { return dir_; }
  std::string NuvDb() const { return tree.root() + "/cfg/nuv.cfg"; }

  // The real vzknuv as the collection agent NUV, with the generated database (vzknuv.cfg) as
  // its own and the rules' database, and the host entity QORT.LINUX the agent would register
  // at its start, here beforehand, so that rules can be applied to it.
  void UseRealNuv() const {
    tree.DefineAgent("NUV", RootProgram("vzknuv"), 1, "OS");
    std::filesystem::copy_file(RootProgram("../cfg/vzknuv.cfg"), NuvDb(),
                               std::filesystem::copy_options::overwrite_existing);
    tree.String("AGENTS/NUV", "CFGFILE", NuvDb());
    tree.Long("AGENTS/NUV", "DefaultLoginTimeout", 30);
    tree.String("ENTITIES/QORT.LINUX", "ConnectString", "local");
  }

  // A rule definition of the type NUV; keys not given take their defaults.
  void Rule(const std::string& name, std::map<std::string, std::string> keys) const {
    keys.emplace("ENTTYPE", "NUV");
    keys.emplace("EVENTID", name);
    keys.emplace("PERFORM", "every 1 sec");
    for (const auto& [k, v] : keys) tree.String("ANALYZER/RULES/" + name, k, v, NuvDb());
  }
  // The entity QORT.<entity> of the type NUV, with the rule applied to it.
  void Apply(const std::string& entity, const std::string& rule, int32_t active = 1) const {
    tree.Long("ENTITIES/QORT." + entity, "TYPE", 6);
    tree.Long("ENTITIES/QORT." + entity + "/RULES/" + rule, "ACTIVE", active);
  }
  void Script(const std::string& collection, const std::string& text) const {
    std::ofstream(dir_ + "/" + collection + ".script") << text;
  }

  // The server, its two test agents logged in, then (unless told not to) the analyzer with
  // its table written.
  bool Start(bool startAnalyzer = true, long timeoutMs = 60000) {
    if (!shippedNuv_) {
      std::fprintf(stderr, "testkit: the default configuration defines no AGENTS/NUV\n");
      return false;
    }
    if (!server.Start(timeoutMs)) return false;
    if (server.AgentPid("NUV", timeoutMs) == 0 || server.AgentPid("ALERTER", timeoutMs) == 0) return false;
    if (!admin.Login(server, "ADMIN", kAdminPassword)) return false;
    // Both answer a resolve only once they are logged in.
    if (!Eventually([&] { return Resolved("QORT.NUV") && Resolved("QORT.ALERTER"); }, timeoutMs)) return false;
    if (!startAnalyzer) return true;
    const Reply r = admin.Command("start agent ANALYZER");
    if (r.type != TMSG_TYPE_STATUS || r.rc != 0) return false;
    return tree.WaitForLog("ANALYZER", "End of collection table", timeoutMs);
  }

  // A new offset file renamed over the old one: the agent never reads half a file.
  void MoveClock(long seconds) const {
    const std::string next = clock_ + ".new";
    std::ofstream(next) << seconds << "\n";
    std::filesystem::rename(next, clock_);
  }

  std::vector<std::string> Lines(const std::string& file) const {
    std::vector<std::string> out;
    std::ifstream in(dir_ + "/" + file);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  size_t Count(const std::string& file, const std::string& line) const {
    size_t n = 0;
    for (const std::string& l : Lines(file)) n += l == line;
    return n;
  }
  // Waits until the collection's round n was served.
  bool WaitRounds(const std::string& collection, int n, long timeoutMs = 60000) const {
    const std::string prefix = collection + " " + std::to_string(n) + " ";
    return Eventually([&] {
      for (const std::string& l : Lines("NUV.rounds"))
        if (l.rfind(prefix, 0) == 0) return true;
      return false;
    }, timeoutMs);
  }
  // Two pings answered by the analyzer: what reached it before them has been taken (and
  // every event it raised answered, so recorded).
  bool Settle(long timeoutMs = 30000) {
    const TMSG_TRIPLE analyzer = admin.Resolve("QORT.ANALYZER", timeoutMs);
    for (int i = 0; i < 2; ++i) {
      if (admin.Wait(admin.Send(TMSG_TYPE_PING, analyzer), timeoutMs).type != TMSG_TYPE_PING_RTN) return false;
    }
    return true;
  }

  // The events of objects equal to `object` or below it ("QORT.E1" takes "QORT.E1.A^B").
  std::vector<ReceivedEvent> Events(const std::string& object = {}) const {
    std::vector<ReceivedEvent> out;
    for (const std::string& line : Lines("ALERTER.events")) {
      std::vector<std::string> f;
      std::stringstream ss(line);
      for (std::string part; std::getline(ss, part, '|');) f.push_back(part);
      if (f.size() < 6) continue;
      ReceivedEvent e;
      e.type = std::atol(f[0].c_str());
      e.object = f[1];
      e.eventId = f[2];
      e.keys = f[3];
      e.text = f[4];
      e.cmdId.session = std::atoi(f[5].c_str());
      e.cmdId.sequence = std::atoi(f[5].c_str() + f[5].find(',') + 1);
      if (!object.empty() && e.object != object && e.object.rfind(object + ".", 0) != 0) continue;
      out.push_back(e);
    }
    return out;
  }
  std::vector<std::string> EventLines(const std::string& object) const {
    std::vector<std::string> out;
    for (const ReceivedEvent& e : Events(object)) out.push_back(e.Line());
    return out;
  }

  // Whether an object path resolves (an agent that is logged in).
  bool Resolved(const std::string& path) {
    const TMSG_TRIPLE t = admin.Resolve(path, 2000);
    return t.w[0] != 0;
  }

 private:
  std::string dir_;
  std::string clock_;
  bool shippedNuv_ = false;
};

}  // namespace testkit
