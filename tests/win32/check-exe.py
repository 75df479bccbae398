#!/usr/bin/env python3
"""Checks a Windows program file without running it: its kind (PE32 or PE32+), processor,
GUI subsystem, that it imports system DLLs only, and its resources: the version record,
the common-controls manifest and a 256 x 256 icon at 32 bits per pixel.

usage: check-exe.py PROGRAM [--machine i386|x86_64] [--version 1.0.0.1]
Prints one "ok - ..." line per check; exits 1 at the first that fails.
"""
import argparse
import struct
import sys

MACHINES = {0x14C: ("i386", 0x10B, "PE32"), 0x8664: ("x86_64", 0x20B, "PE32+")}
# DLLs that every Windows system has; anything else would have to ship beside the program.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll",
    "msvcrt.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "uxtheme.dll", "version.dll", "ws2_32.dll",
}
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
SUBSYSTEM_GUI = 2
VFT_APP = 1


class Bad(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Bad(message)


class Program:
    def __init__(self, data):
        self.data = data
        check(data[:2] == b"MZ", "no MZ header: not a Windows program")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        check(data[pe:pe + 4] == b"PE\0\0", "no PE signature")
        self.machine, sections, _, self.symbols_at, self.symbols, optional_size, _ = struct.unpack_from(
            "<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        directories = optional + (96 if self.magic == 0x10B else 112)
        self.directory = lambda index: struct.unpack_from("<II", data, directories + 8 * index)
        self.sections = []
        self.names = []
        table = optional + optional_size
        for i in range(sections):
            self.names.append(data[table + 40 * i:table + 40 * i + 8].rstrip(b"\0").decode("ascii", "replace"))
            virtual_size, rva, raw_size, raw_at = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            self.sections.append((rva, max(virtual_size, raw_size), raw_at))

    def at(self, rva):
        for start, size, raw_at in self.sections:
            if start <= rva < start + size:
                return raw_at + rva - start
        raise Bad(f"address {rva:#x} is in no section")

    def string(self, rva):
        start = self.at(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def imports(self):
        rva, _ = self.directory(1)
        names = []
        while rva:
            entry = struct.unpack_from("<5I", self.data, self.at(rva))
            if not any(entry):
                break
            names.append(self.string(entry[3]))
            rva += 20
        return names

    def resources(self):
        """{type: [bytes of each resource of that type]}"""
        root, _ = self.directory(2)
        check(root, "no resources")
        base = self.at(root)

        def entries(offset):
            named, ids = struct.unpack_from("<HH", self.data, base + offset + 12)
            for i in range(named + ids):
                yield struct.unpack_from("<II", self.data, base + offset + 16 + 8 * i)

        def leaves(offset):
            for _, target in entries(offset):
                if target & 0x80000000:
                    yield from leaves(target & 0x7FFFFFFF)
                else:
                    rva, size = struct.unpack_from("<II", self.data, base + target)
                    yield self.data[self.at(rva):self.at(rva) + size]

        found = {}
        for kind, target in entries(0):
            if target & 0x80000000:
                found[kind] = list(leaves(target & 0x7FFFFFFF))
        return found


def version_text(most, least):
    return f"{most >> 16}.{most & 0xFFFF}.{least >> 16}.{least & 0xFFFF}"


def run(path, machine, version):
    program = Program(open(path, "rb").read())
    check(program.machine in MACHINES, f"unknown processor {program.machine:#x}")
    name, magic, kind = MACHINES[program.machine]
    check(machine is None or name == machine, f"built for {name}, not {machine}")
    check(program.magic == magic, f"optional header {program.magic:#x} does not match {name}")
    print(f"ok - a {kind} program for {name}")
    check(program.subsystem == SUBSYSTEM_GUI, f"subsystem {program.subsystem}, not the GUI")
    print("ok - the GUI subsystem")
    imported = program.imports()
    others = [dll for dll in imported if dll.lower() not in SYSTEM_DLLS]
    check(imported and not others, f"imports DLLs that are not the system's: {others}")
    print(f"ok - imports system DLLs only ({', '.join(sorted(imported, key=str.lower))})")

    resources = program.resources()
    records = resources.get(RT_VERSION, [])
    check(len(records) == 1, f"{len(records)} version records")
    fixed = records[0].find(struct.pack("<I", 0xFEEF04BD))
    check(fixed >= 0, "the version record has no fixed part")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", records[0], fixed + 8)
    file_type = struct.unpack_from("<I", records[0], fixed + 36)[0]
    for what, text in (("file", version_text(file_ms, file_ls)), ("product", version_text(product_ms, product_ls))):
        check(text == version, f"{what} version {text}, not {version}")
    check(version.encode("utf-16-le") in records[0], f"no version text {version}")
    check(file_type == VFT_APP, f"file type {file_type}, not an application")
    print(f"ok - the version record reads {version}, an application")

    manifests = resources.get(RT_MANIFEST, [])
    check(any(b"Microsoft.Windows.Common-Controls" in m and b'version="6.0.0.0"' in m for m in manifests),
          "no manifest asking for version 6 of the common controls")
    print("ok - the manifest asks for version 6 of the common controls")

    groups = resources.get(RT_GROUP_ICON, [])
    check(groups, "no icon")
    sizes = []
    for group in groups:
        count = struct.unpack_from("<H", group, 4)[0]
        for i in range(count):
            width, height, _, _, _, bits = struct.unpack_from("<BBBBHH", group, 6 + 14 * i)
            sizes.append((width or 256, height or 256, bits))
    check((256, 256, 32) in sizes, f"no 256 x 256 image at 32 bits per pixel in the icon: {sizes}")
    check(len(resources.get(RT_ICON, [])) >= len(sizes), "the icon's images are missing")
    print(f"ok - the icon holds {len(sizes)} images, 256 x 256 at 32 bits among them")

    # Debug sections have long names, kept in the symbol table's strings ("/4" and the like).
    debug = [name for name in program.names if name.startswith((".debug", "/"))]
    check(not debug and program.symbols == 0 and program.symbols_at == 0,
          f"debug information is left in the program: sections {debug}, {program.symbols} symbols")
    print(f"ok - no debug information or symbols ({len(program.data) // 1024} KiB)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--machine", choices=["i386", "x86_64"])
    parser.add_argument("--version", default="1.0.0.1")
    arguments = parser.parse_args()
    try:
        run(arguments.program, arguments.machine, arguments.version)
    except (Bad, struct.error, ValueError, OSError) as error:
        print(f"not ok - {arguments.program}: {error}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
