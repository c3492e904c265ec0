/*
 * Starts the version server for a test and sends it raw HTTP requests over loopback. Startup
 * passes the chosen port back through a file, and a failed start leaves the port at 0. A request
 * that gets no usable answer returns status 0 with an empty body.
 */
#include "VersionServerRun.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace versionservertest {

RawReply rawRequest(int port, const std::string& method, const std::string& target)
{
    RawReply reply;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Limits each single recv to five seconds, not the whole exchange.
    const timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return reply;
    }
    const std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char chunk[4096];
    // Reads until the peer closes, or an error or timeout gives -1.
    for (ssize_t got; (got = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
        answer.append(chunk, size_t(got));
    ::close(fd);
    const size_t space = answer.find(' ');
    const size_t bodyAt = answer.find("\r\n\r\n");
    if (space == std::string::npos || bodyAt == std::string::npos)
        return reply;
    // In "HTTP/1.1 404 Not Found" the first space precedes 404, and atoi stops at the next one.
    reply.status = std::atoi(answer.c_str() + space + 1);
    reply.body = answer.substr(bodyAt + 4);
    return reply;
}

RunningServer::RunningServer(const std::string& root)
{
    const std::string portFile = _dir.str() + "port";
    _program = std::make_unique<testsupport::BackgroundProgram>(
        GC_VERSION_SERVER, std::vector<std::string>{"--root", root, "--port-file", portFile});
    // The port file is read only once the server has announced itself.
    if (_program->waitForOutput("serving "))
        _port = std::atoi(testsupport::readWholeFile(portFile).c_str());
}

} // namespace versionservertest
