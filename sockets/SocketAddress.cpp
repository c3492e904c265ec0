/*
 * Turns a host and port into socket addresses through getaddrinfo, and such addresses back into
 * text. Results are copied into sockaddr_storage, so they outlive the resolver's list, and the
 * stored family tells which concrete type to read them as.
 */
#include "sockets/SocketAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>

namespace fwsockets {

std::string SocketAddress::ToString() const
{
    char text[INET6_ADDRSTRLEN] = {};
    if (Family() == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&storage);
        inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        // The port is stored in network byte order. The brackets keep its colon apart from those
        // of the address.
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(a->sin6_port));
    }
    if (Family() == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&storage);
        inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(a->sin_port));
    }
    return "?";
}

namespace {

std::string withoutBrackets(const std::string& host)
{
    // getaddrinfo takes no brackets, so "[::1]" becomes "::1"; an empty "[]" is passed on
    // unchanged.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

} // namespace

bool ResolveAddresses(const std::string& host, uint16_t port, std::vector<SocketAddress>& addresses,
                      std::string& error)
{
    addresses.clear();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the resolver may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(withoutBrackets(host).c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) {
        error = gai_strerror(rc);
        return false;
    }
    for (const addrinfo* it = found; it; it = it->ai_next) {
        // Skips an entry that would overrun the storage in the copy below.
        if (it->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        SocketAddress address;
        std::memcpy(&address.storage, it->ai_addr, it->ai_addrlen);
        address.length = it->ai_addrlen;
        addresses.push_back(address);
    }
    freeaddrinfo(found);
    if (addresses.empty())
        error = "no TCP address";
    return !addresses.empty();
}

} // namespace fwsockets
