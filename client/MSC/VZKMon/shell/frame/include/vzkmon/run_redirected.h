#pragma once
// Helper programs that the console starts and does not wait for (the find-databases
// helpers). A helper runs from an argument vector, never through a shell, in a session of its
// own, with its standard input and output on /dev/null; the console's own standard
// descriptors stay as they are. The event loop learns of a helper's end from a pidfd and reaps
// it, so no helper is left as a zombie. A helper that cannot be started is reported in a
// message box and the console goes on.
#include <cstddef>
#include <string>
#include <vector>

class QWidget;

// The first text of the message box of a helper that could not be started.
inline constexpr const char* kTextCreateProcessFailed = "Create process failed";

// Starts argv[0] (a path, or a name looked up in PATH) with argv and returns at once: 0 when
// it runs, else the errno, after the failure was shown over owner (which may be null).
int RunRedirected(const std::vector<std::string>& argv, QWidget* owner);

// Helpers started and not yet reaped.
size_t RunningHelpers();
