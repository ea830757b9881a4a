#pragma once
// The set-up of the first start after an installation: NewInstall read and reset, the
// installation root recorded, the display controls registered and the agents' start type
// asked for and given to the server.
#include <string>

class QWidget;

namespace varnosk {

enum class FirstRunOutcome {
  kGoOn,         // done, or nothing to do: the start goes on
  kCloseWindow,  // the launcher is not installed: its box was shown, the window must close
  kError,        // a registry failure (*error): shown as the application's error box
};

// The installation root of a launcher program: its path without the file name and the
// folder that holds it (<root>/bin/varnosk gives <root>).
std::string InstallationRoot(const std::string& programPath);

// Runs the set-up; boxes are shown through the notifier, owned by owner.
FirstRunOutcome FirstRunSetup(QWidget* owner, const std::string& programPath, std::string* error);

}  // namespace varnosk
