#pragma once
// The action kinds that the codec knows, found by their keyword without regard to case.
namespace vzkmon::alerter {

enum class ActionKind {
  kNone,
  kStandard,
  kForward,
  kSystemLog,
  kOpenView,
  kTivoli,
  kSnmpTrap,
  kPage,
  kEmail,
  kSmtpEmail,
  kExternal,
  kNamedPipe,
};

// kNone for a null or unknown keyword.
ActionKind ActionKindOf(const char* keyword);

}  // namespace vzkmon::alerter
