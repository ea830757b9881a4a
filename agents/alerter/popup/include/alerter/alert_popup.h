#pragma once
// The alerter's local alert popup: the "Alerts" window of the consoles, shown on this host's
// desktop for STANDARD alerts to objects of the alerter's own server that nobody serves.
//
// The window lives in a program of its own, vzkalertdg (beside the alerter's program), which
// these calls start and feed over a pipe (alertpopup/popup_wire.h); the alerter never waits
// on it for more than 5 seconds a call. All calls run on the alerter's main thread.
//
// Status locations 12391xxx (module 12, function 391).
#include "alerter/alerter.h"
#include "tmsg/ipc.h"
#include "tsl/log.h"

// Starts the popup program when a desktop is there (DISPLAY or WAYLAND_DISPLAY set, or
// QT_QPA_PLATFORM given). 0 also when the popup runs already or when there is no desktop
// (no window will exist); -1 when the program could not be started.
int TALERTDG_StartThread();

// 1 while the program runs and its pipe is open. A program that ended is noticed here
// (logged, reaped): the next local alert starts it again, with an empty list.
int TALERTDG_Exists();

// Hands the alert to the popup. 0 when the popup took it (it owns the alert now and the
// handle is freed here), or when no window exists (nothing is shown; the caller keeps the
// message: TALERTDG_LastAddShown tells the two apart). -1 when the popup refused it or did
// not answer in time (the caller keeps and frees the message); a popup that did not answer
// is ended.
int TALERTDG_AddAlert(TIPC_MSG* alert);

// 1 when the last TALERTDG_AddAlert that gave 0 put the alert in the window.
int TALERTDG_LastAddShown();

// Ends the popup program: its input closed, up to 5 seconds for it to end, then killed.
// Called once when the alerter stops.
void TALERTDG_Shutdown();

// Where the popup writes what it notices (not owned; NULL: nowhere), and the program to
// start (NULL or "": vzkalertdg beside this process's own program).
void TALERTDG_SetLog(TSL_LOG* log);
void TALERTDG_SetProgram(const char* path);

// A STANDARD alert (its 350 data) to an object of the own server that did not resolve: shown
// in the popup, or, where no window can show it, written to the log and the system log
// (source "Zelko Varnosk Server", warning). 0, or -1 with the reason on the status stack.
int TALERTER_ShowLocalAlert(ALERTSTRUCT* alert, const void* data, long length);
