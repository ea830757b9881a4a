#pragma once
// A window of the real X server, found by its name with xdotool (tests under xvfb-run).
#include "testkit/screenshot.h"

namespace vzkmon_test {

using testkit::WindowGeometry;

}  // namespace vzkmon_test
