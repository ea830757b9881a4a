/*
 * Holds one process-wide name, empty until assigned through the returned reference.
 */
#include "vzkmon/logged_in_qor.h"

std::string& LoggedInQorName() {
  static std::string name;
  return name;
}
