#pragma once
// The discovery wizard started for a database agent or entity: its own program (dbfinder),
// from an argument vector, never through a shell. The console goes on while it runs: the
// event loop learns of its end from a pidfd, reaps it and then tells the application's main
// window (message 1929, wParam the database kind, lParam the node that started it) which
// agent's entities to reload.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vzk/ui/message.h"

class CTarnCTreeItem;
class QObject;

inline constexpr uint32_t kTarnMsgDbFound = vzk::ui::kWmUser + 905;  // 1929
inline constexpr const char* kTarnEntityWizardText = "Entity Wizard";

class CTarnEntityWizard {
 public:
  // The program started: dbfinder beside the console's own program unless set.
  static void SetProgram(const std::string& path);
  static std::string Program();
  // Where 1929 goes: the application's main frame unless set (a test's window).
  static void SetTarget(QObject* window);

  // The database kind of an agent or entity type: ORACLE 2, SYBASE 1, MSSQLSERVER 3, else 0.
  static int32_t KindOf(const std::string& type);
  // Whether such an agent or entity offers the wizard (ORACLE, SYBASE, MSSQLSERVER).
  static bool Offered(const std::string& type);
  // The arguments after the program: /DBTYPE type /ACTTYPE action /IP host,port.
  static std::vector<std::string> Arguments(const std::string& type, const std::string& action,
                                            const std::string& host, const std::string& port);
  // Starts the wizard: 1 when it runs, 0 (a line on the log) when it could not start. When it
  // has ended, 1929 with kind and node is sent.
  static int Launch(const std::string& type, const std::string& action, const std::string& host,
                    const std::string& port, int32_t kind, CTarnCTreeItem* node);
  // Wizards started and not yet reaped.
  static size_t Running();
};
