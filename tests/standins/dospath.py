"""DOS paths on the host, mapped exactly as the host platform maps them."""
import os


def map_path(dos):
    if dos.upper() in ("NUL", "NUL:"):
        return "/dev/null"
    rest = dos
    root = ""
    if len(dos) >= 2 and dos[1] == ":" and dos[0].isalpha():
        root = os.environ.get("ONBNAME_DRIVE_" + dos[0].upper(), "")
        if not root:
            raise FileNotFoundError(dos)
        rest = dos[2:]
        if rest and rest[0] not in "\\/":
            root += "/"
    return (root + rest.replace("\\", "/")) or "."


def record(who, text):
    """Appends one line to the shared log of what the stand-ins were asked."""
    log = os.environ.get("ONBNAME_LOG")
    if log:
        with open(log, "a", encoding="latin-1") as f:
            f.write("%s: %s\n" % (who, text))
