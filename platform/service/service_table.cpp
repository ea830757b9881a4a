// The manager side: the service table, unit files, starting and signalling daemons.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "service_pidfile.h"
#include "vzk/os/process.h"
#include "vzk/registry/registry.h"
#include "vzk/service/service.h"

namespace {

bool ValidServiceName(const char* name) {
  return name != nullptr && *name != '\0' && std::strlen(name) < 200 && std::strpbrk(name, "/\\\n\r") == nullptr;
}

std::string Dirname(const std::string& path) {
  const size_t p = path.rfind('/');
  if (p == std::string::npos) return ".";
  if (p == 0) return "/";
  return path.substr(0, p);
}

void MakeDirs(const std::string& dir) {
  for (size_t p = dir.find('/', 1);; p = dir.find('/', p + 1)) {
    const std::string d = p == std::string::npos ? dir : dir.substr(0, p);
    if (!d.empty()) ::mkdir(d.c_str(), 0755);
    if (p == std::string::npos) break;
  }
}

bool WriteFileAtomically(const std::string& path, const std::string& text, mode_t mode) {
  const std::string tmp = path + ".tmp" + std::to_string(::getpid());
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (f == nullptr) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = (std::fflush(f) == 0) && ok;
  ok = (::fsync(fileno(f)) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  if (ok) ok = ::chmod(tmp.c_str(), mode) == 0;
  if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

bool Alive(pid_t pid) {
  if (pid <= 0) return false;
  // A daemon we started ourselves and that ended is a zombie until reaped here.
  int st = 0;
  if (::waitpid(pid, &st, WNOHANG) == pid) return false;
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

std::string VZKSVC_ServiceKey(const char* name) {
  return std::string("SYSTEM\\CurrentControlSet\\Services\\") + (name ? name : "");
}

std::string VZKSVC_UnitName(const char* name) {
  std::string out;
  for (const char* p = name ? name : ""; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    out += (std::isalnum(c) || c == '.' || c == '_' || c == '-') ? static_cast<char>(c) : '-';
  }
  return out + ".service";
}

std::string VZKSVC_UnitPath(const char* name) {
  const char* dir = std::getenv("VZK_SYSTEMD_UNIT_DIR");
  std::string d;
  if (dir != nullptr && *dir != '\0') {
    d = dir;
  } else {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (xdg != nullptr && *xdg != '\0')
      d = std::string(xdg) + "/systemd/user";
    else
      d = std::string(home != nullptr && *home != '\0' ? home : "/tmp") + "/.config/systemd/user";
  }
  return d + "/" + VZKSVC_UnitName(name);
}

std::string VZKSVC_UnitLinkPath(const char* name) {
  return Dirname(VZKSVC_UnitPath(name)) + "/default.target.wants/" + VZKSVC_UnitName(name);
}

std::string VZKSVC_PidFilePath(const char* name) {
  std::string unit = VZKSVC_UnitName(name);
  unit.resize(unit.size() - std::strlen(".service"));
  return Dirname(VZKREG_HivePath(VZKREG_HKEY_LOCAL_MACHINE)) + "/" + unit + ".pid";
}

int VZKSVC_CreateService(const char* name, const char* displayName, const char* imagePath, long startType) {
  const std::string unit = VZKSVC_UnitText(name, displayName, imagePath, startType, nullptr);
  if (!ValidServiceName(name) || unit.empty()) return VZKSVC_ERROR;
  const std::string key = VZKSVC_ServiceKey(name);
  const int exists = VZKREG_KeyExists(VZKREG_HKEY_LOCAL_MACHINE, key.c_str());
  if (exists < 0) return VZKSVC_ERROR;
  if (exists == 1) return VZKSVC_EXISTS;
  if (VZKSVC_RecordService(name, displayName, imagePath, startType) != VZKSVC_OK) return VZKSVC_ERROR;
  const std::string unitPath = VZKSVC_UnitPath(name);
  MakeDirs(Dirname(unitPath));
  if (!WriteFileAtomically(unitPath, unit, 0644)) {
    VZKREG_DeleteKey(VZKREG_HKEY_LOCAL_MACHINE, key.c_str());
    return VZKSVC_ERROR;
  }
  // Automatic start is the unit enabled: the link that `systemctl enable` makes beside it.
  if (startType == VZKSVC_AUTO_START) {
    const std::string link = VZKSVC_UnitLinkPath(name);
    MakeDirs(Dirname(link));
    std::remove(link.c_str());
    if (::symlink(unitPath.c_str(), link.c_str()) != 0) {
      std::remove(unitPath.c_str());
      VZKREG_DeleteKey(VZKREG_HKEY_LOCAL_MACHINE, key.c_str());
      return VZKSVC_ERROR;
    }
  }
  return VZKSVC_OK;
}

int VZKSVC_RecordService(const char* name, const char* displayName, const char* imagePath, long startType) {
  if (!ValidServiceName(name) || imagePath == nullptr || *imagePath != '/' ||
      std::strpbrk(imagePath, "\n\r") != nullptr ||
      (startType != VZKSVC_AUTO_START && startType != VZKSVC_DEMAND_START))
    return VZKSVC_ERROR;
  const std::string key = VZKSVC_ServiceKey(name);
  const std::string display = displayName ? displayName : name;
  const std::string image = imagePath;
  if (VZKREG_SetValue(VZKREG_HKEY_LOCAL_MACHINE, key.c_str(), "ImagePath", VZKREG_EXPAND_SZ, image.c_str(),
                      static_cast<long>(image.size() + 1)) != 0 ||
      VZKREG_SetString(VZKREG_HKEY_LOCAL_MACHINE, key.c_str(), "DisplayName", display) != 0 ||
      VZKREG_SetDword(VZKREG_HKEY_LOCAL_MACHINE, key.c_str(), "Start", startType) != 0 ||
      VZKREG_SetDword(VZKREG_HKEY_LOCAL_MACHINE, key.c_str(), "Type", 0x10) != 0) {
    VZKREG_DeleteKey(VZKREG_HKEY_LOCAL_MACHINE, key.c_str());
    return VZKSVC_ERROR;
  }
  return VZKSVC_OK;
}

int VZKSVC_DeleteService(const char* name) {
  if (!ValidServiceName(name)) return VZKSVC_ERROR;
  const int rc = VZKREG_DeleteKey(VZKREG_HKEY_LOCAL_MACHINE, VZKSVC_ServiceKey(name).c_str());
  if (rc == VZKREG_NO_KEY) return VZKSVC_NO_SERVICE;
  if (rc != 0) return VZKSVC_ERROR;
  std::remove(VZKSVC_UnitLinkPath(name).c_str());
  std::remove(VZKSVC_UnitPath(name).c_str());
  return VZKSVC_OK;
}

int VZKSVC_QueryServiceStatus(const char* name, VZKSVC_STATUS* status) {
  if (!ValidServiceName(name) || status == nullptr) return VZKSVC_ERROR;
  if (VZKREG_KeyExists(VZKREG_HKEY_LOCAL_MACHINE, VZKSVC_ServiceKey(name).c_str()) != 1) return VZKSVC_NO_SERVICE;
  *status = VZKSVC_STATUS{};
  VZKSVC_STATUS st;
  if (vzk::service::ReadPidFile(VZKSVC_PidFilePath(name), &st) && Alive(st.pid)) {
    *status = st;
  } else if (st.pid > 0) {
    std::remove(VZKSVC_PidFilePath(name).c_str());  // left by a daemon that died
  }
  return VZKSVC_OK;
}

int VZKSVC_QueryServiceConfig(const char* name, long* startType) {
  if (!ValidServiceName(name) || startType == nullptr) return VZKSVC_ERROR;
  const std::string key = VZKSVC_ServiceKey(name);
  const int exists = VZKREG_KeyExists(VZKREG_HKEY_LOCAL_MACHINE, key.c_str());
  if (exists < 0) return VZKSVC_ERROR;
  if (exists == 0) return VZKSVC_NO_SERVICE;
  long start = 0;
  const int rc = VZKREG_GetDword(VZKREG_HKEY_LOCAL_MACHINE, key.c_str(), "Start", &start);
  if (rc != VZKREG_OK && rc != VZKREG_NO_VALUE) return VZKSVC_ERROR;
  *startType = start;
  return VZKSVC_OK;
}

int VZKSVC_StartService(const char* name) {
  VZKSVC_STATUS st;
  const int q = VZKSVC_QueryServiceStatus(name, &st);
  if (q != 0) return q;
  if (st.state != VZKSVC_STOPPED) return VZKSVC_ALREADY_RUNNING;
  std::string image;
  if (VZKREG_GetString(VZKREG_HKEY_LOCAL_MACHINE, VZKSVC_ServiceKey(name).c_str(), "ImagePath", &image) != 0 ||
      image.empty())
    return VZKSVC_ERROR;
  vzk::os::SpawnSpec spec;
  spec.argv = {image};
  spec.detach = true;
  spec.stdinPath = "/dev/null";
  spec.stdoutPath = "/dev/null";
  // The child learns that it runs as this service from its environment, as under systemd.
  const char* old = std::getenv("VZK_SERVICE_NAME");
  const std::string saved = old ? old : "";
  ::setenv("VZK_SERVICE_NAME", name, 1);
  vzk::os::Process child;
  const int rc = vzk::os::Spawn(spec, child);
  if (old) ::setenv("VZK_SERVICE_NAME", saved.c_str(), 1); else ::unsetenv("VZK_SERVICE_NAME");
  if (rc != 0) return VZKSVC_ERROR;
  VZKSVC_STATUS starting;
  starting.state = VZKSVC_START_PENDING;
  starting.pid = child.pid();
  starting.waitHint = 3000;
  vzk::service::WritePidFile(VZKSVC_PidFilePath(name), starting, true);
  return VZKSVC_OK;
}

int VZKSVC_ControlService(const char* name, long control, VZKSVC_STATUS* status) {
  VZKSVC_STATUS st;
  const int q = VZKSVC_QueryServiceStatus(name, &st);
  if (q != 0) return q;
  if (status) *status = st;
  if (control == VZKSVC_CONTROL_INTERROGATE) return st.state == VZKSVC_STOPPED ? VZKSVC_NOT_ACTIVE : VZKSVC_OK;
  if (control != VZKSVC_CONTROL_STOP) return VZKSVC_ERROR;
  if (st.state == VZKSVC_STOPPED) return VZKSVC_NOT_ACTIVE;
  if (::kill(st.pid, SIGTERM) != 0) return errno == ESRCH ? VZKSVC_NOT_ACTIVE : VZKSVC_ERROR;
  return VZKSVC_OK;
}
