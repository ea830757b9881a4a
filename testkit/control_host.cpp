// control_host: one display control in a window of its own process, hosted as a monitor
// window hosts it (testkit/control_host.h), for tests and for looking at a control by hand.
//
//   control_host --class <class id> --cfg <definitions> --entity <QOR,AGENT,SERVER,NAME,TYPE,VERSION[,ATTRIBUTES]>
//                --window <name> --control <name> [--version <v>] [--parms <run-time parameters>]
//                [--interval <seconds>] [--log <file>] [--connect <connect string> --user <login>]
//
// With --connect it logs in to that QOR first, with the password in VZK_CONTROL_HOST_PASSWORD
// (never on the command line). It prints a line for each step and event:
//   created | error <reason>        the control was made, or why not (exit code 3)
//   window | no window              its window was made, or the control refused it
//   event <number> [<text>...]      an event of the control with its text arguments
//   settings <text>                 its settings string, printed before it ends
//   text <text>                     what its window shows, when it is a text window (line
//                                   breaks as \n)
// and reads commands, one a line, from standard input: "instruction <text>" hands the
// control an instruction, "settings" prints its settings string, "text" what it shows, "quit" (or the end of the
// input) shuts it down and ends the program (exit code 0). Exit code 2: wrong usage; 4: the
// login failed.
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "testkit/control_host.h"
#include "testkit/qt_pool.h"

namespace {

class PrintingHost : public testkit::ControlHost {
 public:
  void OnEvent(int32_t dispid, vzk::ole::Args args) override {
    testkit::ControlHost::OnEvent(dispid, args);
    std::string line = "event " + std::to_string(dispid);
    for (const vzk::ole::Variant& a : args)
      if (const std::string* s = a.AsString()) line += " " + *s;
    Say(line);
  }
  static void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
  }
  std::string ShownText() {
    auto* edit = control() != nullptr ? qobject_cast<QPlainTextEdit*>(control()->ControlWindow()) : nullptr;
    std::string text = edit != nullptr ? edit->toPlainText().toStdString() : std::string();
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.replace(at, 1, "\\n");
    return text;
  }
  std::string Settings() {
    vzk::ole::Variant r;
    Call(tarnctl::CtlMember::GetCtlStruct, {}, &r);
    return r.AsString() != nullptr ? *r.AsString() : std::string();
  }
};

std::vector<std::string> Split(const std::string& text, char sep, size_t parts) {
  std::vector<std::string> out;
  size_t p = 0;
  while (out.size() + 1 < parts) {
    const size_t e = text.find(sep, p);
    if (e == std::string::npos) break;
    out.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  out.push_back(text.substr(p));
  return out;
}

int Usage() {
  std::fprintf(stderr,
               "usage: control_host --class <class id> --cfg <file> --entity <QOR,AGENT,SERVER,NAME,TYPE,VERSION[,ATTRIBUTES]>\n"
               "                    --window <name> --control <name> [--version <v>] [--parms <text>]\n"
               "                    [--interval <seconds>] [--log <file>] [--connect <connect string> --user <login>]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> opt;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--", 2) != 0 || i + 1 >= argc) return Usage();
    opt[argv[i] + 2] = argv[i + 1];
    ++i;
  }
  for (const char* required : {"class", "cfg", "entity", "window", "control"})
    if (opt.count(required) == 0) return Usage();
  const std::vector<std::string> e = Split(opt["entity"], ',', 7);
  if (e.size() < 6) return Usage();

  QApplication app(argc, argv);
  HTSESS session = nullptr;
  if (opt.count("connect") != 0) {
    session = TSESS_Allocate();
    TSESS_LOGIN login{};
    const char* password = std::getenv("VZK_CONTROL_HOST_PASSWORD");
    std::snprintf(login.loginId, sizeof login.loginId, "%s", opt["user"].c_str());
    std::snprintf(login.password, sizeof login.password, "%s", password != nullptr ? password : "");
    if (TIPC_IsBadPointer(session) || TSESS_Login(session, opt["connect"].c_str(), &login, TSESS_LOGIN_CLIENT, 10000) != 0 ||
        TDATA_SetNotifyMessage(session, 1324) != 0) {
      PrintingHost::Say("error login failed");
      return 4;
    }
  }
  int rc = 0;
  {
    PrintingHost host;
    host.context.cfgFile = opt["cfg"];
    host.context.entity = CTarnCEntity(e[0], e[1], e[2], e[3], e[4], e[5], "", "", e.size() > 6 ? e[6] : "");
    host.context.window = opt["window"];
    host.context.control = opt["control"];
    if (opt.count("version") != 0) host.context.version = opt["version"];
    host.context.runtimeParms = opt["parms"];
    if (opt.count("interval") != 0) host.context.interval = std::atoi(opt["interval"].c_str());
    if (opt.count("log") != 0) {
      host.context.logEnabled = 1;
      host.context.logFile = opt["log"];
    }
    std::string error;
    if (!host.Create(opt["class"], &error)) {
      PrintingHost::Say("error " + error);
      rc = 3;
    } else {
      PrintingHost::Say("created");
      host.Start(session);
      PrintingHost::Say(host.Show() != nullptr ? "window" : "no window");
      QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
      std::string pending;
      QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
          input.setEnabled(false);
          app.quit();
          return;
        }
        pending.append(buf, static_cast<size_t>(n));
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
          const std::string line = pending.substr(0, end);
          pending.erase(0, end + 1);
          if (line == "quit") {
            input.setEnabled(false);
            app.quit();
            return;
          }
          if (line.rfind("instruction ", 0) == 0) host.Instruction(line.substr(12));
          else if (line == "settings") PrintingHost::Say("settings " + host.Settings());
          else if (line == "text") PrintingHost::Say("text " + host.ShownText());
        }
      });
      app.exec();
      PrintingHost::Say("settings " + host.Settings());
    }
  }
  testkit::EndQtPool();
  if (session != nullptr) {
    TSESS_Logoff(session, 2000);
    TSESS_Free(session);
  }
  return rc;
}
