#include "vzkmon/logged_in_qor_name.h"

std::string& LoggedInQorName() {
  static std::string name;
  return name;
}
