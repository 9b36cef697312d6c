#!/usr/bin/env bash
# Where a Windows program's bytes come from: links it again with a linker map and prints its stripped
# size, then the loaded bytes (debug sections left out) by library, by object and by section.
#
#   bench/exe_size.sh [TARGET [COUNT]]   (TARGET: EkKullanici (default) or ekdiag; COUNT objects listed)
#   env: WINDOWS_BUILD (default build/windows, built)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${WINDOWS_BUILD:-$root/build/windows}" && pwd)
target=${1:-EkKullanici}
count=${2:-20}
out=$build/size
mkdir -p "$out"

cd "$build"
exe=$(ninja -t targets all | sed -n "s@^\(\([^:]*/\)\?$target\.exe\): .*@\1@p" | head -1)
[ -n "$exe" ] || { echo "bench/exe_size.sh: no $target.exe in $build" >&2; exit 1; }
link=$(ninja -t commands "$exe" | tail -1)
# The same link command, writing a copy with a map beside it.
eval "${link/-o $exe /-o $out/$target.exe -Wl,-Map,$out/$target.map }"
x86_64-w64-mingw32-strip -o "$out/$target.stripped.exe" "$out/$target.exe"
echo "$target.exe stripped: $(stat -c %s "$out/$target.stripped.exe") bytes (map: $out/$target.map)"

python3 - "$out/$target.map" "$count" <<'PY'
import collections, re, sys

# Input sections of the map's memory part: " .text  0xADDRESS  0xSIZE  FILE", the name on a line of its
# own when it is long. Debug sections are not loaded and are stripped from the shipped program.
by_library, by_object, by_section = (collections.Counter() for _ in range(3))
name_only = re.compile(r"^ (\.[^\s]+)\s*$")
entry = re.compile(r"^ (\.[^\s]+)?\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$")
pending, in_memory = None, False
for line in open(sys.argv[1], errors="replace"):
    if line.startswith("Linker script and memory map"):
        in_memory = True
        continue
    if not in_memory:
        continue
    match = name_only.match(line)
    if match:
        pending = match.group(1)
        continue
    match = entry.match(line)
    section, pending = (match.group(1) or pending, None) if match else (None, None)
    if not match or section is None or section.startswith(".debug") or "load address" in line:
        continue
    size, source = int(match.group(2), 16), match.group(3).strip()
    if size == 0:
        continue
    by_library[re.sub(r"\(.*\)$", "", source).split("/")[-1]] += size
    by_object[source.split("/")[-1]] += size
    by_section[section.split("$")[0]] += size

count = int(sys.argv[2])
for title, counter in (("by library", by_library), ("by object", by_object), ("by section", by_section)):
    print(f"{title}:")
    for name, size in counter.most_common(count):
        print(f"{size:10d}  {name}")
PY
