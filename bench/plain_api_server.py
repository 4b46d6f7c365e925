#!/usr/bin/env python3
"""The peer of api_bench.py: a plain gRPC server of the scripting API's own
Python.proto, built the way a user builds one (Debian's python3-grpcio and
python3-protobuf, the modules protoc generates from the .proto), that
answers at once from what it holds: Ping with its id, GetCaptureState with
a fixed state, GetTriggerPosition with a fixed number. No caller check, no
hand-over to another thread: what any gRPC server of the same .proto costs.

usage: plain_api_server.py <folder of Python_pb2.py>

It listens on 127.0.0.1 at a port the system chooses, prints
"plain port <port>" and serves until its standard input ends.
"""
import concurrent.futures
import sys

sys.path.insert(0, sys.argv[1])

import grpc  # noqa: E402
import Python_pb2 as api  # noqa: E402
import Python_pb2_grpc as api_grpc  # noqa: E402


class Plain(api_grpc.PythonGrpcServicer):
    def Ping(self, request, context):
        return api.PingReply(pongId=request.pingId)

    def GetCaptureState(self, request, context):
        return api.CaptureState(state="Capturing...", success=api.Success(success=True))

    def GetTriggerPosition(self, request, context):
        return api.ValueLong(value=32)


def main():
    server = grpc.server(concurrent.futures.ThreadPoolExecutor(max_workers=16))
    api_grpc.add_PythonGrpcServicer_to_server(Plain(), server)
    port = server.add_insecure_port("127.0.0.1:0")
    server.start()
    print("plain port %d" % port, flush=True)
    sys.stdin.read()
    server.stop(1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
