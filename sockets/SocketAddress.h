#pragma once
// A resolved IPv4 or IPv6 peer address, and name resolution into a list of them.

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fwsockets {

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int Family() const { return storage.ss_family; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
    // "127.0.0.1:80" or "[::1]:80".
    std::string ToString() const;
};

// Every TCP address of host (a name, a dotted IPv4 address or an IPv6 address, with or without
// brackets) in the resolver's order. False with a reason when there is none. Blocks while it
// resolves a name.
bool ResolveAddresses(const std::string& host, uint16_t port, std::vector<SocketAddress>& addresses,
                      std::string& error);

} // namespace fwsockets
