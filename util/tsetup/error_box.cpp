/*
 * Picks a wording by box number, puts number and path into it, and shows the result in a message
 * box.
 */
#include "error_box.h"

#include <string>

#include "vzk/ui/notifier.h"

namespace tsetup {
namespace {

constexpr const char* kTitle = "TSETUP.DLL";

}  // namespace

void ConfigErrorBox(int number, const char* path) {
  // A null path becomes an empty text, since a std::string must not be built from a null pointer.
  const std::string file = path != nullptr ? path : "";
  const std::string n = std::to_string(number);
  std::string text;
  switch (number) {
    case 3:
    case 4:
      text = "Error " + n + ":Unable to open Config File " + file + "!";
      break;
    case 6:
      text = "Error 6:Unable to open Config File\n\n" + file + "\nin write mode!";
      break;
    case 7:
      text = "Error 7:Unable to save MAPI information!";
      break;
    // Boxes 1, 2 and 5 follow failed exclusive opens and share this text; a number without a case
    // of its own lands here too.
    default:
      text = "Error " + n + ":Unable to open Config File\n\n" + file + "\nin exclusive mode!";
      break;
  }
  vzk::ui::MessageBox(nullptr, text, kTitle, vzk::ui::kMbOk | vzk::ui::kMbIconExclamation);
}

}  // namespace tsetup
