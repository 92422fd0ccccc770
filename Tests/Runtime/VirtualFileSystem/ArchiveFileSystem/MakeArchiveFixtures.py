#!/usr/bin/python3
"""Writes test archives field by field, with blocks compressed by tools other than ours: LZ4 blocks by
python3-lz4 (raw block mode) and LZMA blocks by `xz --format=lzma` with its 8-byte size field removed.

Usage: MakeArchiveFixtures.py OUTDIR

OUTDIR receives NAME.archive for every case, the expected contents of each node under
NAME.expected/<node path>, and manifest.txt with one line per archive: NAME, node count.
"""
import os
import struct
import subprocess
import sys

import lz4.block

NONE, LZMA, LZ4, LZ4HC = 0, 1, 2, 3
STREAMED = 0x40
COMBINED, AT_END, WEB_COMPATIBLE = 0x40, 0x80, 0x100


def payload(seed, size):
    """Compressible but not trivial bytes: words drawn by a small linear congruential generator."""
    words = [b"alpha", b"beta", b"gamma", b"delta", b"zelta", b"\x00\x01\x02", b"block", b"\xff" * 7]
    out = bytearray()
    state = seed
    while len(out) < size:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out += words[state % len(words)]
        if state % 5 == 0:
            out.append(state & 0xFF)
    return bytes(out[:size])


def xz_lzma(data):
    """LZMA as the archive stores it: 5 property bytes and the raw stream, no size field."""
    alone = subprocess.run(["xz", "--format=lzma", "-6", "-c"], input=data, stdout=subprocess.PIPE,
                           check=True).stdout
    return alone[:5] + alone[13:]


def xz_lzma_alone(data):
    return subprocess.run(["xz", "--format=lzma", "-6", "-c"], input=data, stdout=subprocess.PIPE,
                          check=True).stdout


def compress(kind, data):
    if kind == NONE:
        return data
    if kind == LZ4:
        return lz4.block.compress(data, mode="default", store_size=False)
    if kind == LZ4HC:
        return lz4.block.compress(data, mode="high_compression", compression=9, store_size=False)
    if kind == LZMA:
        return xz_lzma(data)
    raise ValueError(kind)


def cstr(text):
    return text.encode() + b"\x00"


def directory_bytes(nodes):
    out = struct.pack(">I", len(nodes))
    for offset, size, flags, path in nodes:
        out += struct.pack(">QQI", offset, size, flags) + cstr(path)
    return out


def make_files(seed):
    sizes = [70000, 1, 150000, 0, 33333]
    return [("CAB-%d/file%d.bin" % (seed, i), payload(seed * 10 + i, size)) for i, size in enumerate(sizes)]


def current_archive(kind, chunk, streamed, at_end, info_kind, combined, seed, signature="ZeltaFS"):
    # `combined` only sets flag 0x40: this layout always holds the node list after the blocks in the
    # blocks info, and writers other than the older layouts' readers leave the flag clear.
    files = make_files(seed)
    nodes, data, offset = [], b"", 0
    for path, content in files:
        nodes.append((offset, len(content), 4 if path.endswith("0.bin") else 0, path))
        data += content
        offset += len(content)
    pieces = [data] if streamed else [data[i:i + chunk] for i in range(0, len(data), chunk)]
    blocks, stored = [], b""
    for piece in pieces:
        packed = compress(kind, piece)
        blocks.append((len(piece), len(packed), kind | (STREAMED if streamed else 0)))
        stored += packed
    info = bytes(range(16)) + struct.pack(">I", len(blocks))
    for usize, csize, flags in blocks:
        info += struct.pack(">IIH", usize, csize, flags)
    info += directory_bytes(nodes)
    packed_info = compress(info_kind, info)
    if len(packed_info) > len(info):
        # The header requires the stored blocks info to be no larger than the plain one.
        info_kind, packed_info = NONE, info
    flags = info_kind | (COMBINED if combined else 0) | (AT_END if at_end else 0)
    head_wo_size = cstr(signature) + struct.pack(">I", 6) + cstr("5.x.x") + cstr("fixture")
    header_len = len(head_wo_size) + 8 + 12
    total = header_len + len(packed_info) + len(stored)
    header = head_wo_size + struct.pack(">QIII", total, len(packed_info), len(info), flags)
    body = (stored + packed_info) if at_end else (packed_info + stored)
    return header + body, [(p, c) for p, c in files]


def legacy_archive(web, version, seed):
    files = make_files(seed)[:3]
    # Legacy directory: count, then path, offset, size (uint32 each).
    head_len = 4 + sum(len(cstr(p)) + 8 for p, _ in files)
    table, data, offset = struct.pack(">I", len(files)), b"", head_len
    for path, content in files:
        table += cstr(path) + struct.pack(">II", offset, len(content))
        data += content
        offset += len(content)
    raw = table + data
    stored = xz_lzma_alone(raw) if web else raw
    fields = cstr("ZeltaWeb" if web else "ZeltaRaw") + struct.pack(">I", version) + cstr("2.x.x") + cstr("old")
    if version > 3:
        fields += bytes(16) + struct.pack(">I", 0)
    level_count = 2
    after = struct.pack(">II", len(stored), len(raw))
    levels = struct.pack(">II", 10, 10) + after
    tail = b""
    if version >= 2:
        tail += struct.pack(">I", 0)  # complete file size, patched below
    if version > 2:
        tail += struct.pack(">I", 0)
    fixed_len = len(fields) + 16 + len(levels) + len(tail)
    header_size = fixed_len + 3  # a few padding bytes: the data starts where the header says
    complete = header_size + len(stored)
    if version >= 2:
        tail = struct.pack(">I", complete) + tail[4:]
    header = fields + struct.pack(">IIII", 0, header_size, 1, level_count) + levels + tail
    header += b"\x00" * (header_size - len(header))
    return header + stored, files


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    cases = []
    names = {NONE: "none", LZ4: "lz4", LZ4HC: "lz4hc", LZMA: "lzma"}
    seed = 1
    for kind in (NONE, LZ4, LZ4HC, LZMA):
        for streamed in (False, True):
            for at_end in (False, True):
                for info_kind in (NONE, LZ4):
                    for combined in (True, False):
                        name = "fs_%s_%s_%s_info%s_%s" % (names[kind], "stream" if streamed else "chunk",
                                                          "end" if at_end else "head", names[info_kind],
                                                          "combined" if combined else "flagclear")
                        cases.append((name, current_archive(kind, 65536, streamed, at_end, info_kind, combined,
                                                            seed)))
                        seed += 1
    cases.append(("fs_lz4_chunk_head_infolzma_combined", current_archive(LZ4, 32768, False, False, LZMA, True, seed)))
    cases.append(("web6_lz4_chunk", current_archive(LZ4, 65536, False, False, LZ4, True, seed + 1, "ZeltaWeb")))
    cases.append(("legacy_web_v3", legacy_archive(True, 3, seed + 2)))
    cases.append(("legacy_web_v4", legacy_archive(True, 4, seed + 3)))
    cases.append(("legacy_raw_v1", legacy_archive(False, 1, seed + 4)))
    with open(os.path.join(out, "manifest.txt"), "w") as manifest:
        for name, (archive, files) in cases:
            with open(os.path.join(out, name + ".archive"), "wb") as f:
                f.write(archive)
            for path, content in files:
                target = os.path.join(out, name + ".expected", path)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(target, "wb") as f:
                    f.write(content)
            manifest.write("%s %d\n" % (name, len(files)))


if __name__ == "__main__":
    main()
