#include "vzk/ui/dialog_template.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace vzk::ui {

namespace {

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

std::map<std::string, ControlFactory>& Classes() {
  static std::map<std::string, ControlFactory> m;
  return m;
}

}  // namespace

void RegisterControlClass(const std::string& className, ControlFactory factory) {
  Classes()[Upper(className)] = std::move(factory);
}

bool IsControlClassRegistered(const std::string& className) { return Classes().count(Upper(className)) != 0; }

QWidget* CreateRegisteredControl(const std::string& className, QWidget* parent, const ControlDef& def) {
  auto it = Classes().find(Upper(className));
  if (it == Classes().end() || !it->second) return nullptr;
  return it->second(parent, def);
}

}  // namespace vzk::ui
