#pragma once
// The client scripts library (libvzkclisc.so), bound by name when the console starts: its
// entry point VZKCLISC_DoClientScriptsDlg shows the Client Scripts dialog. Until the library
// is installed beside the console's program, Client Scripts is not available.
#include <string>

class QWidget;

class CTarnClientScriptsLibrary {
 public:
  static constexpr const char* kFileName = "libvzkclisc.so";
  static constexpr const char* kEntryPoint = "VZKCLISC_DoClientScriptsDlg";
  // (parent window or null, the variables text or null, the directory buffer of at least 256
  // characters, which gets the directory last used) -> 0.
  using EntryPoint = int (*)(QWidget* parent, const char* variables, char* directory);

  CTarnClientScriptsLibrary() = default;
  ~CTarnClientScriptsLibrary();
  CTarnClientScriptsLibrary(const CTarnClientScriptsLibrary&) = delete;
  CTarnClientScriptsLibrary& operator=(const CTarnClientScriptsLibrary&) = delete;

  // Loads the library of path and binds its entry point; false, with the reason in Error(),
  // when either fails (a library bound before stays unbound).
  bool Bind(const std::string& path);
  bool IsBound() const { return entry_ != nullptr; }
  const std::string& Error() const { return error_; }
  // The entry point's result; -1 when none is bound.
  int DoClientScriptsDlg(QWidget* parent, const char* variables, char* directory) const;

 private:
  void Unbind();
  void* handle_ = nullptr;
  EntryPoint entry_ = nullptr;
  std::string error_;
};
