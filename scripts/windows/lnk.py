#!/usr/bin/env python3
"""Prints a Windows shortcut's target and working folder, a line each.

Reads the shell link format as Windows writes it: the LinkInfo's local base
path (its Unicode form where there is one) and the StringData's working
folder.
    lnk.py FILE.lnk
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR = 1, 2, 4, 8, 16
IS_UNICODE = 0x80


def c_string(data, at, wide):
    if wide:
        end = at
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[at:end].decode("utf-16-le")
    return data[at:data.index(b"\0", at)].decode("mbcs" if sys.platform == "win32" else "cp1251")


def read(data):
    size, = struct.unpack_from("<I", data, 0)
    if size != 0x4C or data[4:20] != bytes.fromhex("0114020000000000c000000000000046"):
        raise ValueError("not a shell link")
    flags, = struct.unpack_from("<I", data, 0x14)
    at = 0x4C
    if flags & HAS_ID_LIST:
        id_list_size, = struct.unpack_from("<H", data, at)
        at += 2 + id_list_size
    target = None
    if flags & HAS_LINK_INFO:
        info_size, header_size, info_flags, _, base_offset = struct.unpack_from("<5I", data, at)
        if info_flags & 1:  # VolumeIDAndLocalBasePath
            if header_size >= 0x24:
                unicode_offset, = struct.unpack_from("<I", data, at + 0x1C)
                target = c_string(data, at + unicode_offset, True)
            else:
                target = c_string(data, at + base_offset, False)
        at += info_size
    wide = bool(flags & IS_UNICODE)
    strings = {}
    for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR):
        if flags & flag:
            count, = struct.unpack_from("<H", data, at)
            at += 2
            length = count * 2 if wide else count
            raw = data[at:at + length]
            strings[flag] = raw.decode("utf-16-le") if wide else raw.decode("cp1251")
            at += length
    # Some writers count the closing null among the characters.
    working_dir = strings.get(HAS_WORKING_DIR)
    return target, working_dir.rstrip("\0") if working_dir else None


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        target, working_dir = read(f.read())
    print(target or "")
    print(working_dir or "")
