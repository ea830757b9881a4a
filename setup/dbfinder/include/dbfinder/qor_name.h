#pragma once
// The name of the QOR at an address "host,port": the QOR answering there (its enumeration
// answer for exactly that host and port), else the host's name from a reverse look-up (its
// first label, upper-cased).
#include <string>

namespace dbfinder {

// The QOR whose enumeration answer is for key ("host,port", compared without regard to
// case): its name's length, and the name in *name; 0 when none answered for it.
int LookUpQorNameByAddress(const std::string& key, std::string* name);

// The host name of a dotted IPv4 address, cut to its first label and upper-cased; empty
// when the address is none or has no name.
std::string HostLabelOfAddress(const std::string& address);

// Both, in that order; empty when neither names the QOR. A value without a comma is a host
// address with the default port.
std::string FindQorName(const std::string& qorAddress);

}  // namespace dbfinder
