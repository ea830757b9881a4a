/*
 * Runs the Options dialog from reading the database to applying the result. RunOptionsSheet copies
 * the stored options into three pages, shows them, gathers the edited values again and writes
 * them, and only then updates the frame, the session, the logs and the message timer. ApplyLog
 * compares the frame's old log settings with the new ones before it overwrites them.
 */
#include "vzkmon/options_sheet.h"

#include <strings.h>

#include <cstdio>

#include "vzk/ui/cursor.h"
#include "vzk/ui/notifier.h"
#include "vzkmon/console_log.h"
#include "vzkmon/options_comm_page.h"
#include "vzkmon/options_log_page.h"
#include "vzkmon/options_startup_page.h"

namespace {

// The format must hold one %s and no other placeholder. The buffer then has room for the whole
// text, since the two characters of the placeholder are not printed.
std::string WithName(const char* format, const std::string& name) {
  std::vector<char> buf(std::strlen(format) + name.size() + 1);
  std::snprintf(buf.data(), buf.size(), format, name.c_str());
  return buf.data();
}

// Writes lines to a log file, or beeps and says it could not be opened.
void LogLines(QWidget* owner, const std::string& file, const std::vector<std::string>& lines) {
  if (ConsoleLogWrite(file, lines)) return;
  vzk::ui::MessageBeep();
  vzk::ui::MessageBox(owner, WithName(kTextLogNotOpened, file), "", vzk::ui::kMbIconExclamation);
}

// The frame takes the new log settings, telling each log what changed.
void ApplyLog(OptionsHost& host, QWidget* owner, const ConsoleOptions& now) {
  // This refers to the frame's own options, so the old values are gone once the assignments below
  // run. The comparisons and the lines for the old file must come before them.
  ConsoleOptions& was = host.Kept();
  const bool wasOn = was.logEnabled != 0, isOn = now.logEnabled != 0;
  const bool fileChanged = strcasecmp(was.logFile.c_str(), now.logFile.c_str()) != 0;
  if (wasOn && !isOn) LogLines(owner, was.logFile, {kTextLogDisabled});
  if (wasOn && isOn && fileChanged) LogLines(owner, was.logFile, {WithName(kTextLogFileChanged, now.logFile)});
  // Must run before the header is written below, or it would wipe those lines when append goes off
  // and logging goes on together.
  if (was.logAppend != 0 && now.logAppend == 0) ConsoleLogCreateEmpty(now.logFile);
  if (!wasOn && isOn) {
    std::vector<std::string> lines{kTextLogEnabled};
    for (std::string& l : host.VersionLines()) lines.push_back(std::move(l));
    LogLines(owner, now.logFile, lines);
  }
  const bool changed = fileChanged || wasOn != isOn || (was.logAppend != 0) != (now.logAppend != 0);
  was.logFile = now.logFile;
  was.logEnabled = isOn ? 1 : 0;
  was.logAppend = now.logAppend != 0 ? 1 : 0;
  if (changed) host.LogSettingsChanged();
}

}  // namespace

int RunOptionsSheet(OptionsHost& host, QWidget* owner) {
  ConsoleOptions o;
  if (ReadConsoleOptions(host.ConfigFile(), &o) != 0) return -1;
  CTarnOptionsStartupCPropertyPage startup;
  CTarnOptionsCommCPropertyPage comm;
  CTarnOptionsLogCPropertyPage log;
  startup.SetSession(host.Session());
  startup.SetQor(host.Qor());
  startup.SetConfigFile(host.ConfigFile());
  startup.banner = o.banner;
  comm.enumTimeout = o.enumTimeout;
  comm.msgTimeout = o.msgTimeout;
  comm.elapseTimeMsgs = o.elapseTimeMsgs;
  comm.numberMsgs = o.numberMsgs;
  comm.timerMsgsTimeout = o.timerMsgsTimeout;
  comm.ipAddress = o.ipAddress;
  comm.port = o.port;
  log.file = o.logFile;
  log.enabled = o.logEnabled;
  log.append = o.logAppend;
  CTarnPropertySheet sheet("Options", owner);
  sheet.AddPage(&startup);
  sheet.AddPage(&comm);
  sheet.AddPage(&log);
  // The pages edit their own copies, so there is nothing to undo here. Logins removed with the
  // Startup page's button stay removed.
  if (sheet.DoModal() != vzk::ui::kIdOk) return vzk::ui::kIdCancel;

  o.banner = startup.banner;
  o.enumTimeout = comm.enumTimeout;
  o.msgTimeout = comm.msgTimeout;
  o.elapseTimeMsgs = comm.elapseTimeMsgs;
  o.numberMsgs = comm.numberMsgs;
  o.timerMsgsTimeout = comm.timerMsgsTimeout;
  o.ipAddress = comm.ipAddress;
  o.port = comm.port;
  o.logFile = log.file;
  o.logEnabled = log.enabled;
  o.logAppend = log.append;
  {
    vzk::ui::WaitCursor wait;
    if (WriteConsoleOptions(host.ConfigFile(), o, host.TreeDockedWidth()) != 0) return -1;
    ConsoleOptions& kept = host.Kept();
    kept.ipAddress = o.ipAddress.empty() || o.ipAddress == "0.0.0.0" ? "0" : o.ipAddress;
    kept.port = o.port;
    kept.enumTimeout = o.enumTimeout;
    kept.numberMsgs = o.numberMsgs;
    kept.elapseTimeMsgs = o.elapseTimeMsgs;
    kept.timerMsgsTimeout = o.timerMsgsTimeout;
    kept.msgTimeout = o.msgTimeout;
    if (HTSESS s = host.Session(); s != nullptr) TSESS_SetTimeout(s, o.msgTimeout);
    ApplyLog(host, owner, o);
    // A failed stop only beeps, and the start with the new period is still tried.
    if (!host.KillMessageTimer()) vzk::ui::MessageBeep();
    if (!host.StartMessageTimer(o.timerMsgsTimeout)) vzk::ui::MessageBeep();
  }
  vzk::ui::MessageBox(owner, kTextOptionsUpdated, "", vzk::ui::kMbIconInformation);
  return vzk::ui::kIdOk;
}
