"""Files of other shapes than a lab's: the DOS boot's time a megabyte against a lab file's, every shift of one shape, and the host lookup against grep on each."""
import concurrent.futures
import os
import random
import shutil

import gen_db
from harness import Timed, host_drives, lines_text, ms, place, ratio_text, side_by_side, write, dosbox_module
from rows.dos_boots import DOS_CYCLES, boot_session, fixed_cycles

DOS_LINES = 5000
HOST_LINES = 100000
DOS_SESSIONS = 8
GOALS = {"per_mb": 2.0, "shifts": 1.3, "grep": 1.5}
LAST_NAME = "NEWPC01"


def shape_lines(shape, count, address, rng):
    """count lines of a shape, none of which names the PC of address; the PC's entry comes after them."""
    pairs = [address[k:k + 2] for k in range(0, 12, 2)]

    def other_pair(avoid):
        while True:
            p = "%02X" % rng.getrandbits(8)
            if p != avoid:
                return p

    def maker(rng):
        while True:
            a = "00A0C9%06X" % rng.getrandbits(24)
            if a != address:
                return a

    lines = []
    for n in range(count):
        name = "PC%05d" % n
        if shape in ("zeros", "0a"):          # the address's own digit, five pairs and a half of it
            lines.append("%s  %s%s" % (name, address[:10], other_pair(address[10:])))
        elif shape == "five_pairs":           # five of six pairs shared, the odd one anywhere
            k = n % 6
            lines.append("%s\t\t%s" % (name, "".join(other_pair(p) if j == k else p for j, p in enumerate(pairs))))
        elif shape == "remarks":              # a long remark every 20th line, the pairs in other orders
            line = "%s\t\t%s" % (name, maker(rng))
            if n % 20 == 0:
                words = []
                while sum(len(w) + 1 for w in words) < 2000:
                    shuffled = pairs[:]
                    while shuffled == pairs:
                        rng.shuffle(shuffled)
                    words.append(rng.choice(("-", ":", "", ".")).join(shuffled))
                line += "\t# " + " ".join(words)[:2000]
            lines.append(line)
        elif shape == "long_lines":           # lines longer than a block: hex pairs, joined
            if n % 200 == 0:
                lines.append("#" + "-".join(other_pair("") for _ in range(13333)))
            else:
                lines.append("%s\t\t%s" % (name, maker(rng)))
        elif shape == "hex_names":            # names made of the address's pairs
            lines.append("%s%s%s\t\t%s" % (rng.choice(pairs), rng.choice(pairs), rng.choice(pairs), maker(rng)))
        else:
            raise ValueError(shape)
    return lines


SHAPES = {"zeros": "000000000000", "0a": "0A0A0A0A0A0A", "five_pairs": "00A0C9B92152", "remarks": "00A0C9B92152",
          "long_lines": "00A0C9B92152", "hex_names": "00A0C9B92152"}


def make(folder, shape, count, shift=0):
    """(path, name on its last line, that address) of a shape's file, behind a comment of shift + 2 bytes."""
    address = SHAPES[shape]
    lines = shape_lines(shape, count, address, random.Random(7))
    text = "#" + "x" * shift + "\r\n" + "".join(line + "\r\n" for line in lines) + "%s\t\t%s\r\n" % (LAST_NAME, address)
    path = os.path.join(folder, "%s-%d-%d.db" % (shape, count, shift))
    write(path, text.encode("ascii"))
    return path, LAST_NAME, address


def dos_shapes(report, work, dbs, builds, runs):
    """The DOS boot of the PC on the last line of each shape's file, in cycles a byte against a lab file's.

    The road is dos_boots'; the lab file is the generator's mixed makers of
    the same number of lines. A file's cost a megabyte is its boot less the
    boot with a one-line file, over its size; the row gives each shape's
    against the lab file's. Every shift of the five-pairs file (a leading
    comment of 0 to a line's length more bytes) moves its lines against the
    walk's blocks: the slowest against the fastest.
    """
    dosbox = dosbox_module()
    folder = os.path.join(work, "shapes")
    os.makedirs(folder, exist_ok=True)
    files = [("lab", dbs.get(DOS_LINES)), ("one", dbs.get(1))]
    files += [(shape, make(folder, shape, DOS_LINES)) for shape in SHAPES]
    line_length = len(shape_lines("five_pairs", 1, SHAPES["five_pairs"], random.Random(7))[0]) + 2
    shifts = [("shift%d" % s, make(folder, "five_pairs", DOS_LINES, s)) for s in range(line_length + 1)]
    seconds = {b.label: {} for b in builds}
    with fixed_cycles(dosbox), concurrent.futures.ThreadPoolExecutor(DOS_SESSIONS) as pool:
        jobs = [(b.label, pool.submit(boot_session, dosbox, b, os.path.join(work, "shapes-%s-%d" % (b.label, k)),
                                      [entry], runs, 3600))
                for b in reversed(builds) for k, entry in enumerate(files + shifts)]
        for label, job in jobs:
            seconds[label].update(job.result())
    sizes = {key: os.path.getsize(path) for key, (path, _, _) in files + shifts}

    def per_mb(t, key):
        return (t[key] - t["one"]) / (sizes[key] / 1e6)

    worst = {}
    for label, t in seconds.items():
        worst[label] = max(per_mb(t, shape) / per_mb(t, "lab") for shape in SHAPES)
    report.add("DOS boot a MB, worst shape / lab file, %s, cycles=fixed 3000" % lines_text(DOS_LINES),
               {label: "%.2fx" % r for label, r in worst.items()}, "<= %gx" % GOALS["per_mb"],
               worst["now"] <= GOALS["per_mb"])
    report.add("  lab file (mixed makers)", {label: "%.3f s, %.2f s a MB" % (t["lab"], per_mb(t, "lab"))
                                              for label, t in seconds.items()})
    for shape in SHAPES:
        report.add("  %s (%s)" % (shape, SHAPES[shape]),
                   {label: "%.3f s, %.2f s a MB" % (t[shape], per_mb(t, shape)) for label, t in seconds.items()})
    tallied = [b for b in builds if b.dos_file("ONBTALLY.COM").exists() and b.dos_file("READPASS.COM").exists()]
    if tallied:
        instruction_rows(report, work, tallied, files, sizes, runs)
    spread = {label: max(t[k] for k, _ in shifts) / min(t[k] for k, _ in shifts) for label, t in seconds.items()}
    report.add("  every shift of five_pairs (0 to %d bytes), slowest / fastest" % line_length,
               {label: "%.2fx" % r for label, r in spread.items()}, "<= %gx" % GOALS["shifts"],
               spread["now"] <= GOALS["shifts"])


def tally(stderr):
    """The last "tally N" line's N of a run's standard error: the bytes its string instructions compared."""
    counts = [int(line.split()[1]) for line in stderr.decode("ascii", "replace").splitlines() if line.startswith("tally ")]
    if not counts:
        raise RuntimeError("no tally on standard error: %r" % stderr[-200:])
    return counts[-1]


def instruction_rows(report, work, builds, files, sizes, runs):
    """Instructions with every iteration of a string instruction counted: the emulated cycles of a run (DOSBox's
    normal core charges an iteration of REPE CMPSB about a cycle, as an instruction, but REPNE SCASB's next to
    nothing) and the bytes the program's own tally says its REPNE SCASB compared (ONBTALLY.COM is ONBNAME.COM with the tally; READPASS.COM reads the file once in
    the walk's block and searches each block once: the least a walk can cost). A build without the two programs
    (an earlier commit) has no such row."""
    dosbox = dosbox_module()
    counts = {}
    with fixed_cycles(dosbox), concurrent.futures.ThreadPoolExecutor(DOS_SESSIONS) as pool:
        jobs = []
        for b in builds:
            for program in ("ONBTALLY.COM", "READPASS.COM"):
                entries = files if program == "ONBTALLY.COM" else [e for e in files if e[0] in ("lab", "one")]
                err = {}
                job = pool.submit(boot_session, dosbox, b, os.path.join(work, "tally-%s-%s" % (b.label, program[:4])),
                                  entries, runs, 3600, program, err)
                jobs.append((b.label, program, job, err))
        for label, program, job, err in jobs:
            for key, t in job.result().items():
                counts[(label, program, key)] = t * DOS_CYCLES * 1000 + tally(err[key])

    def per_byte(label, key):
        return (counts[(label, "ONBTALLY.COM", key)] - counts[(label, "ONBTALLY.COM", "one")]) / sizes[key]

    labels = [b.label for b in builds]
    report.add("DOS instructions a byte, string iterations counted, worst shape / lab",
               {l: "%.2fx" % max(per_byte(l, shape) / per_byte(l, "lab") for shape in SHAPES) for l in labels})
    for key in ["lab"] + list(SHAPES):
        report.add("  %s" % key, {l: "%.1f a byte" % per_byte(l, key) for l in labels})
    boot = {l: counts[(l, "ONBTALLY.COM", "lab")] - counts[(l, "ONBTALLY.COM", "one")] for l in labels}
    plain = {l: counts[(l, "READPASS.COM", "lab")] - counts[(l, "READPASS.COM", "one")] for l in labels}
    report.add("DOS lab file's walk / a plain read and one search pass, instructions",
               {l: "%.1fx (%.0f / %.0f)" % (boot[l] / plain[l], boot[l], plain[l]) for l in labels})


def host_shapes(report, work, dbs, builds, runs):
    """The host lookup for the PC on the last line of each shape's file, against grep -F -i -m1 on it."""
    folder = os.path.join(work, "host-shapes")
    os.makedirs(folder, exist_ok=True)
    worst = {b.label: 0.0 for b in builds}
    rows = []
    for shape in SHAPES:
        path, name, address = make(folder, shape, HOST_LINES)
        drive_c, env = host_drives(os.path.join(folder, "drive-" + shape), builds[0])
        place(path, os.path.join(drive_c, "NETNAMES.DB"))
        env["HWA"] = address
        grep = Timed([shutil.which("grep"), "-F", "-i", "-m1", address, path], env)
        if not grep.output(work)[0].startswith(name.encode()):
            raise RuntimeError("grep did not find %s in %s" % (address, shape))
        lookups = []
        for b in builds:
            lookup = Timed([b.host("onbname"), "C:\\NETNAMES.DB"], env)
            stdout, stderr = lookup.output(work)
            if ("ComputerName is %s\r\n" % name).encode() not in stdout:
                raise RuntimeError("%s onbname did not find %s in %s: %r" % (b.label, name, shape, stdout[-300:]))
            lookups.append(lookup)
        times = side_by_side([grep] + lookups, runs)
        values = {}
        for b, t in zip(builds, times[1:]):
            _, median = ratio_text(t, times[0])
            worst[b.label] = max(worst[b.label], median)
            values[b.label] = "%.2fx (%.2f / %.2f ms)" % (median, ms(t), ms(times[0]))
        rows.append(("  %s" % shape, values))
    report.add("host, worst shape against grep -F -i -m1, %s" % lines_text(HOST_LINES),
               {label: "%.2fx" % r for label, r in worst.items()}, "<= %gx" % GOALS["grep"],
               worst["now"] <= GOALS["grep"])
    for figure, values in rows:
        report.add(figure, values)


def measure(run):
    if run.dos:
        run.section("DOS boots of other shapes", dos_shapes, run.report, run.work, run.dbs, run.builds, 1)
    run.section("host lookups of other shapes", host_shapes, run.report, run.work, run.dbs, run.builds, run.runs)
