// TQEL_FreeCharPtr frees only what the library handed out and has not freed yet: any
// other address passed to free() would corrupt the caller's heap.
#include "char_lists.h"

#include <cstdlib>
#include <set>

#include "bad_pointer.h"
#include "export_frame.h"
#include "qelif.h"

namespace qelif {
namespace {

// Touched inside the library lock only.
std::set<char*> g_lists;

}  // namespace

char* NewCharList(size_t bytes) {
  char* list = static_cast<char*>(std::calloc(1, bytes > 0 ? bytes : 1));
  if (list == nullptr) return nullptr;
  try {
    g_lists.insert(list);
  } catch (...) {
    std::free(list);
    return nullptr;
  }
  return list;
}

}  // namespace qelif

int32_t TQEL_FreeCharPtr(char** list) {
  qelif::ExportFrame frame("TQEL_FreeCharPtr");
  frame.In();
  if (qelif::IsBadPointer(list)) {
    TQEL_SetError(-1, "Invalid ppszList pointer");
    return frame.Out(-1);
  }
  const auto it = qelif::IsBadPointer(*list) ? qelif::g_lists.end() : qelif::g_lists.find(*list);
  if (it == qelif::g_lists.end()) {
    TQEL_SetError(-1, "Invalid RowIDList pointer");
    return frame.Out(-1);
  }
  std::free(*it);
  qelif::g_lists.erase(it);
  *list = nullptr;
  return frame.Out(0);
}
