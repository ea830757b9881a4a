#include "vzkmon/action_editor.h"

#include <array>
#include <iterator>

namespace {

constexpr size_t kKinds = std::size(kTarnEditorKinds);

std::array<CTarnActionEditorMaker, kKinds>& Table(CTarnEditorFor what) {
  static std::array<CTarnActionEditorMaker, kKinds> templates, actions;
  return what == CTarnEditorFor::kTemplate ? templates : actions;
}

int IndexOf(const std::string& kind) {
  for (size_t i = 0; i < kKinds; ++i)
    if (kind == kTarnEditorKinds[i]) return static_cast<int>(i);
  return -1;
}

}  // namespace

int TarnRegisterActionEditor(CTarnEditorFor what, const std::string& kind, CTarnActionEditorMaker maker) {
  const int i = IndexOf(kind);
  if (i < 0) return 0;
  Table(what)[static_cast<size_t>(i)] = std::move(maker);
  return 1;
}

std::unique_ptr<CTarnActionEditor> TarnMakeActionEditor(CTarnEditorFor what, const std::string& kind) {
  const int i = IndexOf(kind);
  if (i < 0) return nullptr;
  const CTarnActionEditorMaker& m = Table(what)[static_cast<size_t>(i)];
  return m ? m() : nullptr;
}
