#!/usr/bin/env python3
"""A client of the main program's Python API built the way a user builds
one: Debian's python3-grpcio and python3-protobuf and the modules that
protoc generates from the project's Python.proto.

usage: api_client.py <folder of Python_pb2.py> <port> ping <id>
       api_client.py <folder of Python_pb2.py> <port> together

ping prints "pong <id>"; together sends ShowGui and HideGui from two threads
at the same moment and prints "together ok" once both are answered.
"""
import sys
import threading

sys.path.insert(0, sys.argv[1])

import grpc  # noqa: E402
import Python_pb2  # noqa: E402
import Python_pb2_grpc  # noqa: E402


def main():
    port = int(sys.argv[2])
    command = sys.argv[3]
    channel = grpc.insecure_channel("127.0.0.1:%d" % port)
    grpc.channel_ready_future(channel).result(timeout=30)
    stub = Python_pb2_grpc.PythonGrpcStub(channel)

    if command == "ping":
        reply = stub.Ping(Python_pb2.PingRequest(pingId=int(sys.argv[4])), timeout=30)
        print("pong %d" % reply.pongId)
        return 0

    if command == "together":
        start = threading.Barrier(2)
        errors = []

        def call(method):
            try:
                start.wait(timeout=30)
                method(Python_pb2.Empty(), timeout=60)
            except Exception as error:  # reported below, the test reads it
                errors.append("%s: %s" % (method, error))

        threads = [threading.Thread(target=call, args=(stub.ShowGui,)),
                   threading.Thread(target=call, args=(stub.HideGui,))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        if errors:
            print("\n".join(errors), file=sys.stderr)
            return 1
        print("together ok")
        return 0

    print("unknown command %s" % command, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
