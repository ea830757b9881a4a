#pragma once
// The server setup program's commands, resources and texts.
#include <cstdint>

namespace vzksetup {

inline constexpr uint32_t kIdConfigureMail = 32771;
inline constexpr uint32_t kIdConfigureServer = 32772;
inline constexpr uint32_t kIdModemSetup = 32773;
inline constexpr uint32_t kIdFileNew = 57600;
inline constexpr uint32_t kIdFileOpen = 57601;
inline constexpr uint32_t kIdFileClose = 57602;
inline constexpr uint32_t kIdFileSave = 57603;
inline constexpr uint32_t kIdFileSaveAs = 57604;
inline constexpr uint32_t kIdFilePrintSetup = 57606;
inline constexpr uint32_t kIdFilePrint = 57607;
inline constexpr uint32_t kIdFilePrintPreview = 57609;
inline constexpr uint32_t kIdEditUndo = 57643;
inline constexpr uint32_t kIdEditCut = 57635;
inline constexpr uint32_t kIdEditCopy = 57634;
inline constexpr uint32_t kIdEditPaste = 57637;
inline constexpr uint32_t kIdWindowNew = 57648;
inline constexpr uint32_t kIdWindowArrange = 57649;
inline constexpr uint32_t kIdWindowCascade = 57650;
inline constexpr uint32_t kIdWindowTile = 57651;
inline constexpr uint32_t kIdWindowSplit = 57653;
inline constexpr uint32_t kIdAppAbout = 57664;
inline constexpr uint32_t kIdAppExit = 57665;
inline constexpr uint32_t kIdHelpUsing = 57668;
inline constexpr uint32_t kIdHelp = 57670;
inline constexpr uint32_t kIdContextHelp = 57671;
inline constexpr uint32_t kIdNextPane = 57680;
inline constexpr uint32_t kIdPrevPane = 57681;
inline constexpr uint32_t kIdViewToolbar = 59392;
inline constexpr uint32_t kIdViewStatusBar = 59393;
inline constexpr uint32_t kIndicatorCaps = 59137;
inline constexpr uint32_t kIndicatorNum = 59138;
inline constexpr uint32_t kIndicatorScroll = 59139;

inline constexpr uint32_t kMainResource = 128;
inline constexpr uint32_t kDocumentResource = 129;
inline constexpr int kAboutDialog = 100;
// A document window's splitter: at most 2 by 2 panes, none smaller than 10 by 10.
inline constexpr int kSplitterRows = 2;
inline constexpr int kSplitterColumns = 2;
inline constexpr int kSplitterMinPane = 10;

inline constexpr const char* kTitle = "Zelko Varnosk Setup";
inline constexpr const char* kDocumentTexts = "\nSetup\nSetup\n\n\nSetup.Document\nSetup Document";
// The library and the server's database, both found from the program's own bin folder.
inline constexpr const char* kLibraryName = "libtsetup.so";
inline constexpr const char* kConfigFromBin = "../cfg/vzkscom.cfg";
inline constexpr const char* kModemProgram = "vzkmodem";

}  // namespace vzksetup
