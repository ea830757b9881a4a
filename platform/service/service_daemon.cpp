// The daemon side: the dispatcher, the control thread that turns signals into controls,
// and the state recorded in the pid file.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "service_pidfile.h"
#include "vzk/service/service.h"

namespace {

struct Daemon {
  std::mutex mu;
  std::string name;  // empty in console mode
  VZKSVC_HANDLER handler = nullptr;
  int (*console)(long) = nullptr;
  long accepted = 0;
  bool stopHeld = false;
  std::thread thread;
  std::atomic<bool> quit{false};
};

Daemon& D() {
  static Daemon d;
  return d;
}

void Deliver(int sig) {
  Daemon& d = D();
  VZKSVC_HANDLER h = nullptr;
  int (*c)(long) = nullptr;
  {
    std::lock_guard<std::mutex> lock(d.mu);
    if (d.console != nullptr) {
      c = d.console;
    } else if ((d.accepted & VZKSVC_ACCEPT_STOP) != 0) {
      h = d.handler;
    } else {
      d.stopHeld = true;
    }
  }
  if (c != nullptr) c(sig == SIGINT ? VZKSVC_CTRL_C_EVENT : VZKSVC_CTRL_BREAK_EVENT);
  if (h != nullptr) h(VZKSVC_CONTROL_STOP);
}

void ControlThread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  Daemon& d = D();
  while (!d.quit.load()) {
    timespec ts{0, 100 * 1000 * 1000};
    const int sig = sigtimedwait(&set, nullptr, &ts);
    if (sig == SIGINT || sig == SIGTERM) {
      Deliver(sig);
      continue;
    }
    // A stop held back during start-up goes out once the controls accept it.
    VZKSVC_HANDLER h = nullptr;
    {
      std::lock_guard<std::mutex> lock(d.mu);
      if (d.stopHeld && (d.accepted & VZKSVC_ACCEPT_STOP) != 0) {
        d.stopHeld = false;
        h = d.handler;
      }
    }
    if (h != nullptr) h(VZKSVC_CONTROL_STOP);
  }
}

int StartThread() {
  Daemon& d = D();
  if (d.thread.joinable()) return 0;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return -1;
  d.quit = false;
  try {
    d.thread = std::thread(ControlThread);
  } catch (...) {
    return -1;
  }
  return 0;
}

}  // namespace

int VZKSVC_StartServiceCtrlDispatcher(const char* name, VZKSVC_MAIN main, int argc, char** argv) {
  const char* env = std::getenv("VZK_SERVICE_NAME");
  if (name == nullptr || main == nullptr || env == nullptr || std::strcmp(env, name) != 0)
    return VZKSVC_NOT_DISPATCHED;
  {
    std::lock_guard<std::mutex> lock(D().mu);
    D().name = name;
  }
  VZKSVC_STATUS st;
  st.state = VZKSVC_START_PENDING;
  st.pid = ::getpid();
  VZKSVC_SetServiceStatus(&st);
  main(argc, argv);
  VZKSVC_EndCtrlThread();
  // The service should have reported STOPPED; a daemon never leaves its pid file behind.
  std::remove(VZKSVC_PidFilePath(name).c_str());
  return VZKSVC_OK;
}

int VZKSVC_RegisterServiceCtrlHandler(const char* name, VZKSVC_HANDLER handler) {
  if (name == nullptr || handler == nullptr) return VZKSVC_ERROR;
  {
    std::lock_guard<std::mutex> lock(D().mu);
    if (D().name.empty()) D().name = name;
    D().handler = handler;
  }
  return StartThread() == 0 ? VZKSVC_OK : VZKSVC_ERROR;
}

int VZKSVC_SetConsoleCtrlHandler(int (*handler)(long event)) {
  if (handler == nullptr) return VZKSVC_ERROR;
  {
    std::lock_guard<std::mutex> lock(D().mu);
    D().console = handler;
  }
  return StartThread() == 0 ? VZKSVC_OK : VZKSVC_ERROR;
}

int VZKSVC_SetServiceStatus(const VZKSVC_STATUS* status) {
  if (status == nullptr || status->state < VZKSVC_STOPPED || status->state > VZKSVC_RUNNING) return VZKSVC_ERROR;
  // The service thread and the control thread both report; one pid file write at a time.
  static std::mutex writeMu;
  std::lock_guard<std::mutex> writing(writeMu);
  std::string name;
  {
    std::lock_guard<std::mutex> lock(D().mu);
    D().accepted = status->controlsAccepted;
    name = D().name;
  }
  if (name.empty()) return VZKSVC_ERROR;
  const std::string path = VZKSVC_PidFilePath(name.c_str());
  if (status->state == VZKSVC_STOPPED) {
    std::remove(path.c_str());
    return VZKSVC_OK;
  }
  VZKSVC_STATUS st = *status;
  st.pid = ::getpid();
  return vzk::service::WritePidFile(path, st, false) ? VZKSVC_OK : VZKSVC_ERROR;
}

void VZKSVC_EndCtrlThread() {
  Daemon& d = D();
  if (!d.thread.joinable()) return;
  d.quit = true;
  d.thread.join();
}
