// One unary call through a generic stub, waited for: the test helpers that
// call as another account make their calls with raw bytes.
#pragma once

#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>

#include <condition_variable>
#include <mutex>
#include <string>

namespace ZarTest {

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
