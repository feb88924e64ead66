#pragma once
// A loopback server that takes a connection and never answers: a transfer to it stays running until
// it is stopped.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pvtest {

class SilentPeer {
public:
    SilentPeer() = default;
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;
    ~SilentPeer()
    {
        if (m_peer >= 0)
            ::close(m_peer);
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Listens on a free port of 127.0.0.1 (then in port).
    bool listen()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(m_fd, 4) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return false;
        port = ntohs(a.sin_port);
        return true;
    }

    // Takes the first connection (waits up to 30 s); false when none came.
    bool accepted()
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 30000) != 1)
            return false;
        m_peer = ::accept(m_fd, nullptr, nullptr);
        return m_peer >= 0;
    }

    // Whether the taken connection was closed by the client (what it sent is read and dropped);
    // waits up to 30 s.
    bool closedByClient()
    {
        char buffer[4096];
        for (int waited = 0; m_peer >= 0 && waited < 300; ++waited) {
            pollfd p{m_peer, POLLIN, 0};
            if (::poll(&p, 1, 100) != 1)
                continue;
            const ssize_t n = ::recv(m_peer, buffer, sizeof buffer, 0);
            if (n <= 0)
                return true;
        }
        return false;
    }

    int port = 0;

private:
    int m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int m_peer = -1;
};

} // namespace pvtest
