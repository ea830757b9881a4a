#pragma once
// Message boxes, beeps, tones and help requests go through one replaceable notifier, so that
// tests read what a program would have shown and choose the answer. The desktop notifier
// shows Qt message boxes, beeps through Qt (a tone too: the desktop offers no tone generator
// to rely on) and writes help requests to standard error (there is no help engine on this
// platform).
#include <cstdint>
#include <string>

class QWidget;

namespace vzk::ui {

// Buttons (low four bits), icon (next four) and default button of a message box.
enum : uint32_t {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbAbortRetryIgnore = 0x2,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
  kMbRetryCancel = 0x5,
  kMbButtonsMask = 0xF,
  kMbIconStop = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconExclamation = 0x30,
  kMbIconInformation = 0x40,
  kMbIconMask = 0xF0,
  kMbDefaultButton2 = 0x100,
  kMbDefaultButton3 = 0x200,
  kMbDefaultMask = 0xF00,
};

// The answer of a message box (and the results of dialogs).
enum : int {
  kIdOk = 1,
  kIdCancel = 2,
  kIdAbort = 3,
  kIdRetry = 4,
  kIdIgnore = 5,
  kIdYes = 6,
  kIdNo = 7,
};

// Beep sounds: the plain beep, or the sound of a message-box icon.
inline constexpr uint32_t kBeepSimple = 0xFFFFFFFFu;
inline constexpr uint32_t kBeepDefault = 0;

enum class HelpCommand {
  kKeyword,   // look the keyword up in the file
  kContext,   // open the topic of a context number
  kContents,  // the file's contents or index
  kHelpOnHelp,
  kQuit,
};

struct HelpRequest {
  std::string file;
  HelpCommand command = HelpCommand::kKeyword;
  std::string keyword;
  uint32_t context = 0;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Returns the button chosen (kIdOk ...).
  virtual int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, uint32_t flags) = 0;
  virtual void Beep(uint32_t sound) = 0;
  // A tone of hz for ms milliseconds; the base beeps.
  virtual void Tone(uint32_t hz, uint32_t ms);
  // False when the help could not be shown.
  virtual bool Help(QWidget* owner, const HelpRequest& request) = 0;
};

// Installs a notifier (not owned); nullptr restores the desktop one.
void SetNotifier(Notifier* notifier);
Notifier& GetNotifier();

// The answer of the default button of a message box with these flags.
int DefaultAnswer(uint32_t flags);

inline int MessageBox(QWidget* owner, const std::string& text, const std::string& caption = "",
                      uint32_t flags = kMbOk) {
  return GetNotifier().MessageBox(owner, text, caption, flags);
}
inline void MessageBeep(uint32_t sound = kBeepSimple) { GetNotifier().Beep(sound); }
inline void Tone(uint32_t hz, uint32_t ms) { GetNotifier().Tone(hz, ms); }
inline bool ShowHelp(QWidget* owner, const HelpRequest& request) { return GetNotifier().Help(owner, request); }

}  // namespace vzk::ui
