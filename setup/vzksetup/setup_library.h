#pragma once
// The setup library for one command: loaded from the installation's bin folder, its page
// exports bound by name, unloaded at the command's end so that its page buffers start fresh
// for the next command.
#include <string>

namespace vzksetup {

class SetupLibrary {
 public:
  explicit SetupLibrary(std::string binFolder) : binFolder_(std::move(binFolder)) {}
  ~SetupLibrary() { Unload(); }
  SetupLibrary(const SetupLibrary&) = delete;
  SetupLibrary& operator=(const SetupLibrary&) = delete;

  bool Load();
  // The export of that name, or nullptr.
  void* Bind(const char* name) const;
  // False when the library could not be unloaded.
  bool Unload();
  bool loaded() const { return handle_ != nullptr; }

 private:
  std::string binFolder_;
  void* handle_ = nullptr;
};

// The folder of the running program, "" when it cannot be found.
std::string ProgramFolder();

}  // namespace vzksetup
