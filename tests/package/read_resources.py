#!/usr/bin/env python3
"""read_resources.py EXE: the version information, manifest, icon sizes and icon digest of a Windows exe, as JSON
(Debian's python3-pefile reads the PE file), for the package scenarios to check."""
import hashlib
import json
import struct
import sys

import pefile

RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24


def resource_data(pe, entry):
    rva, size = entry.data.struct.OffsetToData, entry.data.struct.Size
    return pe.get_data(rva, size)


def leaves(pe, type_id):
    """(name id, data) of every resource of one type."""
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in root.entries if root else []:
        if kind.id != type_id:
            continue
        for name in kind.directory.entries:
            for lang in name.directory.entries:
                yield name.id, resource_data(pe, lang)


def icon_sizes(pe, group_id):
    """Sizes (pixels) listed by icon group GROUP_ID: 0 in the header byte means 256."""
    for name, data in leaves(pe, RT_GROUP_ICON):
        if name != group_id:
            continue
        _, _, count = struct.unpack_from("<HHH", data, 0)
        return sorted((data[6 + 14 * i] or 256) for i in range(count))
    return []


def icon_digest(pe):
    """SHA-256 over every icon image, to tell one program's icon from another's."""
    digest = hashlib.sha256()
    for _, data in sorted(leaves(pe, RT_ICON)):
        digest.update(data)
    return digest.hexdigest()


def section_name(pe, section):
    """A section's name; names longer than 8 bytes are stored as "/OFFSET" into the COFF string
    table (as MinGW's linker and objcopy write .gnu_debuglink and the .debug_* sections)."""
    name = section.Name.rstrip(b"\0").decode()
    if not name.startswith("/"):
        return name
    header = pe.FILE_HEADER
    table = header.PointerToSymbolTable + 18 * header.NumberOfSymbols
    start = table + int(name[1:])
    return pe.__data__[start:pe.__data__.find(b"\0", start)].decode()


def main():
    pe = pefile.PE(sys.argv[1])
    strings, fixed = {}, {}
    for info in getattr(pe, "FileInfo", []):
        for block in info:
            for table in getattr(block, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    if hasattr(pe, "VS_FIXEDFILEINFO"):
        f = pe.VS_FIXEDFILEINFO[0]
        fixed = {"fileVersion": [f.FileVersionMS >> 16, f.FileVersionMS & 0xFFFF, f.FileVersionLS >> 16,
                                 f.FileVersionLS & 0xFFFF]}
    manifests = {name: data.decode("utf-8") for name, data in leaves(pe, RT_MANIFEST)}
    names = {section_name(pe, s): s for s in pe.sections}
    link = names.get(".gnu_debuglink")
    debug_link = link.get_data().split(b"\0")[0].decode() if link else None
    print(json.dumps({"strings": strings, **fixed, "manifest": manifests.get(1, ""),
                      "iconSizes": icon_sizes(pe, 1), "iconDigest": icon_digest(pe), "debugLink": debug_link,
                      "debugSections": [n for n in names if n.startswith(".debug")]},
                     ensure_ascii=False))


main()
