"""The memory ONBNAME.COM holds while its commands run, its size, and callgrind's instructions per line."""
import os
import re
import shutil
import subprocess
from pathlib import Path

import gen_db
from harness import KIB, dosbox_module, net_report

def held_during_exec(work, dbs, builds):
    """The memory ONBNAME.COM holds while its commands run, as a child sees it: a walk of the memory control blocks.

    The usual start of a listed PC in DOSBox, with MEMWALK.COM on C:: the
    stand-ins run it at each call, NET.COM at "net config" and REGEDIT.COM
    at the import, and it lists every block of the chain. The blocks owned
    by the PSP of ONBNAME.COM's own block (the program's block and any
    environment block), each with its 16-byte header, are what stays taken.
    Every build's ONBNAME.COM runs among the programs of the first build
    (now's): NET.COM, REGEDIT.COM, MEMWALK.COM and ERRCAP.COM. Returns
    {label: {listing: (bytes, the paragraphs of each block)}}.
    """
    dosbox = dosbox_module()
    harness = builds[0]
    _, _, address = dbs.get(10)
    cases = []
    for b in builds:
        files = {program: harness.dos_file(program) for program in ("NET.COM", "REGEDIT.COM", "MEMWALK.COM")}
        files.update({"ONBNAME.COM": b.dos_file("ONBNAME.COM"), "WINDOWS/NETNAMES.DB": Path(dbs.get(10)[0]),
                      "FIXTURE/NETCFG.TXT": net_report(address, full=False), "TEMP/KEEP.TXT": b""})
        cases.append(dosbox.Case("C:\\ONBNAME.COM", c_files=files, env={"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP"},
                                 stdin=b"\r\n", name=b.label))
    runner = dosbox.DosBox(harness.dos_file("ERRCAP.COM"), workdir=os.path.join(work, "walk"), timeout=120)
    held = {}
    for case, result in zip(cases, runner.run(cases)):
        listings = dosbox.memory_walk(result.read("C", "\\MEMWALK.LOG") or b"")
        held[case.name] = {}
        for label, blocks in listings.items():
            paragraphs = dosbox.held_paragraphs(blocks)
            if result.status != 0 or paragraphs is None:
                raise RuntimeError("%s memory walk at %s: status %r, blocks %r" % (case.name, label, result.status,
                                                                                   blocks))
            held[case.name][label] = (sum((p + 1) * 16 for p in paragraphs), paragraphs)
        if "net config" not in held[case.name]:
            raise RuntimeError("%s memory walk: no listing at net config: %r" % (case.name, sorted(listings)))
    return held


def held_at_the_import(report, held):
    """The row of what ONBNAME.COM holds while the Registry Editor imports (a build whose REGEDIT.COM walks)."""
    at_import = {label: by_command.get("regedit") for label, by_command in held.items()}
    report.add("memory held during the import (memory walk)",
               {label: "%d bytes (%.1f KiB), %s" % (n[0], n[0] / KIB, " + ".join("%d par." % p for p in n[1]))
                if n else "not walked" for label, n in at_import.items()}, "<= 3 KiB",
               bool(at_import["now"]) and at_import["now"][0] <= 3 * KIB)


def footprint(report, work, dbs, builds):
    """The memory ONBNAME.COM holds while its commands run, from a walk of the memory blocks, and its size."""
    held = held_during_exec(work, dbs, builds)
    at_config = {label: by_command["net config"] for label, by_command in held.items()}
    dosbox = dosbox_module()
    sizes, kept = {}, {}
    for b in builds:
        sizes[b.label] = os.path.getsize(b.dos_file("ONBNAME.COM"))
        paragraphs = dosbox.image_paragraphs(b.folder)
        kept[b.label] = "%d bytes" % (paragraphs * 16) if paragraphs else "no __image_paragraphs"
    report.add("memory held during net config /yes (memory walk)",
               {label: "%d bytes (%.1f KiB)" % (n, n / KIB) for label, (n, _) in at_config.items()}, "<= 22 KiB",
               at_config["now"][0] <= 22 * KIB)
    report.add("  its blocks (each with a 16-byte header)",
               {label: " + ".join("%d par." % p for p in blocks) for label, (_, blocks) in at_config.items()})
    held_at_the_import(report, held)
    report.add("  the whole block at start (link map)", kept)
    report.add("ONBNAME.COM size", {label: "%d bytes (%.1f KiB)" % (n, n / KIB) for label, n in sizes.items()},
               "<= 24 KiB", sizes["now"] <= 24 * KIB)


def callgrind_count(argv):
    out = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                         capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=300)
    m = re.search(r"Collected : (\d+)", out.stderr)
    if out.returncode != 0 or not m:
        raise RuntimeError("callgrind on %s: %s" % (argv, out.stderr[-500:]))
    return int(m.group(1))


def instruction_counts(report, dbs, builds):
    """Instructions per database line: the difference between a small and a large file, so start-up cancels."""
    if not shutil.which("valgrind"):
        report.add("instructions per line", {"now": "no valgrind", "today": "no valgrind"})
        return
    small, large = 2000, 20000
    files = {lines: dbs.get(lines) for lines in (small, large)}
    for what, label in (("lookup", "lookup"), ("scan", "numbering scan")):
        per_line = {}
        for b in builds:
            counts = {lines: callgrind_count([b.host("bench", "bench_core"), what, path,
                                              address if what == "lookup" else gen_db.LAB_PREFIX])
                      for lines, (path, _, address) in files.items()}
            per_line[b.label] = "%.0f" % ((counts[large] - counts[small]) / (large - small))
        report.add("callgrind: %s, instructions per line" % label, per_line)


def measure(run):
    if run.dos:
        run.section("memory walk", footprint, run.report, run.work, run.dbs, run.builds)
    else:
        run.report.add("DOS figures", {"now": "not built", "today": "not built"}, "-DONBNAME_DOS=ON")
    run.section("callgrind", instruction_counts, run.report, run.dbs, run.builds)
