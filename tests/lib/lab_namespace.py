"""The guard of the lab's raw-socket helpers (late_arp.py, lossy_link.py): they answer for addresses
they do not hold or forward every frame between two interfaces, so they run only in a lab namespace.
"""
import os
import re
import subprocess
import sys

# tests/lib/lab.sh names its namespaces RUN-HOST, RUN being "ek" and 8 hex digits.
LAB_NAMESPACE = re.compile(r"ek[0-9a-f]{8}-\S+")


def require_lab_namespace(program, doing):
    """Ends the program unless it runs in a network namespace that the lab named."""
    found = subprocess.run(["ip", "netns", "identify", str(os.getpid())], capture_output=True, text=True)
    names = found.stdout.split()
    if found.returncode != 0 or not any(LAB_NAMESPACE.fullmatch(name) for name in names):
        sys.exit(f"{program}: refusing to {doing} outside a lab namespace "
                 f"(this process is in {' '.join(names) or 'an unnamed namespace, likely the root one'}); "
                 "start it with lab_spawn from tests/lib/lab.sh")
