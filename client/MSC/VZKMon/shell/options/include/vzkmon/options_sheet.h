#pragma once
// The console's "Options" sheet (the main frame's Configuration command): its Startup,
// Communications and Log pages show the options as the configuration database holds them;
// OK writes them back and hands the new ones to the frame.
#include <cstdint>
#include <string>
#include <vector>

#include "tmsg/session.h"
#include "vzkmon/console_options.h"

class CTarnCQOR;
class QWidget;

// What the sheet needs of the main frame that shows it.
class OptionsHost {
 public:
  virtual ~OptionsHost() = default;
  virtual std::string ConfigFile() const = 0;
  // The console's session and the QOR it is logged in to; null while disconnected.
  virtual HTSESS Session() const = 0;
  virtual const CTarnCQOR* Qor() const = 0;
  // The options the frame works with; after OK they hold the new ones (the banner is only
  // written: it counts at the next start).
  virtual ConsoleOptions& Kept() = 0;
  // The docked width of the Servers / Entities bar, written with the options.
  virtual int32_t TreeDockedWidth() const = 0;
  // The message timer, stopped and started again with the new period; false when it could
  // not be.
  virtual bool KillMessageTimer() = 0;
  virtual bool StartMessageTimer(int32_t periodMs) = 0;
  // The log settings changed: the views of the open monitor windows take them again.
  virtual void LogSettingsChanged() = 0;
  // The module lines of the log header, as the start-up writes them after "enabled".
  virtual std::vector<std::string> VersionLines() const = 0;
};

inline constexpr const char* kTextOptionsUpdated = "Client Configuration settings updated!";

// Shows the sheet over owner. kIdOk when the new options were written and applied, kIdCancel
// when the sheet was cancelled, -1 when the options could not be read (no sheet) or a write
// failed (nothing applied, no message).
int RunOptionsSheet(OptionsHost& host, QWidget* owner);
