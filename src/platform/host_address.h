#pragma once
#include <optional>
#include <string>

namespace vx::platform {

// Resolves a host name or address text for a TCP connection (getaddrinfo
// with stream socket and TCP hints) and gives the first address back as
// numeric text ("192.168.1.20", "::1"), without a port. None when the name
// does not resolve.
std::optional<std::string> ResolveHostAddress(const std::string& host);

}  // namespace vx::platform
