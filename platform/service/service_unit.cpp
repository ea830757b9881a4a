// The text of a unit file: the user form that -install writes, and the hardened system form
// that a package ships.
#include <cstring>
#include <sstream>

#include "vzk/service/service.h"

namespace {

// systemd splits ExecStart= and Environment= at blanks and treats "\" and "%" specially:
// quote and escape.
std::string UnitQuote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// A path setting (WorkingDirectory=) is taken whole and unquoted; only "%" is special.
std::string UnitPathValue(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

bool OneLine(const std::string& s) { return s.find_first_of("\n\r") == std::string::npos; }

std::string Dirname(const std::string& path) {
  const size_t p = path.rfind('/');
  if (p == std::string::npos) return ".";
  if (p == 0) return "/";
  return path.substr(0, p);
}

}  // namespace

std::string VZKSVC_UnitText(const char* name, const char* displayName, const char* imagePath, long startType,
                            const VZKSVC_SYSTEM_UNIT* sys) {
  if (name == nullptr || *name == '\0' || imagePath == nullptr || *imagePath != '/') return "";
  const std::string display = displayName ? displayName : name;
  const std::string image = imagePath;
  if (!OneLine(name) || !OneLine(display) || !OneLine(image)) return "";
  std::ostringstream unit;
  unit << "[Unit]\nDescription=" << display << "\n\n[Service]\nType=simple\n"
       << "Environment=" << UnitQuote(std::string("VZK_SERVICE_NAME=") + name) << "\n";
  if (sys != nullptr) {
    for (const std::string& e : sys->environment) {
      if (!OneLine(e) || e.find('=') == std::string::npos) return "";
      unit << "Environment=" << UnitQuote(e) << "\n";
    }
  }
  unit << "WorkingDirectory=" << UnitPathValue(Dirname(image)) << "\n"
       << "ExecStart=" << UnitQuote(image) << "\n"
       << "KillSignal=SIGTERM\nTimeoutStopSec=60\n";
  std::string wantedBy = "default.target";
  if (sys != nullptr) {
    if (!OneLine(sys->user) || !OneLine(sys->wantedBy)) return "";
    if (!sys->user.empty()) unit << "User=" << sys->user << "\n";
    // The server runs no program that needs more rights than its account has, and writes
    // only its own state and logs.
    unit << "NoNewPrivileges=yes\nProtectSystem=strict\nPrivateTmp=yes\n";
    if (!sys->readWritePaths.empty()) {
      unit << "ReadWritePaths=";
      for (size_t i = 0; i < sys->readWritePaths.size(); ++i) {
        const std::string& p = sys->readWritePaths[i];
        if (p.empty() || p[0] != '/' || p.find_first_of(" \t\n\r") != std::string::npos) return "";
        unit << (i ? " " : "") << UnitPathValue(p);
      }
      unit << "\n";
    }
    if (!sys->wantedBy.empty()) wantedBy = sys->wantedBy;
    // A package's unit is enabled or not by the package's own question, not by a start type.
    unit << "\n[Install]\nWantedBy=" << wantedBy << "\n";
  } else if (startType == VZKSVC_AUTO_START) {
    unit << "\n[Install]\nWantedBy=" << wantedBy << "\n";
  }
  return unit.str();
}
