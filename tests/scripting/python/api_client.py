#!/usr/bin/env python3
"""A client of the main program's Python API built the way a user builds
one: Debian's python3-grpcio and python3-protobuf and the modules that
protoc generates from the project's Python.proto.

usage: api_client.py <folder of Python_pb2.py> <port> ping <id>
       api_client.py <folder of Python_pb2.py> <port> together
       api_client.py <folder of Python_pb2.py> <port> calls (<rpc> <json>)...
       api_client.py <folder of Python_pb2.py> <port> msgstream-ping <id>
       api_client.py <folder of Python_pb2.py> <port> msgstream-start

ping prints "pong <id>"; together sends ShowGui and HideGui from two threads
at the same moment and prints "together ok" once both are answered.
calls sends each request (the request message as JSON) in turn and prints
one line "<rpc> <json>" per response message, with the fields named as in
the .proto and sorted. msgstream-ping sends a ping on the event stream and
prints every reply until the stream ends; msgstream-start sends a start,
prints its reply and the next message (the test pushes an event once the
stream runs), then sends a stop and prints the replies until the end.
"""
import json
import queue
import sys
import threading

sys.path.insert(0, sys.argv[1])

import grpc  # noqa: E402
import Python_pb2  # noqa: E402
import Python_pb2_grpc  # noqa: E402
from google.protobuf import json_format  # noqa: E402
from google.protobuf import message as message_module  # noqa: E402


def show(message):
    return json.dumps(json_format.MessageToDict(message, preserving_proto_field_name=True),
                      sort_keys=True, separators=(",", ":"))


def calls(stub, pairs):
    for rpc, text in zip(pairs[0::2], pairs[1::2]):
        method = getattr(stub, rpc)
        descriptor = Python_pb2.DESCRIPTOR.services_by_name["PythonGrpc"].methods_by_name[rpc]
        request = json_format.Parse(text, getattr(Python_pb2, descriptor.input_type.name)())
        answer = method(request, timeout=60)
        if isinstance(answer, message_module.Message):
            print("%s %s" % (rpc, show(answer)))
        else:
            for message in answer:
                print("%s %s" % (rpc, show(message)))
    return 0


def msgstream(stub, first):
    requests = queue.Queue()

    def feed():
        while True:
            request = requests.get()
            if request is None:
                return
            yield request

    requests.put(first)
    replies = stub.MsgStream(feed(), timeout=60)
    try:
        if first.start:
            print("MsgStream %s" % show(next(replies)))
            print("MsgStream %s" % show(next(replies)))
            requests.put(Python_pb2.MsgStreamRequest(stop=True))
        for reply in replies:
            print("MsgStream %s" % show(reply))
        print("MsgStream end")
    finally:
        requests.put(None)
    return 0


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

    if command == "calls":
        return calls(stub, sys.argv[4:])

    if command == "msgstream-ping":
        return msgstream(stub, Python_pb2.MsgStreamRequest(ping=int(sys.argv[4])))

    if command == "msgstream-start":
        return msgstream(stub, Python_pb2.MsgStreamRequest(start=True))

    print("unknown command %s" % command, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
