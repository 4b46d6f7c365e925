// gRPC reports a port it cannot bind with a dump of its own error chain on
// the error output ("Address already in use" and the chain behind it); a
// program that binds says so in its own words. While one of these lives,
// gRPC's logging is off for every thread (a bind takes a moment); when the
// last one goes, it is back at the level GRPC_VERBOSITY asks for.
#pragma once

class GrpcLogSilence
{
public:
    GrpcLogSilence();
    ~GrpcLogSilence();
    GrpcLogSilence(const GrpcLogSilence&) = delete;
    GrpcLogSilence& operator=(const GrpcLogSilence&) = delete;
};
