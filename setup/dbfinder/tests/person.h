#pragma once
// A person at the real program's keyboard and mouse on the X server of the test (xdotool),
// what that person sees of its windows (read through the accessibility bus by
// helpers/showing_probe.py), and a private installation of the program.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/eventually.h"
#include "testkit/run_program.h"
#include "testkit/screenshot.h"
#include "wizard_fixture.h"

namespace dbfinder_test {

// xdotool's output, or "" when it failed.
inline std::string Xdo(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const testkit::ProgramResult r = testkit::RunProgram(argv, 15000);
  return r.status == 0 ? r.out : std::string();
}

// The visible window of exactly that title, waited for; "" when none came.
inline std::string WaitWindow(const std::string& title, long timeoutMs = 60000) {
  std::string id;
  testkit::Eventually([&] {
    const std::string out = Xdo({"search", "--onlyvisible", "--name", "^" + title + "$"});
    id = out.substr(0, out.find('\n'));
    return !id.empty();
  }, timeoutMs, 100);
  return id;
}

// Gives the window the keyboard, then the keys (xdotool's names) or the text.
inline bool Keys(const std::string& window, const std::vector<std::string>& keys) {
  if (window.empty()) return false;
  Xdo({"windowfocus", "--sync", window});
  std::vector<std::string> a = {"xdotool", "key", "--delay", "50"};
  a.insert(a.end(), keys.begin(), keys.end());
  return testkit::RunProgram(a, 15000).status == 0;
}
inline bool Type(const std::string& window, const std::string& text) {
  if (window.empty()) return false;
  Xdo({"windowfocus", "--sync", window});
  return testkit::RunProgram({"xdotool", "type", "--delay", "40", text}, 15000).status == 0;
}

// Clicks at a point of the window (its own coordinates).
inline bool Click(const std::string& window, QPoint at) {
  if (window.empty()) return false;
  return testkit::RunProgram({"xdotool", "mousemove", "--sync", "--window", window, std::to_string(at.x()),
                              std::to_string(at.y()), "click", "1"},
                             15000).status == 0;
}

// Clicks at the middle of a rectangle of the screen. Without --sync: a pointer already there
// (the same button on the next page) never moves, and --sync would wait for that.
inline bool ClickOnScreen(const QRect& r) {
  if (r.isEmpty()) return false;
  const QPoint c = r.center();
  return testkit::RunProgram({"xdotool", "mousemove", std::to_string(c.x()), std::to_string(c.y()), "click", "1"},
                             15000).status == 0;
}

// One object of the program's windows that shows: its role ("label", "push button", "text",
// ...), its name (a label's or button's text), an edit's contents, where it is on the screen
// and whether it takes input.
struct Shown {
  std::string role, name, text;
  QRect rect;
  bool enabled = false;
};

// What shows of process pid's windows now; empty when the program is not on the bus (yet).
inline std::vector<Shown> ShowingNow(pid_t pid) {
  const testkit::ProgramResult r =
      testkit::RunProgram({"/usr/bin/python3", std::string(VZK_SOURCE_DIR) + "/setup/dbfinder/tests/helpers/showing_probe.py",
                           std::to_string(pid)},
                          30000);
  std::vector<Shown> out;
  if (r.status != 0) return out;
  for (const std::string& line : Lines(r.out)) {
    std::vector<std::string> f;
    std::stringstream in(line);
    for (std::string x; std::getline(in, x, '\t');) f.push_back(x);
    if (f.size() < 5) continue;
    Shown s{f[0], f[1], f[2], {}, f[4] == "1"};
    int x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(f[3].c_str(), "%d,%d,%d,%d", &x, &y, &w, &h) == 4) s.rect = QRect(x, y, w, h);
    out.push_back(std::move(s));
  }
  return out;
}

// The first object shown of that role (any role: "") whose name holds the text; null when none.
inline const Shown* Find(const std::vector<Shown>& all, const std::string& role, const std::string& name) {
  for (const Shown& s : all)
    if ((role.empty() || s.role == role) && s.name.find(name) != std::string::npos) return &s;
  return nullptr;
}

// What shows, a line per object (for a failure's message).
inline std::string Describe(const std::vector<Shown>& all) {
  std::string out;
  for (const Shown& s : all)
    out += s.role + " \"" + s.name + "\" \"" + s.text + "\" " + testkit::RectText(s.rect) + (s.enabled ? "" : " disabled") + "\n";
  return out;
}

// The edits shown, in reading order (top to bottom, left to right).
inline std::vector<Shown> Edits(const std::vector<Shown>& all) {
  std::vector<Shown> out;
  for (const Shown& s : all)
    if (s.role == "text" || s.role == "password text") out.push_back(s);
  std::sort(out.begin(), out.end(), [](const Shown& a, const Shown& b) {
    // A row's edits differ by a pixel or two in height.
    const int dy = a.rect.center().y() - b.rect.center().y();
    return dy < -4 || dy > 4 ? dy < 0 : a.rect.x() < b.rect.x();
  });
  return out;
}

// Waits until an object of that role whose name holds the text shows; what shows then
// (empty when it never came).
inline std::vector<Shown> WaitShown(pid_t pid, const std::string& role, const std::string& name,
                                    long timeoutMs = 60000) {
  std::vector<Shown> all;
  if (testkit::Eventually([&] {
        all = ShowingNow(pid);
        return Find(all, role, name) != nullptr;
      }, timeoutMs, 200))
    return all;
  return {};
}

// The screen taken once the label shows its text: ink in the label's box, reaching across at
// least a third of it (a box still empty or half drawn is taken again).
inline bool CaptureLabel(const std::string& path, const Shown& label) {
  QImage img;
  return testkit::CaptureWhenDrawn(path, &img, [&](const QImage& i) {
    const QRect ink = testkit::InkBounds(i, label.rect);
    return !ink.isNull() && ink.width() * 3 >= label.rect.width();
  }, 30000);
}

// A private installation of the program: its log goes to log/ beside its bin/.
class ProgramTree {
 public:
  ProgramTree() {
    std::filesystem::create_directories(dir_.path() + "/build/root/bin");
    std::filesystem::create_directories(dir_.path() + "/build/root/log");
    std::filesystem::copy_file(testkit::RootProgram("dbfinder"), program());
  }
  std::string program() const { return dir_.path() + "/build/root/bin/dbfinder"; }
  std::string log() const { return Slurp(dir_.path() + "/build/root/log/dbfinder.log"); }
  std::string qorData() const { return dir_.path() + "/build/root/cfg/qordata.txt"; }
  const std::string& dir() const { return dir_.path(); }

 private:
  TempDir dir_;
};

}  // namespace dbfinder_test
