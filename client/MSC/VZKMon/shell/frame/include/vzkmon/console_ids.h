#pragma once
// The console's command, bar, message and resource numbers and the texts of its string
// table that the frame and the application show.
#include <cstdint>

#include "vzk/ui/message.h"

namespace vzkmon {

// Commands of the console (WM_COMMAND ids).
inline constexpr uint32_t kIdConfiguration = 32770;
inline constexpr uint32_t kIdConnect = 32771;
inline constexpr uint32_t kIdDisconnect = 32772;
inline constexpr uint32_t kIdServerHierarchy = 32773;
inline constexpr uint32_t kIdInterval = 32774;
inline constexpr uint32_t kIdCollectNow = 32775;
inline constexpr uint32_t kIdResumeCollection = 32776;
inline constexpr uint32_t kIdPauseCollection = 32777;
inline constexpr uint32_t kIdCloseAll = 32778;
inline constexpr uint32_t kIdOpenWorkspace = 32785;
inline constexpr uint32_t kIdSaveWorkspace = 32786;
inline constexpr uint32_t kIdSaveSettings = 32787;
inline constexpr uint32_t kIdDefaultSettings = 32788;
inline constexpr uint32_t kIdSmallWindow = 32789;
inline constexpr uint32_t kIdDefaultFont = 32790;
inline constexpr uint32_t kIdResetFont = 32791;
inline constexpr uint32_t kIdClientScripts = 32792;
inline constexpr uint32_t kIdFindOracle = 32796;
inline constexpr uint32_t kIdFindSybase = 32797;

// Commands of the framework.
inline constexpr uint32_t kIdFileOpen = 57601;
inline constexpr uint32_t kIdFileClose = 57602;
inline constexpr uint32_t kIdFileSave = 57603;
inline constexpr uint32_t kIdPrintSetup = 57606;
inline constexpr uint32_t kIdFilePrint = 57607;
inline constexpr uint32_t kIdPrintPreview = 57608;
inline constexpr uint32_t kIdEditCopy = 57634;
inline constexpr uint32_t kIdEditCut = 57635;
inline constexpr uint32_t kIdEditPaste = 57637;
inline constexpr uint32_t kIdAppAbout = 57664;
inline constexpr uint32_t kIdAppExit = 57665;
inline constexpr uint32_t kIdHelpIndex = 57666;
inline constexpr uint32_t kIdHelpUsing = 57667;
inline constexpr uint32_t kIdContextHelp = 57668;
inline constexpr uint32_t kIdHelp = 57669;
inline constexpr uint32_t kIdNextPane = 57680;
inline constexpr uint32_t kIdPrevPane = 57681;
inline constexpr uint32_t kIdOleVerbs = 57872;
inline constexpr uint32_t kIdViewToolbar = 59392;
inline constexpr uint32_t kIdViewStatusBar = 59393;

// The buttons of the Windows toolbar: 56200 + the command's index.
inline constexpr uint32_t kIdWindowsToolbarFirst = 56200;
inline constexpr uint32_t kIdWindowsToolbarLast = 56299;

// Bars of the main frame.
// The monitor document template (its menu is the frame's document menu).
inline constexpr uint32_t kMonitorTemplateId = 129;
inline constexpr uint32_t kBarStandard = 59392;
inline constexpr uint32_t kBarStatus = 59393;
inline constexpr uint32_t kBarActivities = 59399;
inline constexpr uint32_t kBarWindows = 59400;
inline constexpr uint32_t kBarServers = 903;

// Window messages of the console.
inline constexpr uint32_t WM_TARN_DATAREADY = vzk::ui::kWmUser + 300;
inline constexpr uint32_t WM_TARN_STARTUP = vzk::ui::kWmUser + 900;
inline constexpr uint32_t WM_TARN_SELECTENTITY = vzk::ui::kWmUser + 902;
inline constexpr uint32_t WM_TARN_DELETEITEM = vzk::ui::kWmUser + 903;
inline constexpr uint32_t WM_TARN_DBFOUND = vzk::ui::kWmUser + 905;

// Bitmap resources: the toolbars' picture strips, the splash pair and the logo.
inline constexpr uint32_t kBitmapStandard = 128;
inline constexpr uint32_t kBitmapActivities = 131;
inline constexpr uint32_t kBitmapWindows = 132;
inline constexpr uint32_t kBitmapSplashFirst = 135;
inline constexpr uint32_t kBitmapSplashSecond = 235;
inline constexpr uint32_t kBitmapLogo = 148;

// String table texts.
inline constexpr const char* kStrTitle = "Zelko Varnosk";                  // 128
inline constexpr const char* kStrDescription = "Zelko Varnosk";            // 130
inline constexpr const char* kStrVersion = "2.00.08";                      // 136
inline constexpr const char* kStrCompany = "Kestravon";                    // 137
inline constexpr const char* kStrProduct = "Zelko Varnosk Console";        // 147
inline constexpr const char* kStrStartupFailed = "Startup dialog unable to be created!";  // 91
inline constexpr const char* kStrOsIncompatible = "Program is incompatible with OS!";     // 139
inline constexpr const char* kStrLoadFrameFailed = "LoadFrame failed!";                   // 160
inline constexpr const char* kStrLogNotOpened = "Log file %s could not be opened!\nLogging will not occur!";  // 176
inline constexpr const char* kStrStarted = "Varnosk started...";                    // 178
inline constexpr const char* kStrLoggingEnabled = "Varnosk logging enabled...";     // 179
inline constexpr const char* kStrLoggingDisabled = "Varnosk logging disabled...";   // 180
inline constexpr const char* kStrLogFileChanged = "Varnosk log file changed to %s";  // 181
inline constexpr const char* kStrLogonDialogFailed = "Server Logon dialog unable to be created!";  // 92
inline constexpr const char* kStrAskDisconnect = "Currently logged into a QOR.\r\nDo you wish to disconnect?";  // 140
inline constexpr const char* kStrStatusArray = "Status Array:\n";                                   // 144
inline constexpr const char* kStrConfigFileEmpty = "Configuration file name is empty!";              // 163
inline constexpr const char* kStrSetConfigFailed = "Set configuration file within TSESS failed!";    // 164
inline constexpr const char* kStrSetNotifyFailed = "Set msg id for notification that data is ready failed!";  // 165
inline constexpr const char* kStrPollingError = "Error occured polling server";                      // 189
inline constexpr const char* kStrSynchFailed = "Error setting synchronized refresh interval";

// The other application commands.
inline constexpr const char* kStrAskResetFont = "You are about to reset the default font.\nIs this correct?";
inline constexpr const char* kStrClientScriptsCaption = "Client Scripts";
inline constexpr const char* kStrScriptDirectoryChanged =
    "The Script Directory was changed to:\n\n%s\n\nWould you like to make this the default directory?";
inline constexpr const char* kStrClientScriptsMissing =
    "Client Scripts is not available: the client scripts library libvzkclisc.so is not installed.";
inline constexpr const char* kStrQorNotLocal = "QOR must be local in order to find databases!";
inline constexpr const char* kHelpFile = "vzkmon.hlp";
// The find-databases helpers, in the console's program folder.
inline constexpr const char* kDbFinderOracle = "dbfinderGUI_ora";
inline constexpr const char* kDbFinderSybase = "dbfinderGUI_syb";

}  // namespace vzkmon
