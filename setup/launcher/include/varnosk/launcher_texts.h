#pragma once
// The registry keys and values the launcher reads and writes (system hive), and the texts
// of its boxes.
namespace varnosk {

inline constexpr const char* kProductVersion = "2.00.08";
inline constexpr const char* kCompanyKey = "Software\\Orvalen";
inline constexpr const char* kProductVersionKey = "Software\\Orvalen\\Zelko Varnosk Module\\2.00.08";
inline constexpr const char* kFirstRunKey = "Software\\Orvalen\\Zelko 2.0";

inline constexpr const char* kNewInstall = "NewInstall";          // DWORD 0 or 1
inline constexpr const char* kHomeValue = "KESTRAVON_HOME";        // the installation root
inline constexpr const char* kBaseDirectory = "Base Directory";    // the same root

inline constexpr const char* kApplicationTitle = "Varnosk";
inline constexpr const char* kErrorCaption = "ERROR";
inline constexpr const char* kImproperlyInstalled = "Varnosk improperly installed";
inline constexpr const char* kCannotOpenKey = "Could not open registry key";
inline constexpr const char* kErrorLaunching = "Error launching Varnosk";
inline constexpr const char* kAgentsQuestion = "Do you want Varnosk Agents to automatically start?";

// The control modules of the bin folder, in the order they are registered.
inline constexpr const char* kControlModules[] = {"tarnedit", "tarnform", "tarngrid", "tarngrph", "tarntree"};

// The programs of the bin folder that the launcher runs.
inline constexpr const char* kConsoleProgram = "vzkmon";
inline constexpr const char* kConsoleName = "one";  // the console's whole command line
inline constexpr const char* kRegistrationTool = "ctlreg";
inline constexpr const char* kServerProgram = "vzkqornt";

}  // namespace varnosk
