#pragma once
// The five classes of agent node, one per agent type, and the table that maps a type word to
// its class, menu, bitmaps and shared bitmap set. They are agent nodes in all but their
// bitmaps and menus; the PRIMARY agent drops "Insert Entity" for the NUV and VUV agents,
// the alerter lists no children, and the analyzer's and the alerter's sheets carry their
// own help keys.
#include <cstdint>
#include <memory>
#include <string>

#include "vzkmon/tarn_agent.h"

// What one agent type is made of.
struct CTarnAgentTypeInfo {
  const char* type;
  int32_t menuId;
  uint16_t bitmapIdA, bitmapIdB;
  int kindEntry;  // the entry of the wrapper's kind 1 that holds its bitmap set
};
// The entry of an agent type word (compared without regard to case); null for any other
// word (HISTORY among them).
const CTarnAgentTypeInfo* TarnAgentTypeInfo(const std::string& type);

// The fields of a new node, as the nineteen arguments of the binding constructors give them.
struct CTarnAgentFields {
  std::string name;
  HTSESS session = nullptr;
  intptr_t sessionTag = 0;
  int32_t timeout = 5000;
  CTarnCTreeItem* parent = nullptr;
  intptr_t userData = 0;
  std::string qorName, type, pgmFile, cfgFile, connect;
  int32_t autoStart = 0;
  std::string status;
  int32_t terminateInterval = 0;
};
// A node of the class of fields.type, bound to the wrapper when given (its shared set of
// the type), else to the tree window (its own bitmaps); null for a type of none of them.
std::unique_ptr<CTarnCAgent> TarnMakeAgentNode(const CTarnAgentFields& fields, CTarnTCTree* tree,
                                               vzk::tctree::TcTree* treeWindow);

#define VZK_TARN_TYPED_AGENT_CTORS(cls)                                                                         \
  cls() = default;                                                                                              \
  cls(const std::string& name, uint16_t a, uint16_t b, int32_t menu, HTSESS s, intptr_t tag, int32_t timeout,   \
      vzk::tctree::TcTree* window, CTarnCTreeItem* parent, intptr_t user, const std::string& qor,               \
      const std::string& type, const std::string& pgm, const std::string& cfg, const std::string& connect,      \
      int32_t autoStart, const std::string& status, int32_t terminate, int32_t bitmapIndex)                     \
      : CTarnCAgent(name, a, b, menu, s, tag, timeout, window, parent, user, qor, type, pgm, cfg, connect,      \
                    autoStart, status, terminate, bitmapIndex) {}                                               \
  cls(const std::string& name, uint16_t a, uint16_t b, int32_t menu, HTSESS s, intptr_t tag, int32_t timeout,   \
      CTarnTCTree* tree, CTarnCTreeItem* parent, intptr_t user, const std::string& qor, const std::string& type, \
      const std::string& pgm, const std::string& cfg, const std::string& connect, int32_t autoStart,             \
      const std::string& status, int32_t terminate, int32_t bitmapIndex)                                        \
      : CTarnCAgent(name, a, b, menu, s, tag, timeout, tree, parent, user, qor, type, pgm, cfg, connect,        \
                    autoStart, status, terminate, bitmapIndex) {}

class CTarnCAgentPrimary : public CTarnCAgent {
  VZK_DECLARE_DYNCREATE(CTarnCAgentPrimary)

 public:
  VZK_TARN_TYPED_AGENT_CTORS(CTarnCAgentPrimary)
  // The menu gains "Entity Wizard" for the agents ORACLE, SYBASE and MSSQLSERVER.
  int ShowContextMenu(vzk::tctree::TcNode* node, const vzk::tctree::TcNotification* notification,
                      QWidget* ownerWindow, const std::string& key) override;
  // 40023 starts the Entity Wizard for such an agent (1 in every case); others go to the base.
  int OnCommand(uint32_t commandId) override;
  // Starts the wizard with this action: 1 when it runs, 0 when it could not start.
  int RunEntityWizard(const std::string& action);
};

class CTarnCAgentAlerter : public CTarnCAgent {
  VZK_DECLARE_DYNCREATE(CTarnCAgentAlerter)

 public:
  VZK_TARN_TYPED_AGENT_CTORS(CTarnCAgentAlerter)
  // An alerter node never lists children.
  int Expand(const std::string&, vzk::tctree::TcNode*) override { return 1; }
  int LoadChildren(const std::string&, vzk::tctree::TcNode*) override { return 1; }
  int OnCommand(uint32_t commandId) override;
  // Learns the alerter's version first while it is not known.
  int EditAgent() override;
};

class CTarnCAgentRepository : public CTarnCAgent {
  VZK_DECLARE_DYNCREATE(CTarnCAgentRepository)

 public:
  VZK_TARN_TYPED_AGENT_CTORS(CTarnCAgentRepository)
};

class CTarnCAgentAnalyzer : public CTarnCAgent {
  VZK_DECLARE_DYNCREATE(CTarnCAgentAnalyzer)

 public:
  VZK_TARN_TYPED_AGENT_CTORS(CTarnCAgentAnalyzer)
  int OnCommand(uint32_t commandId) override;
  int EditAgent() override;
};

class CTarnCAgentOS : public CTarnCAgent {
  VZK_DECLARE_DYNCREATE(CTarnCAgentOS)

 public:
  VZK_TARN_TYPED_AGENT_CTORS(CTarnCAgentOS)
};

#undef VZK_TARN_TYPED_AGENT_CTORS
