// One unary call through a generic stub, waited for: the test helpers that
// call as another account make their calls with raw bytes, given to them in
// hexadecimal.
#pragma once

#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>

#include <condition_variable>
#include <mutex>
#include <string>

namespace ZarTest {

// The bytes that the hexadecimal text ("0a03") stands for.
inline std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

inline grpc::Status CallAndWait(grpc::GenericStub& stub, grpc::ClientContext& context, const std::string& method,
                                const grpc::ByteBuffer& request, grpc::ByteBuffer* reply)
{
    grpc::Status status;
    bool done = false;
    std::mutex mutex;
    std::condition_variable finished;
    stub.UnaryCall(&context, method, grpc::StubOptions(), &request, reply, [&](grpc::Status result) {
        std::lock_guard<std::mutex> lock(mutex);
        status = result;
        done = true;
        finished.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [&] { return done; });
    return status;
}

}  // namespace ZarTest
