#!/usr/bin/env python3
"""Script calls where users wait: the main program's Python API against a
plain gRPC server of the same Python.proto (plain_api_server.py), both
measured in this run by the same Python client (Debian's python3-grpcio).

usage: api_bench.py BUILD_DIR [--pings N] [--captures N] [--pollers N] [--period-ms MS]
                    [--client PROGRAM]

ping   a lone client's Ping, N times in rounds that alternate between the
       program and the plain server: median and 99th percentile of each.
       The program is the Drune Client edition, headless, started as Halvern
       starts it (-python_api with the port handed back over a local socket
       and a caller uuid), so every call passes the caller checks.
polls  --pollers clients (each a process of its own) call GetCaptureState
       and GetTriggerPosition every --period-ms while a further client runs
       --captures captures one after the other on the stand-in unit
       (DruneStandin with the demo unit and project, capture states of 5 ms);
       then the same pollers against the plain server: 50th and 99th
       percentile and maximum of every poll's time. Every poll must be
       answered (a state, a success); every capture must end "Done".

--client measures another build of the Drune Client edition (an earlier one,
for figures before and after a change) with the rest of BUILD_DIR.

Output, one line each (the times in milliseconds):
  ping ours <median> <p99> plain <median> <p99>
  polls ours <p50> <p99> <max> <count> plain <p50> <p99> <max> <count> captures <done>
Progress goes to stderr. Exit status 0 only when everything was answered.
"""
import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


class BenchError(Exception):
    pass


def log(text):
    sys.stderr.write(text + "\n")
    sys.stderr.flush()


def percentile(values, fraction):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def read_line(stream, prefix, seconds, process):
    """The rest of the first line of the stream that starts with prefix."""
    deadline = time.monotonic() + seconds
    found = []

    def reader():
        for line in stream:
            if line.startswith(prefix):
                found.append(line[len(prefix):].strip())
                return

    thread = threading.Thread(target=reader, daemon=True)
    thread.start()
    while not found and time.monotonic() < deadline and process.poll() is None:
        thread.join(0.05)
    if not found:
        raise BenchError("%s printed no line \"%s...\"" % (process.args[0], prefix))
    return found[0]


def start_client(program, env, modules_env, project):
    """The Drune Client edition, headless, with the port reported over a local
    socket named by a fresh uuid that every call must name."""
    name = str(uuid.uuid4())
    folder = (os.environ.get("TMPDIR") or "/tmp").rstrip("/") or "/"
    path = os.path.join(folder, name)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(1)
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        first = probe.getsockname()[1]
    try:
        process = subprocess.Popen([program, "-ui_mode", "headless", "-python_api:%d" % first,
                                    "-python_uuid:" + name, "-project", project],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   env=env)
        listener.settimeout(60)
        try:
            peer, _ = listener.accept()
        except socket.timeout:
            process.kill()
            raise BenchError("the program did not report its Python API port")
        data = b""
        with peer:
            peer.settimeout(10)
            while True:
                piece = peer.recv(64)
                if not piece:
                    break
                data += piece
        return process, int(data.decode("ascii")), name
    finally:
        listener.close()
        os.unlink(path)


def poll_worker(modules, target, name, period_ms):
    """One polling client: polls until its standard input ends, then prints
    every poll's time and the number of wrong answers as one JSON line."""
    sys.path.insert(0, modules)
    import grpc
    import Python_pb2 as api
    import Python_pb2_grpc as api_grpc
    channel = grpc.insecure_channel(target)
    grpc.channel_ready_future(channel).result(timeout=30)
    stub = api_grpc.PythonGrpcStub(channel)
    metadata = (("console-uuid", name),)
    print("ready", flush=True)
    stop = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), stop.set()), daemon=True).start()
    times = []
    wrong = []
    while not stop.is_set():
        started = time.perf_counter()
        state = stub.GetCaptureState(api.Empty(), metadata=metadata, timeout=60)
        middle = time.perf_counter()
        stub.GetTriggerPosition(api.Empty(), metadata=metadata, timeout=60)
        ended = time.perf_counter()
        times += [(middle - started) * 1000, (ended - middle) * 1000]
        if not state.success.success or not state.state:
            wrong.append(state.success.errMsg or "an empty state")
        stop.wait(period_ms / 1000.0)
    print(json.dumps({"times": times, "wrong": wrong[:5], "wrongCount": len(wrong)}), flush=True)
    return 0


class Pollers:
    def __init__(self, count, modules, target, name, period_ms):
        self.processes = [subprocess.Popen([sys.executable, os.path.abspath(__file__), "--poll-worker", modules, target,
                                            name, str(period_ms)],
                                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, universal_newlines=True)
                          for _ in range(count)]
        for process in self.processes:
            read_line(process.stdout, "ready", 60, process)

    def stop(self):
        times = []
        wrong = []
        for process in self.processes:
            process.stdin.close()
        for process in self.processes:
            out = process.stdout.read()
            if process.wait(timeout=120) != 0:
                raise BenchError("a poller ended with %d" % process.returncode)
            result = json.loads(out.strip().splitlines()[-1])
            times += result["times"]
            wrong += result["wrong"]
        if wrong:
            raise BenchError("a poller got %s" % wrong[0])
        return times


def ping_rounds(stubs, api, metadata, pings):
    """Lone Pings, in rounds that alternate between the servers, so that both
    meet the same load of the machine."""
    times = {key: [] for key in stubs}
    rounds = 10
    for stub in stubs.values():
        for i in range(100):
            stub.Ping(api.PingRequest(pingId=i), metadata=metadata, timeout=30)
    for round_number in range(rounds):
        for key, stub in stubs.items():
            for i in range(max(1, pings // rounds)):
                started = time.perf_counter()
                reply = stub.Ping(api.PingRequest(pingId=i + 1), metadata=metadata, timeout=30)
                times[key].append((time.perf_counter() - started) * 1000)
                if reply.pongId != i + 1:
                    raise BenchError("the %s server answered Ping %d with %d" % (key, i + 1, reply.pongId))
    return times


def checked(what, success):
    if not success.success:
        raise BenchError("%s failed (0x%08x): %s" % (what, success.errCode & 0xFFFFFFFF, success.errMsg.strip()))


def capture_runs(stub, api, metadata, captures):
    unit = "Capture Unit 1"
    done = 0
    for _ in range(captures):
        checked("CaptureStart", stub.CaptureStart(api.CaptureStartRequest(cuName=unit), metadata=metadata,
                                                  timeout=60))
        deadline = time.monotonic() + 60
        while True:
            state = stub.GetCaptureState(api.Empty(), metadata=metadata, timeout=60).state
            if state == "Done":
                done += 1
                break
            if "error" in state or "aborted" in state or time.monotonic() > deadline:
                raise BenchError("a capture ended in state \"%s\"" % state)
            time.sleep(0.02)
    return done


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--poll-worker":
        return poll_worker(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]))
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--pings", type=int, default=2000)
    parser.add_argument("--captures", type=int, default=40)
    parser.add_argument("--pollers", type=int, default=8)
    parser.add_argument("--period-ms", type=int, default=10)
    parser.add_argument("--client", help="the Drune Client program (default: BUILD_DIR/bin/DruneClient)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    modules = os.path.join(build, "tests", "scripting", "python")
    for needed in [os.path.join(modules, "Python_pb2.py"), os.path.join(build, "bin", "DruneClient"),
                   os.path.join(build, "bin", "DruneStandin")]:
        if not os.path.exists(needed):
            log("api_bench: %s is missing: build DruneClient DruneStandin scripting_python_client first" % needed)
            return 1
    sys.path.insert(0, modules)
    import grpc
    import Python_pb2 as api
    import Python_pb2_grpc as api_grpc

    work = tempfile.mkdtemp(prefix="api-bench-")
    started = []
    try:
        config = json.load(open(os.path.join(SOURCE, "standins", "unit", "demo-unit.json")))
        config["captureStepMs"] = 5
        with open(os.path.join(work, "unit.json"), "w") as out:
            json.dump(config, out)
        unit = subprocess.Popen([os.path.join(build, "bin", "DruneStandin"), "--storage", os.path.join(work, "unit"),
                                 "--config", os.path.join(work, "unit.json"), "--address", "127.0.0.1",
                                 "--dmt-port", "0", "--kh-port", "0", "--discovery-port", "0"],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                universal_newlines=True)
        started.append(unit)
        ports = read_line(unit.stdout, "DruneStandin ready ", 30, unit)
        project = os.path.join(work, "demo.dpf")
        shutil.copy(os.path.join(SOURCE, "standins", "unit", "demo-project.dpf"), project)
        env = dict(os.environ)
        env.update({"QT_QPA_PLATFORM": "offscreen", "ZAR_TEST_UNIT_PORTS": ports,
                    "XDG_CONFIG_HOME": os.path.join(work, "config"), "XDG_DATA_HOME": os.path.join(work, "data"),
                    "XDG_CACHE_HOME": os.path.join(work, "cache"),
                    "ZAR_TEST_VERSION_URL": "https://127.0.0.1:1/ZdVersion.xml"})
        program = os.path.abspath(args.client) if args.client else os.path.join(build, "bin", "DruneClient")
        client, port, name = start_client(program, env, modules, project)
        started.append(client)
        plain = subprocess.Popen([sys.executable, os.path.join(HERE, "plain_api_server.py"), modules],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, universal_newlines=True)
        started.append(plain)
        plain_port = int(read_line(plain.stdout, "plain port ", 30, plain))

        targets = {"ours": "127.0.0.1:%d" % port, "plain": "127.0.0.1:%d" % plain_port}
        stubs = {}
        for key, target in targets.items():
            channel = grpc.insecure_channel(target)
            grpc.channel_ready_future(channel).result(timeout=30)
            stubs[key] = api_grpc.PythonGrpcStub(channel)
        metadata = (("console-uuid", name),)

        log("api_bench: %d lone Pings each" % args.pings)
        times = ping_rounds(stubs, api, metadata, args.pings)
        print("ping ours %.3f %.3f plain %.3f %.3f" % (percentile(times["ours"], 0.5), percentile(times["ours"], 0.99),
                                                      percentile(times["plain"], 0.5),
                                                      percentile(times["plain"], 0.99)), flush=True)

        stub = stubs["ours"]
        checked("DruneConnection", stub.DruneConnection(api.DruneConnectionRequest(
            connect=True, ipAddress="127.0.0.1", userName="demo", userPassword="demo"), metadata=metadata, timeout=60))
        checked("SessionConnection", stub.SessionConnection(api.SessionConnectionRequest(connect=True, uuid=1),
                                                            metadata=metadata, timeout=60))
        checked("IpConnection", stub.IpConnection(api.IpConnectionRequest(connect=True), metadata=metadata,
                                                  timeout=60))
        if not stub.IpValid(api.Empty(), metadata=metadata, timeout=60).valid:
            raise BenchError("the demo IP is not valid")
        checked("CaptureConfig", stub.CaptureConfig(api.CaptureConfigRequest(cuName="Capture Unit 1"),
                                                    metadata=metadata, timeout=60))

        log("api_bench: %d pollers while %d captures run" % (args.pollers, args.captures))
        pollers = Pollers(args.pollers, modules, targets["ours"], name, args.period_ms)
        capture_started = time.monotonic()
        try:
            done = capture_runs(stub, api, metadata, args.captures)
        finally:
            ours = pollers.stop()
        seconds = time.monotonic() - capture_started
        log("api_bench: the same pollers against the plain server for %.1f s" % seconds)
        pollers = Pollers(args.pollers, modules, targets["plain"], name, args.period_ms)
        time.sleep(max(1.0, min(seconds, 30.0)))
        theirs = pollers.stop()
        print("polls ours %.3f %.3f %.3f %d plain %.3f %.3f %.3f %d captures %d" %
              (percentile(ours, 0.5), percentile(ours, 0.99), max(ours), len(ours), percentile(theirs, 0.5),
               percentile(theirs, 0.99), max(theirs), len(theirs), done), flush=True)
        checked("Close", stub.Close(api.Empty(), metadata=metadata, timeout=60))
        client.wait(timeout=60)
        return 0
    except BenchError as error:
        log("api_bench: %s" % error)
        return 1
    finally:
        for process in reversed(started):
            if process.poll() is None:
                if process.stdin:
                    process.stdin.close()
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
