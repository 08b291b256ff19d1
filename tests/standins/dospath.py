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


def find_file(dos):
    """The host file a DOS path names, letters matched in any case as DOS
    would; None when there is none."""
    path = map_path(dos)
    if os.path.isfile(path):
        return path
    parts = path.split("/")
    found = parts[0] or "/"
    for part in parts[1:]:
        if not part:
            continue
        try:
            names = os.listdir(found)
        except OSError:
            return None
        match = part if part in names else next((n for n in names if n.lower() == part.lower()), None)
        if match is None:
            return None
        found = os.path.join(found, match)
    return found if os.path.isfile(found) else None


def dos_name(host):
    """The DOS path of a host path on one of the mapped drives, or None."""
    host = os.path.abspath(host)
    for key, root in os.environ.items():
        if key.startswith("ONBNAME_DRIVE_") and len(key) == 15 and root:
            root = os.path.abspath(root)
            if host == root or host.startswith(root + "/"):
                return key[-1] + ":" + (host[len(root):] or "/").replace("/", "\\")
    return None


def record(who, text):
    """Appends one line to the shared log of what the stand-ins were asked."""
    log = os.environ.get("ONBNAME_LOG")
    if log:
        with open(log, "a", encoding="latin-1") as f:
            f.write("%s: %s\n" % (who, text))
