// Another local account that makes its calls the way an attacker of the
// socket-owner checks does: started as root, it drops to the given user and
// group (setgid, setuid, no supplementary groups) before it opens any
// socket, then makes <count> connections to <host>:<port>, each with one
// call of the gRPC method ("/package.Service/Rpc") with the request given
// in hexadecimal, and after it
//   reset   resets the connection at once (SO_LINGER 0), the call written
//           as raw HTTP/2 frames in one write, no answer waited for;
//   close   closes it at once (a FIN: its socket ends orphaned in the
//           kernel's time-wait table), the same way;
//   answer  waits for the answer, made through gRPC on the socket, and
//           prints "reply <status code> <reply in hexadecimal>";
//   hold    keeps the connection until its standard input ends (the last
//           512 of them: an older one is closed for each new one), the
//           call written as in reset.
// A count of 0 goes on until the standard input ends, and says how far it
// got every 1000 connections ("so far <count>").
// Each socket is bound, when given, to <from> ("127.0.0.1:4711",
// "127.0.0.1"; "vary": a fresh 127.20.x.y address for every connection)
// with SO_REUSEADDR, so that it may share an end that another socket holds
// for a connection elsewhere, and to the device <device> (SO_BINDTODEVICE).
// It prints "local <port>" for the first connection and "made <count>" at
// the end, and ends with 0; 2 when it could not become that user, 3 when
// no connection could be made.
//   zar_race_as_user <uid> <host> <port> <method> <request hex> <how> <count> [<from> [<device>]]

#include "GenericCall.h"
#include "HelperUser.h"

#include <grpcpp/create_channel_posix.h>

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
#include <deque>
#include <string>
#include <vector>

namespace {

// Whether the standard input has ended (without waiting for it).
bool InputEnded()
{
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) != 1)
        return false;
    char byte;
    return ::read(STDIN_FILENO, &byte, 1) <= 0;
}

void WaitForInputEnd()
{
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
}

// An HPACK integer of the prefix bits, the first byte's high bits given.
void PackInteger(std::string& out, unsigned value, int prefixBits, unsigned char high)
{
    const unsigned limit = (1u << prefixBits) - 1;
    if (value < limit) {
        out += char(high | value);
        return;
    }
    out += char(high | limit);
    value -= limit;
    while (value >= 128) {
        out += char(0x80 | (value & 0x7f));
        value >>= 7;
    }
    out += char(value);
}

void PackString(std::string& out, const std::string& text)
{
    PackInteger(out, unsigned(text.size()), 7, 0);
    out += text;
}

// A header field of a name of the static table (its index), not indexed.
void PackIndexedName(std::string& out, unsigned index, const std::string& value)
{
    PackInteger(out, index, 4, 0);
    PackString(out, value);
}

void PackField(std::string& out, const std::string& name, const std::string& value)
{
    out += char(0);
    PackString(out, name);
    PackString(out, value);
}

std::string Frame(unsigned char type, unsigned char flags, unsigned stream, const std::string& payload)
{
    std::string frame;
    frame += char((payload.size() >> 16) & 0xff);
    frame += char((payload.size() >> 8) & 0xff);
    frame += char(payload.size() & 0xff);
    frame += char(type);
    frame += char(flags);
    frame += char((stream >> 24) & 0x7f);
    frame += char((stream >> 16) & 0xff);
    frame += char((stream >> 8) & 0xff);
    frame += char(stream & 0xff);
    return frame + payload;
}

// The whole of a unary gRPC call as a client writes it on a new connection.
std::string RawCall(const std::string& authority, const std::string& method, const std::string& request)
{
    std::string headers;
    headers += char(0x83);  // :method POST
    headers += char(0x86);  // :scheme http
    PackIndexedName(headers, 4, method);     // :path
    PackIndexedName(headers, 1, authority);  // :authority
    PackField(headers, "content-type", "application/grpc");
    PackField(headers, "te", "trailers");
    std::string message(5, '\0');
    message[1] = char((request.size() >> 24) & 0xff);
    message[2] = char((request.size() >> 16) & 0xff);
    message[3] = char((request.size() >> 8) & 0xff);
    message[4] = char(request.size() & 0xff);
    message += request;
    return std::string("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n") + Frame(4, 0, 0, std::string()) +
           Frame(1, 0x4 /* END_HEADERS */, 1, headers) + Frame(0, 0x1 /* END_STREAM */, 1, message);
}

bool SetAddress(const std::string& host, int port, sockaddr_storage* address, socklen_t* length)
{
    *address = {};
    auto* v4 = reinterpret_cast<sockaddr_in*>(address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(address);
    if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(uint16_t(port));
        *length = sizeof(*v4);
        return true;
    }
    if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(uint16_t(port));
        *length = sizeof(*v6);
        return true;
    }
    return false;
}

// A connected socket, bound as asked; -1 on failure.
int Connect(const std::string& host, int port, const std::string& fromHost, int fromPort, const std::string& device,
            int* localPort)
{
    sockaddr_storage address;
    socklen_t length = 0;
    if (!SetAddress(host, port, &address, &length))
        return -1;
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    bool ok = true;
    if (!device.empty())
        ok = ::setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, device.c_str(), socklen_t(device.size())) == 0;
    if (ok && !fromHost.empty()) {
        sockaddr_storage from;
        socklen_t fromLength = 0;
        ok = SetAddress(fromHost, fromPort, &from, &fromLength) &&
             ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) == 0 &&
             ::bind(fd, reinterpret_cast<sockaddr*>(&from), fromLength) == 0;
    }
    if (!ok || ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    sockaddr_storage local = {};
    socklen_t localLength = sizeof(local);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength);
    *localPort = ntohs(local.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&local)->sin_port
                                                  : reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
    return fd;
}

void Answered(int fd, const std::string& target, const std::string& method, const std::string& request)
{
    grpc::GenericStub stub(grpc::CreateInsecureChannelFromFd(target, fd));
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
    grpc::Slice slice(request.data(), request.size());
    grpc::ByteBuffer message(&slice, 1);
    grpc::ByteBuffer reply;
    const grpc::Status status = ZarTest::CallAndWait(stub, context, method, message, &reply);
    std::string hex;
    std::vector<grpc::Slice> slices;
    if (status.ok() && reply.Dump(&slices).ok()) {
        for (const grpc::Slice& piece : slices)
            for (size_t i = 0; i < piece.size(); ++i) {
                char digits[3];
                std::snprintf(digits, sizeof digits, "%02x", unsigned(piece.begin()[i]));
                hex += digits;
            }
    }
    std::printf("reply %d %s\n", int(status.error_code()), hex.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 8 || argc > 10) {
        std::fprintf(stderr,
                     "usage: %s <uid> <host> <port> <method> <request hex> reset|close|answer|hold <count> [<from> "
                     "[<device>]]\n",
                     argv[0]);
        return 1;
    }
    if (!ZarTest::BecomeUser(uid_t(std::strtoul(argv[1], nullptr, 10)))) {
        std::fprintf(stderr, "cannot become user %s: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    const std::string host = argv[2];
    const int port = std::atoi(argv[3]);
    const std::string method = argv[4];
    const std::string request = ZarTest::FromHex(argv[5]);
    const std::string how = argv[6];
    const int count = std::atoi(argv[7]);
    std::string from = argc > 8 ? argv[8] : "";
    const std::string device = argc > 9 ? argv[9] : "";
    const bool vary = from == "vary";
    int fromPort = 0;
    const size_t colon = from.rfind(':');
    if (!vary && colon != std::string::npos && from.find(':') == colon) {
        fromPort = std::atoi(from.c_str() + colon + 1);
        from.resize(colon);
    }
    const std::string authority = host + ":" + std::to_string(port);
    const std::string raw = RawCall(authority, method, request);
    int made = 0;
    std::deque<int> held;
    for (int i = 0; count <= 0 ? !InputEnded() : i < count; ++i) {
        const std::string fromHost =
            vary ? "127.20." + std::to_string((i / 250) % 250 + 1) + "." + std::to_string(i % 250 + 1) : from;
        int localPort = 0;
        const int fd = Connect(host, port, fromHost, fromPort, device, &localPort);
        if (fd < 0)
            continue;
        if (made++ == 0) {
            std::printf("local %d\n", localPort);
            std::fflush(stdout);
        }
        if (count <= 0 && made % 1000 == 0) {
            std::printf("so far %d\n", made);
            std::fflush(stdout);
        }
        if (how == "answer") {
            Answered(fd, authority, method, request);
            continue;
        }
        if (::write(fd, raw.data(), raw.size()) != ssize_t(raw.size())) {
            ::close(fd);
            continue;
        }
        if (how == "hold") {
            if (held.size() >= 512) {
                ::close(held.front());
                held.pop_front();
            }
            held.push_back(fd);
            continue;
        }
        if (how == "reset") {
            const linger now = {1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof(now));
        }
        ::close(fd);
    }
    if (how == "hold") {
        WaitForInputEnd();
        for (const int fd : held)
            ::close(fd);
    }
    std::printf("made %d\n", made);
    std::fflush(stdout);
    return made > 0 ? 0 : 3;
}
