// The folder browser and the open-file dialog of the installation scripts, through the
// user-interface layer's replaceable dialogs.
#include <cstring>
#include <optional>
#include <string>

#include "bounded_text.h"
#include "page_frame.h"
#include "tsetup.h"
#include "vzk/ui/common_dialogs.h"

namespace {

// "Text\0*.a;*.b\0...\0\0" as the layer's "Text|*.a;*.b|...||".
std::string FrameworkFilter(const char* filter) {
  std::string out;
  if (filter == nullptr) return out;
  // Each step moves past one string and its zero, and the loop stops at an empty string, so the
  // list must end with two zeros. "Text", "*.a" becomes "Text|*.a|" here, and the next line adds
  // the last bar.
  for (const char* p = filter; *p != '\0'; p += std::strlen(p) + 1) out += std::string(p) + "|";
  return out.empty() ? out : out + "|";
}

// "/opt/a/b.cfg" gives "b.cfg"; a path without a slash is returned whole.
std::string FileTitle(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Clear(char* out, int32_t size) {
  if (out != nullptr && size > 0) std::memset(out, 0, static_cast<size_t>(size));
}

}  // namespace

extern "C" {

// Returns 0 for a choice and for a cancel alike. out is written only on a choice, so a caller that
// empties it beforehand can tell the two apart.
int32_t T_BrowseForFolder(void* owner, int32_t foldersOnly, const char* title, char* out, int32_t size) {
  // Held in a named variable so that an application made here lives until the dialog has closed.
  const auto app = tsetup::OwnApplication();  // for a caller without one
  vzk::ui::FolderDialogRequest request;
  request.title = title != nullptr ? title : "";
  request.showFiles = foldersOnly == 0;
  const std::optional<std::string> chosen = vzk::ui::GetCommonDialogs().ChooseFolder(static_cast<QWidget*>(owner), request);
  if (chosen && out != nullptr && size > 0) tsetup::CopyBounded(out, static_cast<size_t>(size), chosen->c_str());
  return 0;
}

int32_t T_OpenFileDialog(void* owner, const char* folder, const char* title, const char* filter, char* file,
                         int32_t fileSize, char* fileTitle, int32_t fileTitleSize) {
  const auto app = tsetup::OwnApplication();  // for a caller without one
  vzk::ui::FileDialogRequest request;
  request.title = title != nullptr ? title : "";
  request.filter = FrameworkFilter(filter);
  request.initialFolder = folder != nullptr ? folder : "";
  request.mustExist = true;
  const std::optional<std::string> chosen = vzk::ui::GetCommonDialogs().FileName(static_cast<QWidget*>(owner), request);
  // A cancel returns before the buffers are cleared, so the caller's earlier texts survive it.
  if (!chosen) return 0;
  // Both buffers are zeroed over their full size, not just ended by a zero, so the sizes passed
  // must not exceed the real ones. Either buffer may be null or have size 0, and is then skipped.
  Clear(file, fileSize);
  Clear(fileTitle, fileTitleSize);
  if (file != nullptr && fileSize > 0) tsetup::CopyBounded(file, static_cast<size_t>(fileSize), chosen->c_str());
  if (fileTitle != nullptr && fileTitleSize > 0)
    tsetup::CopyBounded(fileTitle, static_cast<size_t>(fileTitleSize), FileTitle(*chosen).c_str());
  return 1;
}

}  // extern "C"
