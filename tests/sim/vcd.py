#!/usr/bin/env python3
"""mcs48sim --vcd: the value change dump of small runs, read back with a
small reader of the format and compared with timings worked out by hand.

  vcd.py signals ASM LINK SIM EXAMPLES   header, reset values, changes, outputs
  vcd.py fst ASM LINK SIM EXAMPLES       the dump converted by vcd2fst (77 without it)
  vcd.py uart ASM LINK SIM EXAMPLES      the serial example decoded by sigrok-cli (77 without it)
  vcd.py session ASM LINK SIM EXAMPLES   debugger sessions write the batch run's dump; failed writes

At 6 MHz a machine cycle is 15 periods, 2500 ns: a change at the end of
cycle N is at N x 2500 ns.
"""
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

mode, ASM, LINK, SIM, EXAMPLES = sys.argv[1], *(os.path.abspath(p) for p in sys.argv[2:6])
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def read_vcd(text):
    """The header sections, the signals by name (width), the values of
    $dumpvars, the changes after it as (time, name, value) and the last time."""
    tokens = text.split()
    sections, widths, ids = {}, {}, {}
    i = 0
    while tokens[i] != "$enddefinitions":
        end = tokens.index("$end", i)
        keyword, content = tokens[i], tokens[i + 1:end]
        if keyword == "$var":
            _, width, ident, name = content[:4]
            ids[ident], widths[name] = name, int(width)
        else:
            sections.setdefault(keyword, []).append(" ".join(content))
        i = end + 1
    i = tokens.index("$end", i) + 1
    now, initial, changes, in_dumpvars, vector = None, {}, [], False, None
    for token in tokens[i:]:
        if token.startswith("#"):
            t = int(token[1:])
            if now is not None and t <= now:
                raise ValueError(f"time #{t} after #{now}")
            now = t
        elif token == "$dumpvars":
            in_dumpvars = True
        elif token == "$end":
            in_dumpvars = False
        elif vector is not None:
            name, value = ids[token], vector
            vector = None
            (initial.__setitem__(name, value) if in_dumpvars else changes.append((now, name, value)))
        elif token[0] == "b":
            vector = int(token[1:], 2)
        else:
            name, value = ids[token[1:]], int(token[0])
            (initial.__setitem__(name, value) if in_dumpvars else changes.append((now, name, value)))
    return sections, widths, initial, changes, now


def run(args, cwd, status=0):
    result = subprocess.run([SIM, *args], cwd=cwd, capture_output=True, text=True)
    if result.returncode != status:
        fail(f"mcs48sim {' '.join(args)}: status {result.returncode} (want {status}): {result.stderr.strip()}")
    return result


def with_pins(changes):
    """The expected changes with the one-bit wires of P1 and P2 added: each
    follows its bit of the port."""
    out, last = list(changes), {"P1": 0xFF, "P2": 0xFF}
    for t, name, value in changes:
        if name in last:
            for bit in range(8):
                if (last[name] ^ value) >> bit & 1:
                    out.append((t, f"{name}_{bit}", value >> bit & 1))
            last[name] = value
    return sorted(out)


MCS48_RESET = {"P1": 0xFF, "P2": 0xFF, "BUS": 0xFF, "T0": 1, "T1": 1, "INT": 1,
               "P4": 0xF, "P5": 0xF, "P6": 0xF, "P7": 0xF}
UPI_RESET = {"P1": 0xFF, "P2": 0xFF, "T0": 1, "T1": 1, "P4": 0xF, "P5": 0xF, "P6": 0xF, "P7": 0xF,
             "DBBOUT": 0, "IBF": 0, "OBF": 0}


def check_dump(label, path, reset, changes, end, timescale="1 ns", comment=None):
    with open(path) as f:
        sections, widths, initial, got, last = read_vcd(f.read())
    want_widths = {n: (8 if n in ("P1", "P2", "BUS", "DBBOUT") else 4 if n in ("P4", "P5", "P6", "P7") else 1)
                   for n in reset}
    want_widths.update({f"P{p}_{b}": 1 for p in (1, 2) for b in range(8)})
    if widths != want_widths:
        fail(f"{label}: signals {sorted(widths.items())}")
    want_initial = dict(reset)
    want_initial.update({f"P{p}_{b}": reset[f"P{p}"] >> b & 1 for p in (1, 2) for b in range(8)})
    if initial != want_initial:
        fail(f"{label}: reset values {initial}")
    if sections.get("$timescale") != [timescale]:
        fail(f"{label}: timescale {sections.get('$timescale')}, want {timescale}")
    if comment and sections.get("$comment") != [comment]:
        fail(f"{label}: comment {sections.get('$comment')}, want {comment}")
    if not sections.get("$version", [""])[0].startswith("mcs48sim"):
        fail(f"{label}: version {sections.get('$version')}")
    if sorted(got) != with_pins(changes):
        fail(f"{label}: changes\n  got  {sorted(got)}\n  want {with_pins(changes)}")
    if last != end:
        fail(f"{label}: the dump ends at #{last}, want #{end}")


def build_blink(work):
    shutil.copy(os.path.join(EXAMPLES, "blink.s03"), work)
    subprocess.run([ASM, "blink", "blink", "blink"], cwd=work, check=True, capture_output=True, stdin=subprocess.DEVNULL)
    subprocess.run([LINK, "-d", "8048", "-o", "blink.hex", "blink.r03"], cwd=work, check=True)


def write(work, name, data):
    with open(os.path.join(work, name), "wb" if isinstance(data, bytes) else "w") as f:
        f.write(data)


def signals(work):
    # Blink: ANL P1,#0FEH ends at cycle 2, ORL P1,#01H at 4, the ANL after
    # the delay at 126,012 (see blink_timing.sh). --cycles 126020 stops at
    # the first boundary from there: CALL, MOV R6, MOV R7, DJNZ take 2 each.
    build_blink(work)
    run(["--cycles", "126020", "--vcd", "blink.vcd", "blink.hex"], work)
    check_dump("blink", os.path.join(work, "blink.vcd"), MCS48_RESET,
               [(5000, "P1", 0xFE), (10000, "P1", 0xFF), (315030000, "P1", 0xFE)], 315050000,
               comment="8048 at 6000000 Hz, a machine cycle is 15 clock periods")
    # At 16 MHz a cycle is 937.5 ns: in units of 100 ps, 9375 a cycle.
    run(["--clock", "16000000", "--cycles", "4", "--vcd", "b16.vcd", "blink.hex"], work)
    check_dump("blink at 16 MHz", os.path.join(work, "b16.vcd"), MCS48_RESET,
               [(18750, "P1", 0xFE), (37500, "P1", 0xFF)], 37500, timescale="100 ps")
    # 11.0592 MHz has the factor 3 three times: no unit down to 1 fs fits a
    # cycle; 2 x 15 x 10^15 / 11059200 = 2712673611.1, 4 cycles 5425347222.2.
    run(["--clock", "11059200", "--cycles", "4", "--vcd", "b11.vcd", "blink.hex"], work)
    check_dump("blink at 11.0592 MHz", os.path.join(work, "b11.vcd"), MCS48_RESET,
               [(2712673611, "P1", 0xFE), (5425347222, "P1", 0xFF)], 5425347222, timescale="1 fs",
               comment="8048 at 11059200 Hz, a machine cycle is 15 clock periods; times cut to whole fs")

    # Inputs change where the machine applies them, the first boundary at
    # or after their cycle: MOV A,#0F0H 0-2, OUTL P1,A 2-4, JMP 003H 4-6 ...
    # T0 (due 1) at 2; the P1 input 3CH (due 3) at 4, with the latch F0H:
    # the pins show 30H; INT (due 6, from a stimulus file) at 6; stop at 10.
    write(work, "pins.bin", bytes([0x23, 0xF0, 0x39, 0x04, 0x03]))
    write(work, "pins.stim", "INT=0@6\n")
    run(["--pin", "T0=0@1", "--pin", "P1=3CH@3", "--stimulus", "pins.stim", "--cycles", "10",
         "--vcd", "pins.vcd", "pins.bin"], work)
    check_dump("pins", os.path.join(work, "pins.vcd"), MCS48_RESET,
               [(5000, "T0", 0), (10000, "P1", 0x30), (15000, "INT", 0)], 25000)

    # The expander and BUS: MOV A,#05H 0-2, MOVD P4,A 2-4 (P4 5), ANLD P6,A
    # 4-6 (P6 0FH AND 5), OUTL BUS,A 6-8; stop at 8.
    write(work, "movd.bin", bytes([0x23, 0x05, 0x3C, 0x9E, 0x02, 0x04, 0x05]))
    run(["--cycles", "8", "--vcd", "movd.vcd", "movd.bin"], work)
    check_dump("expander", os.path.join(work, "movd.vcd"), MCS48_RESET,
               [(10000, "P4", 5), (15000, "P6", 5), (20000, "BUS", 5)], 20000)

    # An interrupt call at a boundary: EN I 0-1 with INT low from cycle 0,
    # the call 1-3 (to 003H: JMP 003H). T1 (due 1) shows at 1, before the
    # call; T0, due 2 during the call, at its end, 3.
    write(work, "irq.bin", bytes([0x05, 0x04, 0x10, 0x04, 0x03] + [0xFF] * 11 + [0x00, 0x04, 0x10]))
    run(["--pin", "INT=0@0", "--pin", "T1=0@1", "--pin", "T0=0@2", "--cycles", "7", "--expect", "PC=3",
         "--vcd", "irq.vcd", "irq.bin"], work)
    check_dump("interrupt", os.path.join(work, "irq.vcd"), MCS48_RESET,
               [(0, "INT", 0), (2500, "T1", 0), (7500, "T0", 0)], 17500)

    # An 8041A: EN FLAGS 0-1 puts OBF (0) on P2.4 and IBF inverted (1) on
    # P2.5; JNIBF 001H loops 1-3; the host's byte (due 3) sets IBF at 3;
    # JNIBF 3-5 falls through; IN A,DBB 5-6 clears IBF; INC A 6-7;
    # OUT DBB,A 7-8 sets OBF and DBBOUT 42H; JOBF 006H loops from 8 in
    # steps of 2; the host's read (due 20) clears OBF at 20; JOBF 20-22,
    # JMP 008H until the stop at 30.
    write(work, "upi.bin", bytes([0xF5, 0xD6, 0x01, 0x22, 0x17, 0x02, 0x86, 0x06, 0x04, 0x08]))
    run(["-d", "8041a", "--host", "DATA=41H@3", "--host", "READ@20", "--cycles", "30", "--vcd", "upi.vcd",
         "upi.bin"], work)
    check_dump("8041A", os.path.join(work, "upi.vcd"), UPI_RESET,
               [(2500, "P2", 0xEF), (7500, "IBF", 1), (7500, "P2", 0xCF), (15000, "IBF", 0), (15000, "P2", 0xEF),
                (20000, "OBF", 1), (20000, "DBBOUT", 0x42), (20000, "P2", 0xFF), (50000, "OBF", 0),
                (50000, "P2", 0xEF)], 75000, comment="8041A at 6000000 Hz, a machine cycle is 15 clock periods")

    # The serial example: MOV R2 0-2, MOV A,R2 2-3, MOVP 3-5, JZ 5-7,
    # CALL 7-9, the start bit's ANL 9-11; a bit each 40 cycles after: 'H' is
    # 48H, bits 0-7 0001 0010 at 51 ... 331, the stop bit at 371. Holding
    # it (MOV R4 2, 16 DJNZ 32, RET 2) ends at 407; INC R2, JMP, MOV A,R2,
    # MOVP, JZ, CALL, ANL: the start bit of 'e' at 419.
    build_serial(work)
    with open(os.path.join(work, "serial.vcd")) as f:
        _, _, _, changes, _ = read_vcd(f.read())
    edges = [(t // 2500, v) for t, name, v in changes if name == "P1_0"][:7]
    if edges != [(11, 0), (171, 1), (211, 0), (291, 1), (331, 0), (371, 1), (419, 0)]:
        fail(f"serial: P1.0 edges (in cycles) {edges}")

    # A run whose expectation fails still leaves its dump; a wrong one
    # leaves none, and no temporary file.
    run(["--cycles", "4", "--expect", "P1=0", "--vcd", "failed.vcd", "blink.hex"], work, status=1)
    if not os.path.exists(os.path.join(work, "failed.vcd")):
        fail("a run with a failed expectation left no dump")
    run(["--cycles", "4", "--vcd", "none/x.vcd", "blink.hex"], work, status=2)
    # A deadly signal removes the temporary file: blink runs 100 million
    # cycles, far longer than the wait.
    before = set(os.listdir(work))
    process = subprocess.Popen([SIM, "--vcd", "killed.vcd", "blink.hex"], cwd=work)
    time.sleep(0.3)
    process.send_signal(signal.SIGTERM)
    process.wait()
    left = set(os.listdir(work)) - before
    if process.returncode != -signal.SIGTERM or left:
        fail(f"after SIGTERM: status {process.returncode}, files left {sorted(left)}")


def fst(work):
    if not shutil.which("vcd2fst") or not shutil.which("fst2vcd"):
        print("vcd2fst or fst2vcd is not installed")
        return 77
    build_blink(work)
    run(["--cycles", "126020", "--vcd", "blink.vcd", "blink.hex"], work)
    subprocess.run(["vcd2fst", "blink.vcd", "blink.fst"], cwd=work, check=True, capture_output=True)
    back = subprocess.run(["fst2vcd", "blink.fst"], cwd=work, check=True, capture_output=True, text=True).stdout
    _, _, _, changes, _ = read_vcd(back)
    p1 = [(t, v) for t, name, v in changes if name.endswith("P1")]
    if p1 != [(5000, 0xFE), (10000, 0xFF), (315030000, 0xFE)]:
        fail(f"P1 after vcd2fst and fst2vcd: {p1}")
    return 0


def build_serial(work):
    """The serial example, assembled, linked and run with --vcd to serial.vcd."""
    shutil.copy(os.path.join(EXAMPLES, "serial.s03"), work)
    subprocess.run([ASM, "serial", "serial", "serial"], cwd=work, check=True, capture_output=True,
                   stdin=subprocess.DEVNULL)
    subprocess.run([LINK, "-d", "8048", "--symbols", "serial.sym", "-o", "serial.hex", "serial.r03"], cwd=work,
                   check=True)
    run(["--symbols", "serial.sym", "--until", "DONE", "--vcd", "serial.vcd", "serial.hex"], work)


def uart(work):
    if not shutil.which("sigrok-cli"):
        print("sigrok-cli is not installed")
        return 77
    build_serial(work)
    # Older sigrok readers take one-bit wires only and stop at the first
    # vector value: they get the dump without its vector lines.
    with open(os.path.join(work, "serial.vcd")) as f:
        wires = "".join(line for line in f if not line.startswith("b"))
    decoded = subprocess.run(["sigrok-cli", "-I", "vcd", "-i", "-", "-P", "uart:rx=P1_0:baudrate=10000",
                              "-A", "uart=rx-data"], input=wires, capture_output=True, text=True, check=True).stdout
    got = bytes(int(line.split(":")[1], 16) for line in decoded.split("\n") if line.startswith("uart-1:"))
    if got != b"Hello, 8048!\r\n":
        fail(f"sigrok-cli decoded {got!r}")
    return 0


def same_dump(label, work, batch_args, commands, image, status=0):
    """A -x session of `commands` writes byte for byte the dump of the batch run."""
    write(work, "session.cmd", "".join(c + "\n" for c in commands))
    run([*batch_args, "--vcd", "batch.vcd", image], work)
    run([*batch_args, "--vcd", "session.vcd", "-x", "session.cmd", image], work, status)
    with open(os.path.join(work, "batch.vcd"), "rb") as b, open(os.path.join(work, "session.vcd"), "rb") as s:
        if b.read() != s.read():
            fail(f"{label}: the session's dump differs from the batch run's")


def limited(megabytes=0, kilobytes=1):
    """Runs a child under a file-size limit."""
    size = megabytes << 20 or kilobytes << 10
    return lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))


def session(work):
    build_blink(work)
    # Blink to the cycle limit: a plain continue; then breakpoint, step, next
    # and finish in the middle, and a watch stopping at every write of P1.
    same_dump("continue", work, ["--cycles", "300000"], ["continue"], "blink.hex")
    same_dump("break, step, next, finish", work, ["--cycles", "300000"],
              ["break 8", "continue", "step 3", "next", "finish", "delete", "continue"], "blink.hex")
    same_dump("watch", work, ["--cycles", "300000"], ["watch P1", "continue", "continue", "continue", "delete", "continue"],
              "blink.hex")
    # Events due when the session ends after a step show as at a --steps
    # stop: the P1 input (due 3) at 4, the end of OUTL P1,A. quit ends the
    # session there; the dump is written all the same.
    write(work, "pins.bin", bytes([0x23, 0xF0, 0x39, 0x04, 0x03]))
    pins = ["--pin", "T0=0@1", "--pin", "P1=3CH@3"]
    same_dump("step", work, [*pins, "--steps", "2"], ["step", "step", "quit", "continue"], "pins.bin")
    check_dump("step", os.path.join(work, "session.vcd"), MCS48_RESET, [(5000, "T0", 0), (10000, "P1", 0x30)],
               10000)
    # An interrupt call at a boundary the session steps over.
    write(work, "irq.bin", bytes([0x05, 0x04, 0x10, 0x04, 0x03] + [0xFF] * 11 + [0x00, 0x04, 0x10]))
    same_dump("interrupt", work, ["--pin", "INT=0@0", "--pin", "T1=0@1", "--pin", "T0=0@2", "--cycles", "7"],
              ["step", "next", "continue"], "irq.bin")
    # A session that ends with exit status 2 (a wrong command) leaves the
    # older dump, and no temporary file.
    write(work, "older.vcd", "older\n")
    write(work, "wrong.cmd", "step\nfrob\n")
    run(["--vcd", "older.vcd", "-x", "wrong.cmd", "blink.hex"], work, status=2)

    # A write that fails ends the run when it happens: INC A, OUTL P1,A,
    # JMP 000H changes P1 every 5 cycles, and a trillion cycles would take
    # hours. The older dump stays. In a session the command that ran names
    # the failure; without -i the session ends there.
    write(work, "count.bin", bytes([0x17, 0x39, 0x04, 0x00]))
    for args, message in [([], "mcs48sim: error: older.vcd: cannot write: File too large"),
                          (["-x", "run.cmd"], "run.cmd:1: older.vcd: cannot write: File too large")]:
        write(work, "run.cmd", "continue\nexpect A=0\n")
        try:
            result = subprocess.run([SIM, "--cycles", "1000000000000", "--vcd", "older.vcd", *args, "count.bin"],
                                    cwd=work, capture_output=True, text=True, timeout=20, preexec_fn=limited())
        except subprocess.TimeoutExpired:
            fail(f"{args}: a failed write of the dump did not end the run")
            continue
        if result.returncode != 2 or result.stderr.strip() != message:
            fail(f"{args}: status {result.returncode}, stderr {result.stderr.strip()!r}, want {message!r}")
    with open(os.path.join(work, "older.vcd")) as f:
        if f.read() != "older\n":
            fail("a failed dump replaced the older one")
    left = [name for name in os.listdir(work) if name.startswith(".mcs48sim-")]
    if left:
        fail(f"temporary files left: {left}")
    return 0


with tempfile.TemporaryDirectory() as work:
    status = {"signals": lambda w: signals(w) or 0, "fst": fst, "uart": uart, "session": session}[mode](work)
if status == 77:
    sys.exit(77)
sys.exit(1 if failures else 0)
