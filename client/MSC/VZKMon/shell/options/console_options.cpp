#include "vzkmon/console_options.h"


#include "vzkmon/cfg_read.h"

namespace {

constexpr const char* kStartup = "Options/Startup";
constexpr const char* kComm = "Options/Communications";
constexpr const char* kLog = "Options/Log";

// A missing key keeps what the buffer held; any other failure is an error.
bool Kept(long rc) { return rc >= 0 || rc == -3; }

bool ReadLong(HCFG h, const char* parent, const char* name, int32_t* value) {
  return Kept(vzkmon_cfg::ReadLong(h, parent, name, value));
}

bool ReadText(HCFG h, const char* parent, const char* name, std::string* value) {
  std::string read;
  const long rc = vzkmon_cfg::ReadText(h, parent, name, kConsoleOptionTextMax, &read);
  if (rc >= 0) *value = read;
  return Kept(rc);
}

bool WriteLong(HCFG h, const char* parent, const char* name, int32_t value) {
  return TSL_CfgWrite(h, parent, name, T_LONG, 4, &value) >= 0;
}

bool WriteText(HCFG h, const char* parent, const char* name, const std::string& value) {
  return TSL_CfgWrite(h, parent, name, T_STRING, static_cast<long>(value.size() + 1), value.c_str()) >= 0;
}

}  // namespace

int ReadConsoleOptions(const std::string& cfgFile, ConsoleOptions* o) {
  vzkmon_cfg::OpenCfg cfg(cfgFile, 0);
  if (!cfg.ok()) return -1;
  const HCFG h = cfg.get();
  const bool read = ReadLong(h, kStartup, "Banner", &o->banner) && ReadText(h, kComm, "IPAddress", &o->ipAddress) &&
                    ReadLong(h, kComm, "Port", &o->port) && ReadLong(h, kComm, "EnumTimeout", &o->enumTimeout) &&
                    ReadLong(h, kComm, "MsgTimeout", &o->msgTimeout) &&
                    ReadLong(h, kComm, "NumberMsgs", &o->numberMsgs) &&
                    ReadLong(h, kComm, "ElapseTimeMsgs", &o->elapseTimeMsgs) &&
                    ReadLong(h, kComm, "TimerMsgsTimeout", &o->timerMsgsTimeout) &&
                    ReadText(h, kLog, "File", &o->logFile) && ReadLong(h, kLog, "Enabled", &o->logEnabled) &&
                    ReadLong(h, kLog, "Append", &o->logAppend);
  return read ? 0 : -1;
}

int WriteConsoleOptions(const std::string& cfgFile, const ConsoleOptions& o, int32_t treeDockedWidth) {
  vzkmon_cfg::OpenCfg cfg(cfgFile, TSL_CFG_READWRITE);
  if (!cfg.ok()) return -1;
  const HCFG h = cfg.get();
  const bool written =
      WriteLong(h, kStartup, "Banner", o.banner) && WriteLong(h, kStartup, "TreeDockedWidth", treeDockedWidth) &&
      WriteText(h, kComm, "IPAddress", o.ipAddress) && WriteLong(h, kComm, "Port", o.port) &&
      WriteLong(h, kComm, "EnumTimeout", o.enumTimeout) && WriteLong(h, kComm, "MsgTimeout", o.msgTimeout) &&
      WriteLong(h, kComm, "NumberMsgs", o.numberMsgs) && WriteLong(h, kComm, "ElapseTimeMsgs", o.elapseTimeMsgs) &&
      WriteLong(h, kComm, "TimerMsgsTimeout", o.timerMsgsTimeout) && WriteText(h, kLog, "File", o.logFile) &&
      WriteLong(h, kLog, "Enabled", o.logEnabled) && WriteLong(h, kLog, "Append", o.logAppend);
  return written ? 0 : -1;
}
