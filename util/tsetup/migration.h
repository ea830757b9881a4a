#pragma once
// The migration from an installation of the earlier product: the installations registered
// on this host, the page that chooses one of each product, and the run that follows.
#include <string>
#include <vector>

namespace tsetup {

// The migration page's controls.
inline constexpr int kMigQelLabel = 1043;
inline constexpr int kMigQelHint = 1048;
inline constexpr int kMigQelList = 1042;
inline constexpr int kMigVarnLabel = 1045;
inline constexpr int kMigVarnHint = 1049;
inline constexpr int kMigVarnList = 1044;
inline constexpr int kMigFromLabel = 1046;
inline constexpr int kMigFromPath = 1050;
inline constexpr int kMigToLabel = 1047;
inline constexpr int kMigToPath = 1051;
inline constexpr int kMigStatusLabel = 1053;
inline constexpr int kMigStatus = 1052;

// The window class of the page's two report lists.
inline constexpr const char* kListViewClass = "TsetupListView";

// Where the installations are registered (below HKEY_LOCAL_MACHINE), what their registered
// path holds, and the part of that path the installation's root ends before.
inline constexpr const char* kQelKey = "SOFTWARE\\Orvalen\\Quelvane";
inline constexpr const char* kQelValue = "path";
inline constexpr const char* kQelMarker = "/QV/bin";
inline constexpr const char* kVarnKey = "SOFTWARE\\Orvalen\\Zelko Varnosk Module";
inline constexpr const char* kVarnValue = "Base Directory";
inline constexpr const char* kVarnMarker = "/Varnosk";

// Seconds each program of a run may take before it is killed, unless
// VZK_MIGRATION_TIMEOUT_SEC says otherwise.
inline constexpr long kDefaultProgramTimeoutSec = 3600;

struct Installation {
  std::string version;  // the name of its registry key
  std::string path;     // its registered folder
};

// The valid installations of a product, in the reverse of the registry's order.
std::vector<Installation> QueryEnvironment_QEL();
std::vector<Installation> QueryEnvironment_Varn();
int ValidateQELInstallation(const std::string& path);
int ValidateVarnInstallation(const std::string& path);

// The part of path before the first marker into *root: the marker's position, or 0 (root
// unchanged) when the marker is absent or at the very start.
size_t InstallationDirFromModuleDir(const std::string& path, const char* marker, std::string* root);

}  // namespace tsetup
