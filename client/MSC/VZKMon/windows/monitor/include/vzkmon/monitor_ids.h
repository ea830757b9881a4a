/*
 * Gives the monitor window's code one set of numbers and texts to share, so that whoever sends a
 * message or command and whoever handles it agree on its value. Everything is a compile-time
 * constant: there is no state and no order of calls, and the values can serve as case labels.
 * Being inline, each constant is a single entity however many sources include it. Messages,
 * commands, bars and panes are separate kinds of number, so a value need be unique only within its
 * kind.
 */
#pragma once
// Messages, commands, bars and texts of a monitor window.
#include <cstdint>

#include "vzk/ui/message.h"

namespace vzkmon {

// Counted up from kWmUser, where private messages start: 1024 + 901 = 1925. A new message needs an
// offset that no other message to the same window uses.
inline constexpr uint32_t kWmTarnStartControls = vzk::ui::kWmUser + 901;  // 1925
inline constexpr uint32_t kWmTarnFrameStartup = vzk::ui::kWmUser + 904;   // 1928

// The child frame's commands.
inline constexpr uint32_t kCmdWindowInterval = 32779;
inline constexpr uint32_t kCmdCollectNow = 32780;
inline constexpr uint32_t kCmdResume = 32781;
inline constexpr uint32_t kCmdPause = 32782;
inline constexpr uint32_t kCmdToggleToolbar = 32783;
inline constexpr uint32_t kCmdToggleStatusBar = 32784;
inline constexpr uint32_t kCmdSaveSettings = 32787;
inline constexpr uint32_t kCmdDefaultSettings = 32788;
inline constexpr uint32_t kCmdSmallWindow = 32789;
// The same number as kBarStatus below: here it is a command, there the bar itself, so changing one
// means looking at the other.
inline constexpr uint32_t kCmdViewStatusBar = 59393;
// Both ends belong to the range, so a test needs >= and <=: 56400 and 56499 match, 56500 does not.
inline constexpr uint32_t kCmdFirstQuiet = 56400;  // 56400 to 56499: enabled, no action
inline constexpr uint32_t kCmdLastQuiet = 56499;

// Bars and panes.
inline constexpr uint32_t kBarActivities = 59400;
inline constexpr uint32_t kBarStatus = 59393;
inline constexpr uint32_t kPaneSynchInterval = 59142;

inline constexpr const char* kMsgCreateFailed =
    "Failed to create object.  Make sure the object is entered in the system registry.";
// This text and the next differ only in where the unreadable control list came from, the workspace
// or the saved settings.
inline constexpr const char* kMsgWorkspaceListBad = "Failed to parse workspace CFGWND_LIST_CTL_STRUCT";
inline constexpr const char* kMsgSavedListBad = "Failed to parse saved settings CFGWND_LIST_CTL_STRUCT";
inline constexpr const char* kMsgSaveNoDef = "Cannot save Window Settings ... NULL window definition!";
inline constexpr const char* kMsgSaveNotCapable = "Window is not capable of saving settings!";
inline constexpr const char* kMsgSaveOverwrite = "There are saved settings for this window.\nDo you wish to overwrite?";
inline constexpr const char* kMsgSaveFailed = "Failed saving Window Settings!";
inline constexpr const char* kMsgSaveOpenFailed = "Failed opening configuration file to save Window Settings!";
inline constexpr const char* kMsgSaveWriteFailed = "Failed saving Window Settings to configuration file!";
inline constexpr const char* kMsgDefaultNoDef = "Cannot default Window Settings ... NULL window definition!";
inline constexpr const char* kMsgDefaultNotCapable = "Window is not capable of saved settings!";
inline constexpr const char* kMsgDefaultAlready = "Window already utilizing default settings!";
// The compiler joins the two literals, so the space after "defaults to" must stay or the words run
// together.
inline constexpr const char* kMsgDefaultAsk =
    "Returning to default settings for this window will require\nthe window to be closed and reopened for defaults to "
    "take effect.\nDo you wish to return to default settings for this window?";
inline constexpr const char* kMsgDefaultFailed = "Failed defaulting Window Settings!";
inline constexpr const char* kMsgDefaultOpenFailed = "Failed opening configuration file to default Window Settings!";
inline constexpr const char* kMsgDefaultDeleteFailed = "Failed defaulting Window Settings to configuration file!";
inline constexpr const char* kMsgConvertFailed = "Error occured converting to seconds!";

}  // namespace vzkmon
