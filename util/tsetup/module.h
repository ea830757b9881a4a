#pragma once
// The library's own module, kept by its entry when it is loaded: its dialog templates are
// looked up through it.
namespace tsetup {

// The base address of the loaded library, or nullptr before its entry ran.
void* ModuleHandle();

// Called once the library has registered what it leaves in the user-interface layer: that
// is taken back again when the library is unloaded.
void GuardUiLayer();

}  // namespace tsetup
