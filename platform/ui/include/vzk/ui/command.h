#pragma once
// Commands by id with update handlers. An object that takes commands is a CommandTarget;
// frames route a command along a chain of targets (active view, its document, its child
// frame, the main frame, the application) until one handles it. Before a menu opens, and
// periodically for toolbars, each command's update handler sets whether it is enabled or
// checked and its text; a command that no target of the chain handles is disabled.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vzk/ui/runtime_class.h"

namespace vzk::ui {

// What an update handler sets for one command.
class CmdUI {
 public:
  explicit CmdUI(uint32_t id) : id_(id) {}
  uint32_t id() const { return id_; }
  void Enable(bool on = true) { enabled_ = on; }
  void SetCheck(int state = 1) { checked_ = state; }  // 0 off, 1 on, 2 indeterminate
  void SetText(std::string text) { text_ = std::move(text); }

  bool enabled() const { return enabled_; }
  std::optional<int> checked() const { return checked_; }
  const std::optional<std::string>& text() const { return text_; }

 private:
  uint32_t id_;
  bool enabled_ = true;
  std::optional<int> checked_;
  std::optional<std::string> text_;
};

class CommandTarget : public Object {
  VZK_DECLARE_DYNAMIC(CommandTarget)

 public:
  using Handler = std::function<void()>;
  using RangeHandler = std::function<void(uint32_t id)>;
  using UpdateHandler = std::function<void(CmdUI&)>;

  void OnCommand(uint32_t id, Handler h) { commands_[id] = std::move(h); }
  // One handler for first..last (inclusive).
  void OnCommandRange(uint32_t first, uint32_t last, RangeHandler h);
  void OnUpdateCommand(uint32_t id, UpdateHandler h) { updates_[id] = std::move(h); }
  void OnUpdateCommandRange(uint32_t first, uint32_t last, std::function<void(CmdUI&)> h);

  // Runs this target's handler; false when it has none for the id.
  virtual bool ExecuteCommand(uint32_t id);
  // Runs this target's update handler, or enables the command when only a command handler
  // exists; false when this target knows nothing of the id.
  virtual bool UpdateCommand(CmdUI& ui);

 private:
  struct Range {
    uint32_t last;
    RangeHandler handler;
  };
  struct UpdateRange {
    uint32_t last;
    UpdateHandler handler;
  };
  std::map<uint32_t, Handler> commands_;
  std::map<uint32_t, Range> ranges_;  // by first id
  std::map<uint32_t, UpdateHandler> updates_;
  std::map<uint32_t, UpdateRange> updateRanges_;
};

// A command's state from the first target of route that knows it; a command that none
// knows is disabled (*known false).
CmdUI QueryRoute(const std::vector<CommandTarget*>& route, uint32_t id, bool* known = nullptr);
// Runs the command at the first target of route that handles it; false when none did.
bool ExecuteOnRoute(const std::vector<CommandTarget*>& route, uint32_t id);

}  // namespace vzk::ui
