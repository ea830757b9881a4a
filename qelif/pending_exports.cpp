// Exports whose work is not built yet: the entity and database commands, and the
// collections and rows. Each goes through the frame and fails with a clear status, so a
// caller that binds the whole family by name loads the library and learns what is missing.
#include <type_traits>

#include "export_frame.h"
#include "qelif.h"

namespace {

// Gives a family of exports one shared way to refuse a call. Each export passes its own name and
// its failure value to NotAvailable, which opens the frame, records an error with that name and
// returns the value through the frame. The type of the failure value fixes R, so it has to match
// the export's return type: int32_t{-1} for numbers, a typed null for pointers. No export here
// looks at its arguments, which is why the parameters have no names.
template <class R>
R NotAvailable(const char* name, R failure) {
  qelif::ExportFrame frame(name);
  frame.In();
  TQEL_SetError(-1, "%s is not available in this version of the library", name);
  // The frame has separate exits for pointers and numbers. The choice is made at compile time, so
  // the branch that does not suit R is never instantiated.
  if constexpr (std::is_pointer_v<R>) {
    return frame.OutPointer(failure);
  } else {
    return frame.Out(failure);
  }
}

}  // namespace

// The caller's buffer is not written, not even with an empty string, so its content means nothing
// after the -1.
int32_t TQEL_EnumEntityTypes(char*, int32_t) { return NotAvailable("TQEL_EnumEntityTypes", int32_t{-1}); }
int32_t TQEL_EnumEntitiesByType(int32_t, const char*, char*, int32_t) {
  return NotAvailable("TQEL_EnumEntitiesByType", int32_t{-1});
}
int32_t TQEL_DiscoverEntitiesByType(int32_t, const char*, char**, int32_t, char*) {
  return NotAvailable("TQEL_DiscoverEntitiesByType", int32_t{-1});
}
int32_t TQEL_PingDBNamesByType(int32_t, const char*, char*, char*) {
  return NotAvailable("TQEL_PingDBNamesByType", int32_t{-1});
}
int32_t TQEL_ConnectDBByType(const char*, const char*, const char*, char*, const char*, int32_t, char*) {
  return NotAvailable("TQEL_ConnectDBByType", int32_t{-1});
}
int32_t TQEL_GrantRole(const char*, const char*, const char*, const char*, const char*, const char*, int32_t, char*) {
  return NotAvailable("TQEL_GrantRole", int32_t{-1});
}
int32_t TQEL_InsertEntity(QEL_ENTITYSTRUCT*, char*, const char*, int32_t) {
  return NotAvailable("TQEL_InsertEntity", int32_t{-1});
}
int32_t TQEL_EditEntity(QEL_ENTITYSTRUCT*, char*, const char*, int32_t) {
  return NotAvailable("TQEL_EditEntity", int32_t{-1});
}
int32_t TQEL_DeleteEntity(QEL_ENTITYSTRUCT*, char*, const char*, int32_t) {
  return NotAvailable("TQEL_DeleteEntity", int32_t{-1});
}
int32_t TQEL_InstallObjects(QEL_ENTITYSTRUCT*, char*, const char*, int32_t) {
  return NotAvailable("TQEL_InstallObjects", int32_t{-1});
}
int32_t TQEL_UninstallObjects(QEL_ENTITYSTRUCT*, char*, const char*, int32_t) {
  return NotAvailable("TQEL_UninstallObjects", int32_t{-1});
}
int32_t TQEL_EnumCollections(int32_t, const char*, const char*, char*, int32_t) {
  return NotAvailable("TQEL_EnumCollections", int32_t{-1});
}
// The callback is not kept, and neither the handle nor the dictionary pointer is written. A caller
// must test the return value before it uses either of them.
int32_t TQEL_AttachCollection(int32_t, const char*, const char*, const char*, const char*, int32_t, TQEL_CALLBACK,
                              int32_t*, TDICT**) {
  return NotAvailable("TQEL_AttachCollection", int32_t{-1});
}
int32_t TQEL_DetachCollection(int32_t) { return NotAvailable("TQEL_DetachCollection", int32_t{-1}); }
int32_t TQEL_ProcessServerMessages(int32_t) { return NotAvailable("TQEL_ProcessServerMessages", int32_t{-1}); }
int32_t TQEL_SetSynchInterval(int32_t, const char*, int32_t) {
  return NotAvailable("TQEL_SetSynchInterval", int32_t{-1});
}
int32_t TQEL_Execute(int32_t) { return NotAvailable("TQEL_Execute", int32_t{-1}); }
int32_t TQEL_ExecuteAll(int32_t) { return NotAvailable("TQEL_ExecuteAll", int32_t{-1}); }
// A result of -1 stays distinct from 0, which would read as a result without rows.
int32_t TQEL_GetRowCount(int32_t) { return NotAvailable("TQEL_GetRowCount", int32_t{-1}); }
int32_t TQEL_GetData(int32_t, int32_t, int32_t, int32_t*, void*, int32_t, int32_t*) {
  return NotAvailable("TQEL_GetData", int32_t{-1});
}
// The cast is needed: a bare nullptr would make R std::nullptr_t, which std::is_pointer_v does not
// count as a pointer, and the call would take the numeric exit.
TDICT* TQEL_GetDictionaryPtr(int32_t) { return NotAvailable("TQEL_GetDictionaryPtr", static_cast<TDICT*>(nullptr)); }
int32_t TQEL_GetColNumFromColName(int32_t, const char*) {
  return NotAvailable("TQEL_GetColNumFromColName", int32_t{-1});
}
int32_t TQEL_GetRowIDLen(int32_t) { return NotAvailable("TQEL_GetRowIDLen", int32_t{-1}); }
int32_t TQEL_GetRowID(int32_t, int32_t, char*, int32_t) { return NotAvailable("TQEL_GetRowID", int32_t{-1}); }
int32_t TQEL_GetRowIDList(int32_t, char**) { return NotAvailable("TQEL_GetRowIDList", int32_t{-1}); }
int32_t TQEL_FindRowByRowID(int32_t, const char*) { return NotAvailable("TQEL_FindRowByRowID", int32_t{-1}); }
// The type, the value and the size are left as the caller had them.
int32_t TQEL_GetValue(int32_t, const char*, const char*, int32_t*, void*, int32_t, int32_t*) {
  return NotAvailable("TQEL_GetValue", int32_t{-1});
}
int32_t TQEL_ParseRowID(const char*, char**) { return NotAvailable("TQEL_ParseRowID", int32_t{-1}); }
// The three name getters report failure by a null pointer, so their result must be tested before
// it is used as a string.
const char* TQEL_GetCollEntityName(int32_t) {
  return NotAvailable("TQEL_GetCollEntityName", static_cast<const char*>(nullptr));
}
const char* TQEL_GetCollCollectionName(int32_t) {
  return NotAvailable("TQEL_GetCollCollectionName", static_cast<const char*>(nullptr));
}
const char* TQEL_GetCollEntityType(int32_t) {
  return NotAvailable("TQEL_GetCollEntityType", static_cast<const char*>(nullptr));
}
