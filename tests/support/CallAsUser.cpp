// Another local account, for the tests of servers that serve their own user
// only: started as root, it drops to the given user and group (setgid,
// setuid, no supplementary groups) before it opens any socket, then
//   CallAsUser <uid> grpc <target> <method> [<key>=<value>]
//       calls the gRPC method ("/package.Service/Rpc") with an empty request
//       (and that metadata) and prints "status <code> <message>";
//   CallAsUser <uid> hold <host> <port> [<local port>]
//       connects over TCP (from the local port when one is given, which it
//       binds with SO_REUSEADDR, so that it may share an end that another
//       socket holds for a connection elsewhere), prints "local <port>" and
//       keeps the connection until its standard input ends;
//   CallAsUser <uid> line <host> <port> <text>
//       connects over TCP, prints "local <port>", sends the text and a line
//       end, and prints what comes back as "reply <bytes>" once the other
//       end closed the connection, or "silent <bytes>" when it kept it open
//       for 10 s;
//   CallAsUser <uid> repeat <target> <method> <request in hexadecimal>
//       calls the gRPC method with that request one call after the other,
//       as fast as the server answers, until its standard input ends, then
//       prints "calls <count>";
//   CallAsUser <uid> stream <target> <method> <message in hexadecimal> [<ms>]
//       opens a streaming call of the method (client or both sides
//       streaming), sends the message, prints "sent" and keeps the call
//       open until its standard input ends (sending the message again
//       every <ms> when given, and printing "cut" when the server ended
//       the call), then cancels it;
//   CallAsUser <uid> flood <host> <port> <count>
//       opens that many TCP connections to the IPv4 address at once, sends
//       nothing, prints "open <count opened>" and keeps them until its
//       standard input ends.
// It ends with 0 once it did so, 2 when it could not become that user, 3
// when the connection could not be made.

#include "GenericCall.h"
#include "HelperUser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

int CallGrpc(const std::string& target, const std::string& method, const std::string& metadata)
{
    auto channel = grpc::CreateChannel(target, grpc::InsecureChannelCredentials());
    grpc::GenericStub stub(channel);
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
    const size_t equals = metadata.find('=');
    if (equals != std::string::npos)
        context.AddMetadata(metadata.substr(0, equals), metadata.substr(equals + 1));
    // An empty message: every field at its default.
    grpc::Slice nothing("", 0);
    grpc::ByteBuffer request(&nothing, 1);
    grpc::ByteBuffer reply;
    const grpc::Status status = ZarTest::CallAndWait(stub, context, method, request, &reply);
    std::printf("status %d %s\n", int(status.error_code()), status.error_message().c_str());
    std::fflush(stdout);
    return 0;
}

int Repeat(const std::string& target, const std::string& method, const std::string& hex)
{
    const std::string bytes = ZarTest::FromHex(hex);
    auto channel = grpc::CreateChannel(target, grpc::InsecureChannelCredentials());
    grpc::GenericStub stub(channel);
    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    std::thread caller([&] {
        while (!stop) {
            grpc::ClientContext context;
            context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
            grpc::Slice slice(bytes.data(), bytes.size());
            grpc::ByteBuffer request(&slice, 1);
            grpc::ByteBuffer reply;
            ZarTest::CallAndWait(stub, context, method, request, &reply);
            ++calls;
        }
    });
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    stop = true;
    caller.join();
    std::printf("calls %ld\n", long(calls));
    std::fflush(stdout);
    return 0;
}

int Stream(const std::string& target, const std::string& method, const std::string& hex, int everyMs)
{
    const std::string bytes = ZarTest::FromHex(hex);
    auto channel = grpc::CreateChannel(target, grpc::InsecureChannelCredentials());
    grpc::GenericStub stub(channel);
    grpc::ClientContext context;
    grpc::CompletionQueue queue;
    auto call = stub.PrepareCall(&context, method, &queue);
    void* tag = nullptr;
    bool ok = false;
    call->StartCall(reinterpret_cast<void*>(1));
    if (!queue.Next(&tag, &ok) || !ok)
        return 3;
    const auto send = [&] {
        grpc::Slice slice(bytes.data(), bytes.size());
        grpc::ByteBuffer message(&slice, 1);
        call->Write(message, reinterpret_cast<void*>(2));
        return queue.Next(&tag, &ok) && ok;
    };
    if (!send())
        return 3;
    std::printf("sent\n");
    std::fflush(stdout);
    bool cut = false;
    for (;;) {
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, everyMs > 0 ? everyMs : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0) {
            char byte;
            if (::read(STDIN_FILENO, &byte, 1) <= 0)
                break;
            continue;
        }
        if (!cut && everyMs > 0 && !send()) {
            cut = true;
            std::printf("cut\n");
            std::fflush(stdout);
        }
    }
    context.TryCancel();
    grpc::Status status;
    call->Finish(&status, reinterpret_cast<void*>(3));
    queue.Next(&tag, &ok);
    queue.Shutdown();
    while (queue.Next(&tag, &ok)) {
    }
    return 0;
}

// A connected socket (from the local port when one is given, bound with
// SO_REUSEADDR), its local port printed as "local <port>"; -1 on failure.
int Connect(const char* host, int port, int localPort)
{
    sockaddr_storage address = {};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (::inet_pton(AF_INET, host, &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(uint16_t(port));
        length = sizeof(*v4);
    } else if (::inet_pton(AF_INET6, host, &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(uint16_t(port));
        length = sizeof(*v6);
    } else {
        return -1;
    }
    const int fd = ::socket(address.ss_family, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (localPort > 0) {
        const int on = 1;
        sockaddr_storage from = address;
        if (from.ss_family == AF_INET)
            reinterpret_cast<sockaddr_in*>(&from)->sin_port = htons(uint16_t(localPort));
        else
            reinterpret_cast<sockaddr_in6*>(&from)->sin6_port = htons(uint16_t(localPort));
        if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&from), length) != 0)
            return -1;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0)
        return -1;
    sockaddr_storage local = {};
    socklen_t localLength = sizeof(local);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength);
    const int boundPort = ntohs(local.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&local)->sin_port
                                                           : reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
    std::printf("local %d\n", boundPort);
    std::fflush(stdout);
    return fd;
}

int Hold(const char* host, int port, int localPort)
{
    const int fd = Connect(host, port, localPort);
    if (fd < 0)
        return 3;
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    ::close(fd);
    return 0;
}

int Flood(const char* host, int port, int count)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    if (::inet_pton(AF_INET, host, &address.sin_addr) != 1)
        return 3;
    // All at once, as a flood comes: each connect goes on while the next
    // starts, and those the server's queue could not take yet are sent
    // again by the system.
    std::vector<pollfd> pending;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0)
            break;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 && errno != EINPROGRESS) {
            ::close(fd);
            break;
        }
        pending.push_back({fd, POLLOUT, 0});
    }
    std::vector<int> held;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pending.empty() && std::chrono::steady_clock::now() < until) {
        if (::poll(pending.data(), nfds_t(pending.size()), 100) < 0 && errno != EINTR)
            break;
        for (size_t i = pending.size(); i-- > 0;) {
            if (pending[i].revents == 0)
                continue;
            int error = 0;
            socklen_t length = sizeof(error);
            ::getsockopt(pending[i].fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error == 0)
                held.push_back(pending[i].fd);
            else
                ::close(pending[i].fd);
            pending.erase(pending.begin() + long(i));
        }
    }
    for (const pollfd& left : pending)
        ::close(left.fd);
    std::printf("open %d\n", int(held.size()));
    std::fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    for (const int fd : held)
        ::close(fd);
    return 0;
}

int SendLine(const char* host, int port, const std::string& text)
{
    const int fd = Connect(host, port, 0);
    if (fd < 0)
        return 3;
    const std::string line = text + "\n";
    if (::write(fd, line.data(), line.size()) != ssize_t(line.size()))
        return 3;
    std::string reply;
    bool closed = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!closed && std::chrono::steady_clock::now() < until) {
        pollfd wait = {fd, POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got <= 0)
            closed = true;
        else
            reply.append(buffer, size_t(got));
    }
    std::printf("%s %s\n", closed ? "reply" : "silent", reply.c_str());
    std::fflush(stdout);
    ::close(fd);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6 && argc != 7) {
        std::fprintf(stderr,
                     "usage: %s <uid> grpc <target> <method> [<key>=<value>] | <uid> hold <host> <port> [<local port>]"
                     " | <uid> line <host> <port> <text> | <uid> repeat <target> <method> <request in hexadecimal>"
                     " | <uid> stream <target> <method> <message in hexadecimal> [<ms>]"
                     " | <uid> flood <host> <port> <count>\n",
                     argv[0]);
        return 1;
    }
    if (!ZarTest::BecomeUser(uid_t(std::strtoul(argv[1], nullptr, 10)))) {
        std::fprintf(stderr, "cannot become user %s: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    const std::string mode = argv[2];
    if (mode == "grpc")
        return CallGrpc(argv[3], argv[4], argc == 6 ? argv[5] : "");
    if (mode == "hold")
        return Hold(argv[3], std::atoi(argv[4]), argc == 6 ? std::atoi(argv[5]) : 0);
    if (mode == "line" && argc == 6)
        return SendLine(argv[3], std::atoi(argv[4]), argv[5]);
    if (mode == "repeat" && argc == 6)
        return Repeat(argv[3], argv[4], argv[5]);
    if (mode == "stream" && argc >= 6)
        return Stream(argv[3], argv[4], argv[5], argc == 7 ? std::atoi(argv[6]) : 0);
    if (mode == "flood" && argc == 6)
        return Flood(argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    return 1;
}
