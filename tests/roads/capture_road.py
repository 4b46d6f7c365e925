#!/usr/bin/env python3
"""The capture road as a Python user drives it: Debian's python3-grpcio and
python3-protobuf and the modules protoc generates from the project's
Python.proto, nothing else.

The script starts the unit client edition headless with its Python API
(DruneClient -ui_mode headless -python_api:<port> -python_uuid:<uuid>, the
port it took reported back over a local socket; every call names the uuid, as
the client serves nobody else), opens the project, connects to the unit
and its session, takes the debug IP, sets a trigger (bus == 55) and the
capture's size, runs it, waits for the capture state to end, has the program
open the capture's signal database on the unit and export it as CSV there,
fetches that file and checks every sample of every probe against the
stand-in unit's design, bit for bit.

usage: capture_road.py --modules DIR --client PROGRAM --project FILE
                       --unit CAPTURE-UNIT --user NAME --password TEXT --session UUID
                       [--captures N] [--samples N] [--position N]
                       [--deadline SECONDS] [--out FOLDER] [--capture-only]
                       [--repeat N] [--pollers N] [--manual-download]
                       [--leave-pending] [--raw-export] [--end-state TEXT]

With --pollers, that many other clients of the same program poll the capture
state all the while the captures run (as lab automation watching a unit
does); with --repeat, the capture is started that many times, each waited for
to its end. Every answer a poller gets must be a capture state. With
--manual-download the captures wait on the unit for their download; with
--leave-pending as well the script closes the client as soon as the unit has
made them, leaving them there undownloaded (the road then ends "road ok
capture left pending"). With
--raw-export the script asks for the raw capture files after the capture
(ExportRawWaves) and checks that every file named exists on the unit. With
--end-state the capture is waited for until it shows that state instead of
"Done" (an end the road expects, such as "Done (transfer aborted)"); the road
then prints "stored captures <n>" as the program counts them and ends.

Every step prints one line ("step <what>"), every new capture state one line
("state <text>"), so that a caller can act at a known point. The last line is
"road ok <samples> samples checked" and the exit code 0, or "road failed:
<reason>" on standard error and exit code 1. The client's pid is printed as
"client pid <n>" right after its start; the script ends the client itself on
every way out.
"""
import argparse
import os
import socket
import subprocess
import sys
import threading
import time
import uuid

# The design of the stand-in unit (standins/unit/StandinDesign.h), seed 0:
# every signal a function of the clock count t since the start of the run.
MASK64 = (1 << 64) - 1
DESIGN = {
    "bus": lambda t: (0x25 * t) & 0xFF,
    "counter": lambda t: t & 0xFFFF,
    "shift": lambda t: (1 << (t % 8)) & 0xFF,
    "fast_en": lambda t: t & 1,
    "slow_en": lambda t: 1 if t % 16 == 0 else 0,
    "fsm": lambda t: (lambda p: 0 if p < 5 else (1 if p < 12 else (2 if p < 15 else 3)))(t % 16),
    "counter_hi": lambda t: (t >> 16) & 0xFFFF,
    "wide": lambda t: (t * 0x9E3779B97F4A7C15) & MASK64,
}
TRIGGER_PROBE = "bus"
TRIGGER_VALUE = 0x55


class RoadError(Exception):
    pass


def grpc_error():
    """The gRPC call failure class, from the module loaded in main()."""
    import grpc
    return grpc.RpcError


def say(text):
    print(text, flush=True)


def start_client(program, deadline):
    """Starts the client and returns (process, port, uuid) once it reports its
    port; the client serves only calls that name the uuid."""
    name = str(uuid.uuid4())
    # QLocalSocket finds a server of a plain name in the temporary folder.
    folder = os.environ.get("TMPDIR") or "/tmp"
    path = os.path.join(folder.rstrip("/") or "/", name)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(1)
    # A port of the system's choosing to start from: the default one (7000)
    # is where other programs on this machine look for a client of theirs.
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        first_port = probe.getsockname()[1]
    try:
        process = subprocess.Popen(
            [program, "-ui_mode", "headless", "-python_api:%d" % first_port, "-python_uuid:" + name],
            stdin=subprocess.DEVNULL)
        say("client pid %d" % process.pid)
        listener.settimeout(max(1.0, deadline - time.monotonic()))
        try:
            peer, _ = listener.accept()
        except socket.timeout:
            process.kill()
            raise RoadError("the unit client did not report its Python API port")
        with peer:
            peer.settimeout(10)
            data = b""
            while True:
                piece = peer.recv(64)
                if not piece:
                    break
                data += piece
        try:
            return process, int(data.decode("ascii")), name
        except ValueError:
            process.kill()
            raise RoadError("the unit client reported no port: %r" % data)
    finally:
        listener.close()
        os.unlink(path)


def naming(grpc, channel, name):
    """The channel with every call naming the uuid the client was started
    with, in the metadata "console-uuid", as the program that started it
    does."""

    class Details(grpc.ClientCallDetails):
        def __init__(self, details):
            self.method = details.method
            self.timeout = details.timeout
            self.metadata = list(details.metadata or []) + [("console-uuid", name)]
            self.credentials = details.credentials
            self.wait_for_ready = getattr(details, "wait_for_ready", None)
            self.compression = getattr(details, "compression", None)

    class Caller(grpc.UnaryUnaryClientInterceptor, grpc.UnaryStreamClientInterceptor,
                 grpc.StreamUnaryClientInterceptor, grpc.StreamStreamClientInterceptor):
        def intercept_unary_unary(self, continuation, details, request):
            return continuation(Details(details), request)

        def intercept_unary_stream(self, continuation, details, request):
            return continuation(Details(details), request)

        def intercept_stream_unary(self, continuation, details, requests):
            return continuation(Details(details), requests)

        def intercept_stream_stream(self, continuation, details, requests):
            return continuation(Details(details), requests)

    return grpc.intercept_channel(channel, Caller())


def checked(what, success):
    """Raises with the program's own message when a call failed."""
    if not success.success:
        raise RoadError("%s failed (0x%08x): %s" % (what, success.errCode & 0xFFFFFFFF, success.errMsg.strip()))


def expected_rows(captures, samples, position):
    """The clock count of every stored sample, captures back to back."""
    rows = []
    start = 0
    for _ in range(captures):
        t = start + position
        while DESIGN[TRIGGER_PROBE](t) != TRIGGER_VALUE:
            t += 1
        first = t - position
        rows.extend(range(first, first + samples))
        start = first + samples
    return rows


def parse_csv(text):
    """(names, widths, rows of value texts) of the viewer's CSV export."""
    lines = text.splitlines()
    if len(lines) < 3 or not lines[0].startswith("# Sample Nr,"):
        raise RoadError("the export is no CSV of the viewer: %r" % text[:200])
    names = lines[0].split(",")[1:]
    widths = [int(w) for w in lines[1].split(",")[1:]]
    rows = [line.split(",") for line in lines[3:] if line.strip()]
    return names, widths, rows


def compare(names, widths, rows, clocks, wanted):
    for probe, width in wanted.items():
        if probe not in names:
            raise RoadError("probe %s is not in the export (%s)" % (probe, ",".join(names)))
        column = names.index(probe) + 1
        if widths[column - 1] != width:
            raise RoadError("probe %s has width %d in the export, not %d" % (probe, widths[column - 1], width))
    if len(rows) != len(clocks):
        raise RoadError("the export holds %d samples, the unit stored %d" % (len(rows), len(clocks)))
    for index, (row, t) in enumerate(zip(rows, clocks)):
        for probe in wanted:
            text = row[names.index(probe) + 1]
            try:
                value = int(text, 16)
            except ValueError:
                raise RoadError("sample %d (clock %d): %s reads %r, no value" % (index, t, probe, text))
            if value != DESIGN[probe](t):
                raise RoadError("sample %d (clock %d): %s is %s, the unit stored %x" %
                                (index, t, probe, text, DESIGN[probe](t)))


def fetch(stub, pb, name, left):
    """The file on the unit, through the program."""
    data = b""
    for message in stub.GetDruneFile(pb.GetDruneFileRequest(fileName=name), timeout=left()):
        checked("GetDruneFile", message.success)
        # The pieces are the file's own bytes: joined, they are the file.
        data += message.data
    return data


def run(args, stub, pb):
    deadline = time.monotonic() + args.deadline

    def left():
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise RoadError("the road took longer than %d s" % args.deadline)
        return remaining

    say("step project")
    checked("ProjectFile open", stub.ProjectFile(pb.ProjectFileAction(open=True, fileName=args.project), timeout=left()))
    say("step connect")
    checked("DruneConnection", stub.DruneConnection(
        pb.DruneConnectionRequest(connect=True, ipAddress="127.0.0.1", userName=args.user,
                                  userPassword=args.password), timeout=left()))
    checked("SessionConnection", stub.SessionConnection(
        pb.SessionConnectionRequest(connect=True, uuid=args.session), timeout=left()))
    checked("IpConnection", stub.IpConnection(pb.IpConnectionRequest(connect=True), timeout=left()))
    while not stub.IpValid(pb.Empty(), timeout=left()).valid:
        time.sleep(0.1)

    say("step configure")
    unit = args.unit
    checked("SelectCaptureUnit", stub.SelectCaptureUnit(pb.Name(name=unit), timeout=left()))
    if stub.SelectedCaptureUnit(pb.Empty(), timeout=left()).name != unit:
        raise RoadError("capture unit %s is not the selected one" % unit)
    checked("SelectEquation", stub.SelectEquation(
        pb.SelectEquationInfo(type=pb.SelectEquationInfo.Trigger, function=pb.SelectEquationInfo.AND), timeout=left()))
    checked("RemoveAllTriggers", stub.RemoveAllTriggers(pb.Empty(), timeout=left()))
    checked("AddTrigger", stub.AddTrigger(pb.Name(name=TRIGGER_PROBE), timeout=left()))
    checked("SetTriggerOperation", stub.SetTriggerOperation(
        pb.TriggerOperationRequest(signalName=TRIGGER_PROBE, operation="==", value1="%02X" % TRIGGER_VALUE),
        timeout=left()))
    stub.SetNrOfCaptures(pb.Value(value=args.captures), timeout=left())
    reply = stub.SetSamplesPerCapture(pb.ValueLong(value=args.samples), timeout=left())
    checked("SetSamplesPerCapture", reply.success)
    if reply.value != args.samples:
        raise RoadError("the unit takes %d samples per capture, not %d" % (reply.value, args.samples))
    checked("SetTriggerPosition", stub.SetTriggerPosition(pb.ValueLong(value=args.position), timeout=left()))
    captures = stub.GetNrOfCaptures(pb.Empty(), timeout=left()).value
    if captures != args.captures:
        raise RoadError("the unit takes %d captures, not %d" % (captures, args.captures))
    if args.manual_download:
        checked("SetManualDataDownload", stub.SetManualDataDownload(pb.Enable(enable=True), timeout=left()))
    checked("CaptureConfig", stub.CaptureConfig(pb.CaptureConfigRequest(cuName=unit), timeout=left()))

    pollers = []
    polled = {"count": 0, "wrong": []}
    stop = threading.Event()

    def poll(channel_stub):
        while not stop.is_set():
            try:
                answer = channel_stub.GetCaptureState(pb.Empty(), timeout=max(1.0, left())).state
            except (grpc_error(), RoadError) as error:
                polled["wrong"].append(str(error))
                return
            polled["count"] += 1
            if not answer:
                polled["wrong"].append("an empty capture state")

    for _ in range(args.pollers):
        thread = threading.Thread(target=poll, args=(stub,), daemon=True)
        thread.start()
        pollers.append(thread)

    try:
        for run_number in range(args.repeat):
            say("step capture %d" % (run_number + 1) if args.repeat > 1 else "step capture")
            checked("CaptureStart", stub.CaptureStart(pb.CaptureStartRequest(cuName=unit, forced=False),
                                                      timeout=left()))
            state = ""
            while True:
                now = stub.GetCaptureState(pb.Empty(), timeout=left()).state
                if now != state:
                    state = now
                    say("state %s" % state)
                if state == (args.end_state or "Done"):
                    break
                # Every capture made, waiting on the unit for its download.
                if (args.leave_pending and state == "Capturing..."
                        and stub.GetStoredCaptures(pb.Empty(), timeout=left()).value == args.captures):
                    say("step leave %d captures pending" % args.captures)
                    return None
                if ("error" in state or "aborted" in state or state == "Idle"
                        or state.startswith("Not received")):
                    raise RoadError("the capture ended in state \"%s\"" % state)
                time.sleep(0.05)
    finally:
        stop.set()
        for thread in pollers:
            thread.join(timeout=60)
    if polled["wrong"]:
        raise RoadError("a polling client got %s" % polled["wrong"][0])
    if args.pollers:
        say("pollers got %d capture states" % polled["count"])
    stored = stub.GetStoredCaptures(pb.Empty(), timeout=left()).value
    if args.end_state:
        say("stored captures %d" % stored)
        return None
    if stored != args.captures:
        raise RoadError("the unit stored %d captures, not %d" % (stored, args.captures))

    if args.raw_export:
        say("step raw export")
        reply = stub.ExportRawWaves(pb.ExportRawWavesRequest(), timeout=left())
        checked("ExportRawWaves", reply.success)
        say("raw files %s" % " ".join(reply.fileName))
        for name in reply.fileName:
            if not name:
                raise RoadError("ExportRawWaves named an empty file")
            fetch(stub, pb, name, left)

    if args.capture_only:
        return 0

    say("step export")
    checked("SetExportWavesFormat", stub.SetExportWavesFormat(
        pb.WavesExportFormat(type=pb.WavesExportFormat.Csv), timeout=left()))
    checked("SetExportWavesRadix", stub.SetExportWavesRadix(
        pb.WavesExportRadix(type=pb.WavesExportRadix.Hex), timeout=left()))
    checked("SetExportWavesSamples", stub.SetExportWavesSamples(
        pb.WavesExportSamples(type=pb.WavesExportSamples.AllSamples), timeout=left()))
    exported = ""
    for message in stub.ExportWaves(pb.ExportWavesRequest(), timeout=left()):
        checked("ExportWaves", message.success)
        if message.filename:
            exported = message.filename
    if not exported:
        raise RoadError("the export named no file")
    say("step fetch %s" % exported)
    data = fetch(stub, pb, exported, left)
    if args.out:
        with open(os.path.join(args.out, os.path.basename(exported)), "wb") as copy:
            copy.write(data)

    names, widths, rows = parse_csv(data.decode("utf-8"))
    clocks = expected_rows(args.captures, args.samples, args.position)
    compare(names, widths, rows, clocks, {"bus": 8, "fast_en": 1, "counter": 16, "wide": 64})
    return len(rows)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--modules", required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--project", required=True)
    parser.add_argument("--unit", required=True, help="the capture unit, by its name in the project")
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--session", type=int, required=True)
    parser.add_argument("--captures", type=int, default=2)
    parser.add_argument("--samples", type=int, default=256)
    parser.add_argument("--position", type=int, default=32)
    parser.add_argument("--deadline", type=int, default=120)
    parser.add_argument("--out")
    parser.add_argument("--capture-only", action="store_true", help="end once the capture is stored")
    parser.add_argument("--repeat", type=int, default=1, help="captures started one after the other")
    parser.add_argument("--pollers", type=int, default=0, help="other clients polling the capture state meanwhile")
    parser.add_argument("--manual-download", action="store_true", help="the captures wait on the unit for their download")
    parser.add_argument("--leave-pending", action="store_true",
                        help="close the client once the captures wait for their download")
    parser.add_argument("--raw-export", action="store_true", help="ask for the raw capture files after the capture")
    parser.add_argument("--end-state", help="the state the capture is to end in, when not Done")
    args = parser.parse_args()
    if args.leave_pending and not args.manual_download:
        parser.error("--leave-pending needs --manual-download")

    sys.path.insert(0, args.modules)
    import grpc
    import Python_pb2 as pb
    import Python_pb2_grpc

    client = None
    try:
        client, port, name = start_client(args.client, time.monotonic() + 60)
        channel = grpc.insecure_channel("127.0.0.1:%d" % port)
        grpc.channel_ready_future(channel).result(timeout=30)
        stub = Python_pb2_grpc.PythonGrpcStub(naming(grpc, channel, name))
        count = run(args, stub, pb)
        say("step close")
        checked("Close", stub.Close(pb.Empty(), timeout=60))
        try:
            code = client.wait(timeout=60)
        except subprocess.TimeoutExpired:
            raise RoadError("the unit client did not end after Close")
        client = None
        if code != 0:
            raise RoadError("the unit client ended with code %d after Close" % code)
        if count is None:
            say("road ok capture left pending" if args.leave_pending else "road ok capture ended")
        else:
            say("road ok %d samples checked" % count if not args.capture_only else "road ok capture stored")
        return 0
    except RoadError as error:
        print("road failed: %s" % error, file=sys.stderr, flush=True)
    except grpc.RpcError as error:
        # The client went away or stopped answering.
        print("road failed: the unit client did not answer (%s): %s" % (error.code().name, error.details()),
              file=sys.stderr, flush=True)
    except grpc.FutureTimeoutError:
        print("road failed: the unit client's Python API did not come up", file=sys.stderr, flush=True)
    finally:
        if client is not None and client.poll() is None:
            client.kill()
            client.wait()
    return 1


if __name__ == "__main__":
    sys.exit(main())
