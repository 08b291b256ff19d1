#!/usr/bin/env bash
# The boot demo: ONBNAME.COM names a listed PC in headless DOSBox, with a
# sample names database and the project's stand-ins for net and regedit, and
# shows the console, the script the Registry Editor received and the batch file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${ONBNAME_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DONBNAME_TESTS=ON >/dev/null
ninja -C "$build" onbname_com net_com regedit_com errcap_com >/dev/null
exec python3 - "$build" <<'PY'
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, "tests/dos")
from dosbox import Case, DosBox  # noqa: E402

build = Path(sys.argv[1])
database = (b"# NetNames.db of lab 3: computer name, hardware address, remark\r\n"
            b"LAB01\t\t00A0C9123456\r\n"
            b"LAB02\t\t00A0C9654321   # by the window\r\n"
            b"LAB03\t\t0060B0ABCDEF\r\n")
report = (b"Computer name                        \\\\BOOTPC\r\n"
          b"Full computer name                   \\\\BOOTPC\r\n"
          b"User name                            STUDENT\r\n"
          b"\r\n"
          b"Workgroup                            LAB3\r\n"
          b"Network card address                 \\\\00A0C9654321\r\n"
          b"The command completed successfully.\r\n")
env = {"WINDIR": "C:\\WINDOWS", "TEMP": "C:\\TEMP"}
case = Case("C:\\ONBNAME.COM", env=env, stdin=b"\r\n", setup=["md C:\\TEMP"], c_files={
    "ONBNAME.COM": build / "ONBNAME.COM",
    "NET.COM": build / "NET.COM",            # prints C:\FIXTURE\NETCFG.TXT for "net config"
    "REGEDIT.COM": build / "REGEDIT.COM",    # keeps the script it imports as C:\IMPORTED.REG
    "WINDOWS/NETNAMES.DB": database,
    "FIXTURE/NETCFG.TXT": report,
})
work = tempfile.TemporaryDirectory(prefix="dbx")
[r] = DosBox(build / "ERRCAP.COM", workdir=work.name).run([case])


def show(title, data):
    print("--- " + title)
    if data is None:
        print("(missing)")
        return
    text = data.decode("latin-1").replace("\r\n", "\n").replace("\x07", "<bell>")
    sys.stdout.write(text if text.endswith("\n") or not text else text + "\n")


print("Boot of a listed PC in DOSBox: C:\\ONBNAME.COM with "
      + " ".join("%s=%s" % kv for kv in env.items()) + ", COMSPEC=Z:\\COMMAND.COM")
show("names database C:\\WINDOWS\\NetNames.db", database)
show("console, standard output", r.stdout)
show("console, standard error", r.stderr)
print("--- exit status %s" % r.status)
show("commands the stand-ins ran (C:\\STANDIN.LOG)", r.read("C", "\\STANDIN.LOG"))
show("registry script as the Registry Editor received it", r.read("C", "\\IMPORTED.REG"))
show("batch file C:\\TEMP\\onbname.bat", r.read("C", "\\TEMP\\ONBNAME.BAT"))
left = sorted(p.name for p in r.path("C", "\\TEMP").iterdir())
print("--- left in C:\\TEMP: " + (", ".join(left) or "nothing"))
work.cleanup()
sys.exit(0 if r.status == 0 else 1)
PY
