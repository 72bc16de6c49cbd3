// The shell's "open" for a web address: xdg-open, started without a shell.
//
// The address is passed as the one argument of xdg-open, so nothing in it is
// ever interpreted as a command or an option; only http and https addresses
// are opened. The launcher is not waited for.
#pragma once

#include <string>

namespace kv {

// Whether OpenWebAddress would accept this address.
bool IsWebAddress(const std::string& address);
// Starts xdg-open on the address; false if it was refused or could not be started.
bool OpenWebAddress(const std::string& address);

}  // namespace kv
