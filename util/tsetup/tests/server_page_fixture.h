#pragma once
// The server identity page as its tests show it: the caller's out buffers with guard bytes
// behind them, the page's fields, and the page shown through the export.
#include <cstring>
#include <string>

#include "page_frame.h"
#include "server_setup_page.h"
#include "templates.h"
#include "testkit/dialog_driver.h"
#include "tsetup_fixture.h"

namespace tsetup_test {

using vzk::ui::Dialog;

constexpr int kPage = tsetup::kServerSetupTemplateId;

// The caller's out buffers, each followed by bytes that must stay as they are.
struct Outs {
  struct Guarded {
    char text[TSETUP_QORINFO_SIZE];
    char guard[16];
  };
  Guarded name, serial, port;
  struct {
    char text[TSETUP_DOMAIN_SIZE];
    char guard[16];
  } domain;
  Outs() {
    for (Guarded* g : {&name, &serial, &port}) {
      std::strcpy(g->text, "unchanged");
      std::memset(g->guard, 'G', sizeof g->guard);
    }
    std::strcpy(domain.text, "unchanged");
    std::memset(domain.guard, 'G', sizeof domain.guard);
  }
  std::string Text() const { return std::string(name.text) + "|" + serial.text + "|" + domain.text + "|" + port.text; }
  bool Intact() const {
    const std::string g(16, 'G');
    for (const Outs::Guarded* x : {&name, &serial, &port})
      if (std::string(x->guard, 16) != g) return false;
    return std::string(domain.guard, 16) == g;
  }
};

inline int32_t ShowPage(QWidget* owner, const std::string& db, Outs& o, int32_t load = 1) {
  return T_GetQorInfo(owner, db.c_str(), o.name.text, o.serial.text, o.domain.text, o.port.text, load);
}

// Types the four fields, in the page's order.
inline testkit::DialogStep& Fill(testkit::DialogStep& step, const std::string& name, const std::string& serial,
                                 const std::string& domain, const std::string& port) {
  return step.Type(tsetup::kFieldName, name)
      .Type(tsetup::kFieldSerial, serial)
      .Type(tsetup::kFieldDomain, domain)
      .Type(tsetup::kFieldPort, port);
}

inline std::string Fields(const Dialog& d) {
  return d.ItemText(tsetup::kFieldName) + "|" + d.ItemText(tsetup::kFieldSerial) + "|" +
         d.ItemText(tsetup::kFieldDomain) + "|" + d.ItemText(tsetup::kFieldPort);
}

}  // namespace tsetup_test
