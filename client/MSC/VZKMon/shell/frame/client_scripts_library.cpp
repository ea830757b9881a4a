#include "vzkmon/client_scripts_library.h"

#include <dlfcn.h>

CTarnClientScriptsLibrary::~CTarnClientScriptsLibrary() { Unbind(); }

void CTarnClientScriptsLibrary::Unbind() {
  entry_ = nullptr;
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

bool CTarnClientScriptsLibrary::Bind(const std::string& path) {
  Unbind();
  error_.clear();
  dlerror();
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = why != nullptr ? why : path + ": cannot be loaded";
    return false;
  }
  entry_ = reinterpret_cast<EntryPoint>(dlsym(handle_, kEntryPoint));
  if (entry_ == nullptr) {
    error_ = path + ": no entry point " + kEntryPoint;
    Unbind();
    return false;
  }
  return true;
}

int CTarnClientScriptsLibrary::DoClientScriptsDlg(QWidget* parent, const char* variables, char* directory) const {
  return entry_ != nullptr ? entry_(parent, variables, directory) : -1;
}
