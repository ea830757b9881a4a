#include "vzk/ui/command.h"

namespace vzk::ui {

VZK_IMPLEMENT_DYNAMIC(CommandTarget, Object)

void CommandTarget::OnCommandRange(uint32_t first, uint32_t last, RangeHandler h) {
  ranges_[first] = Range{last, std::move(h)};
}

void CommandTarget::OnUpdateCommandRange(uint32_t first, uint32_t last, std::function<void(CmdUI&)> h) {
  updateRanges_[first] = UpdateRange{last, std::move(h)};
}

bool CommandTarget::ExecuteCommand(uint32_t id) {
  if (auto it = commands_.find(id); it != commands_.end()) {
    Handler h = it->second;  // the handler may replace itself
    h();
    return true;
  }
  for (auto& [first, r] : ranges_) {
    if (id >= first && id <= r.last) {
      RangeHandler h = r.handler;
      h(id);
      return true;
    }
  }
  return false;
}

bool CommandTarget::UpdateCommand(CmdUI& ui) {
  if (auto it = updates_.find(ui.id()); it != updates_.end()) {
    it->second(ui);
    return true;
  }
  for (auto& [first, r] : updateRanges_) {
    if (ui.id() >= first && ui.id() <= r.last) {
      r.handler(ui);
      return true;
    }
  }
  bool known = commands_.count(ui.id()) != 0;
  for (auto& [first, r] : ranges_)
    if (ui.id() >= first && ui.id() <= r.last) known = true;
  if (known) ui.Enable(true);
  return known;
}

CmdUI QueryRoute(const std::vector<CommandTarget*>& route, uint32_t id, bool* known) {
  CmdUI ui(id);
  bool found = false;
  for (CommandTarget* t : route)
    if (t != nullptr && t->UpdateCommand(ui)) {
      found = true;
      break;
    }
  if (!found) ui.Enable(false);
  if (known != nullptr) *known = found;
  return ui;
}

bool ExecuteOnRoute(const std::vector<CommandTarget*>& route, uint32_t id) {
  for (CommandTarget* t : route)
    if (t != nullptr && t->ExecuteCommand(id)) return true;
  return false;
}

}  // namespace vzk::ui
