"""A lab's first boot: N unlisted PCs started at once, numbering themselves on one shared names database.

Every PC is the host onbname with an address of its own that the file does
not hold, the same new CHNPREFIX, the names database on drive H: (the share,
as H:\\NETNAMES.DB), Enter typed for the wait after the add, and the slow
share (libslowshare.so, preloaded) on the folder of drive H: alone: each
512-byte block read or written there and each open, close and lock call
costs its time. A PC that halts has been numbered; the PCs still running at
the deadline are stopped there and count as not named.

What came of it is checked against the file: every line added is one whole
entry of one of these PCs, no PC twice; no name twice; no gap (as the prefix
is new, the names given are the prefix with 1 to k, the k lowest free
numbers; or, when the file's lines use 1 to t already, t+1 to t+k); the
PCs whose lines are there are exactly the PCs that halted, and each of
them said the name the file gives it. Anything else is a problem, listed
in words. A line of blanks alone (an entry a PC withdrew) is counted, not
judged: the caller says whether one may stand there; a shorter line of
blanks is a piece of a line.

Library use (the host test of a first boot, and the benchmark's first-boot row, bench/rows/first_boot.py):

    boot = firstboot.run(data, 20, deadline=10)
    boot.named, boot.problems, boot.summary()

The program and the library come from the build folder (scenario.BUILD):
onbname_dyn, the plain onbname linked dynamically, as the static onbname
cannot be preloaded.
"""
import collections
import os
import re
import signal
import time

import scenario
import expected

DB = "H:\\NETNAMES.DB"
SERVER = "LABSRV"
PREFIX = "NEWLAB"
DYNAMIC = os.path.join(scenario.BUILD, "onbname_dyn")
SHIM = os.path.join(scenario.BUILD, "libslowshare.so")


def addresses(data, count):
    """count addresses that occur nowhere in the file, in no case."""
    text = data.upper()
    found = []
    for n in range(1, 100000):
        address = "0000E8%06X" % n
        if address.encode() not in text:
            found.append(address)
            if len(found) == count:
                return found
    raise ValueError("no %d unused addresses" % count)


class Pc:
    def __init__(self, address, running):
        self.address = address
        self.running = running
        self.seconds = None  # from the first start to the halt or the exit
        self.halted = False
        self.status = None   # the exit status; None while it runs, or when it halted or was stopped

    def output(self):
        with open(self.running.out, "rb") as f:
            return f.read(), self.running.stderr()


class FirstBoot:
    """What came of one first boot."""

    def __init__(self, count, deadline):
        self.count = count
        self.deadline = deadline
        self.named = 0           # PCs that halted before the deadline
        self.last_named = None   # seconds from the first start to the last halt
        self.spread = 0.0        # seconds from the first start to the last
        self.ended = collections.Counter()  # why the others ended: "status N: last words", "still running"
        self.problems = []
        self.withdrawn = 0       # lines of blanks alone that the PCs left
        self.renumbered = 0      # PCs that found their number taken by another PC's and took another
        self.wave = None         # seconds from the first start to the last PC's halt or end, when all did

    def summary(self):
        text = "%d of %d named within %g s" % (self.named, self.count, self.deadline)
        if self.last_named is not None:
            text += " (the last at %.1f s)" % self.last_named
        for why, n in sorted(self.ended.items(), key=lambda item: -item[1]):
            text += "; %d %s" % (n, why)
        if self.renumbered or self.withdrawn:
            text += "; %d renumbered, %d entries withdrawn" % (self.renumbered, self.withdrawn)
        return text + ("; " + "; ".join(self.problems) if self.problems else
                       "; no name twice, no gap, every entry whole")


def last_words(stderr):
    """The message a PC ended with: the lines before the wait for Enter, as one line."""
    lines = [line for line in stderr.replace(expected.PAUSE, b"").split(b"\r\n") if line.strip()]
    return b" ".join(lines[-2:]).decode("latin-1")


def run(data, count, deadline=60.0, prefix=PREFIX, program=DYNAMIC, shim=SHIM, block_us=1000, call_us=1000,
        env=None, latency=None, taken=0):
    """Starts count PCs at once on a names database of these bytes and waits until each has halted or ended, or
    until the deadline (seconds from the first start). latency, when given, gives the k-th PC its own costs:
    latency(k) is (block_us, call_us). taken: the file's lines use the prefix's numbers 1 to taken already.
    Returns a FirstBoot."""
    if not taken and prefix.encode().upper() in data.upper():
        raise ValueError("the prefix %s is in the file already: the lowest free numbers would not be 1 to N" % prefix)
    boot = FirstBoot(count, deadline)
    with scenario.Scenario("CH") as s:
        s.write(DB, data)
        pc_env = {"SERVER": SERVER, "SHARE": "NETNAMES", "DRIVE": "H:", "CHNPREFIX": prefix,
                  "LD_PRELOAD": shim, "SLOWSHARE_DIR": s.drives["H"], "SLOWSHARE_BLOCK_US": str(block_us),
                  "SLOWSHARE_CALL_US": str(call_us),
                  # The sanitizer build will not start when another library is loaded before its own.
                  "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=0:exitcode=99:verify_asan_link_order=0"}
        pc_env.update(env or {})
        start = time.monotonic()
        costs = [latency(k) if latency else (block_us, call_us) for k in range(count)]
        pcs = [Pc(a, s.start("pc%d" % k, args=[DB], stdin=b"\n", program=program,
                             env=dict(pc_env, HWA=a, SLOWSHARE_BLOCK_US=str(costs[k][0]),
                                      SLOWSHARE_CALL_US=str(costs[k][1]))))
               for k, a in enumerate(addresses(data, count))]
        boot.spread = time.monotonic() - start
        wait(pcs, start, deadline)
        after = s.read(DB)
        judge(boot, pcs, data, after, prefix, taken)
        for pc in pcs:
            if pc.halted:
                boot.named += 1
                boot.last_named = max(boot.last_named or 0, pc.seconds)
            elif pc.status is None:
                boot.ended["still running at the deadline"] += 1
            else:
                boot.ended["ended with status %d: %s" % (pc.status, last_words(pc.output()[1]))] += 1
            boot.renumbered += b"Another PC took " in pc.output()[1]
        if all(pc.seconds is not None for pc in pcs):
            boot.wave = max(pc.seconds for pc in pcs)
    return boot


def wait(pcs, start, deadline):
    """Until every PC has halted or ended, or the deadline has come: a halted PC is killed at once (what it
    did is in the file and its output), and every PC still running at the deadline there."""
    running = list(pcs)
    while running:
        now = time.monotonic() - start
        for pc in list(running):
            pid = pc.running.process.pid
            got, status = os.waitpid(pid, os.WNOHANG | os.WUNTRACED)
            if not got and now < deadline:
                continue
            if not got:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            elif os.WIFSTOPPED(status):
                pc.halted, pc.seconds = True, now
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            else:
                pc.status, pc.seconds = os.waitstatus_to_exitcode(status), now
            pc.running.reaped()
            running.remove(pc)
        time.sleep(0.005)


def judge(boot, pcs, data, after, prefix, taken=0):
    """The problems of what the PCs left in the file and said."""
    problems = boot.problems
    if not after.startswith(data):
        problems.append("the file's old bytes changed")
        return
    added = after[len(data):]
    if data and not data.endswith(b"\n") and added.startswith(b"\r\n"):
        added = added[2:]  # the line break the first entry puts behind a last line without one
    lines = added.split(b"\r\n")
    if lines.pop() != b"":
        problems.append("the file does not end in a line break: %r" % added[-60:])
    ours = {pc.address.encode(): pc for pc in pcs}
    given = {}  # address -> name
    for line in lines:
        if line and not line.strip(b" "):
            # Blanked whole: as wide as an entry, or as one behind the line break it wrote.
            if len(line) in (expected.UNGUARDED_WIDTH - 2, expected.UNGUARDED_WIDTH - 4):
                boot.withdrawn += 1
            else:
                problems.append("a line of %d blanks, a piece of a line" % len(line))
            continue
        m = re.fullmatch(rb"([!-~]+)\t\t([0-9A-F]{12}) *", line)
        if not m or m.group(2) not in ours:
            problems.append("a line that is no whole entry of these PCs: %r" % line)
        elif m.group(2) in given:
            problems.append("%s added twice" % m.group(2).decode())
        else:
            given[m.group(2)] = m.group(1)
    names = collections.Counter(given.values())
    twice = sorted(n.decode() for n, k in names.items() if k > 1)
    if twice:
        problems.append("names given twice: %s" % ", ".join(twice))
    numbers = sorted(int(n[len(prefix):]) for n in names if re.fullmatch(rb"%s\d\d+" % prefix.encode(), n))
    if len(numbers) != len(names):
        problems.append("names not of the prefix %s: %r" % (prefix, sorted(names)))
    elif numbers != list(range(taken + 1, taken + len(numbers) + 1)):
        missing = sorted(set(range(taken + 1, max(numbers) + 1)) - set(numbers))
        problems.append("a gap: %s not given, %s given" % (missing, max(numbers)))
    for address, pc in ours.items():
        name = given.get(address)
        if pc.halted != (name is not None):
            problems.append("%s %s" % (pc.address, "halted with no entry in the file" if pc.halted else
                                       "has an entry but did not halt (status %r)" % pc.status))
        elif name is not None:
            stdout, stderr = pc.output()
            if not (stdout.endswith(expected.adding(name, address, DB))
                    and stderr.endswith(expected.advice(name, DB, SERVER) + expected.RESTART)):
                problems.append("%s did not say it was added as %s: %r %r"
                                % (pc.address, name.decode(), stdout[-200:], stderr[-300:]))
