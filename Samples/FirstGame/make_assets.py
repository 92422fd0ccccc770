#!/usr/bin/env python3
"""Writes the sample's model (Models/pyramid.gltf, a square pyramid with flat normals and UVs) and
texture (Textures/checker.png, 64x64), so that the checked-in files can be made again from here."""
import base64
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def pyramid():
    apex, base = (0.0, 1.0, 0.0), [(-0.5, 0.0, -0.5), (0.5, 0.0, -0.5), (0.5, 0.0, 0.5), (-0.5, 0.0, 0.5)]
    positions, normals, uvs, indices = [], [], [], []

    def face(corners, corner_uvs):
        a, b, c = corners[0], corners[1], corners[2]
        u = [b[i] - a[i] for i in range(3)]
        v = [c[i] - a[i] for i in range(3)]
        n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
        length = math.sqrt(sum(x * x for x in n))
        n = [x / length for x in n]
        start = len(positions)
        for corner, uv in zip(corners, corner_uvs):
            positions.append(corner)
            normals.append(n)
            uvs.append(uv)
        for k in range(1, len(corners) - 1):
            indices.extend([start, start + k, start + k + 1])

    for i in range(4):
        face([base[(i + 1) % 4], base[i], apex], [(1.0, 1.0), (0.0, 1.0), (0.5, 0.0)])
    face([base[0], base[1], base[2], base[3]], [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)])
    return positions, normals, uvs, indices


def write_gltf(path):
    positions, normals, uvs, indices = pyramid()
    blob = b"".join(struct.pack("<3f", *p) for p in positions)
    blob += b"".join(struct.pack("<3f", *n) for n in normals)
    blob += b"".join(struct.pack("<2f", *t) for t in uvs)
    blob += b"".join(struct.pack("<H", i) for i in indices)
    while len(blob) % 4:
        blob += b"\0"
    p, n, t = len(positions) * 12, len(normals) * 12, len(uvs) * 8
    views = [(0, p), (p, n), (p + n, t), (p + n + t, len(indices) * 2)]
    text = (
        '{"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],\n'
        ' "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2}, "indices": 3}]}],\n'
        ' "buffers": [{"byteLength": %d, "uri": "data:application/octet-stream;base64,%s"}],\n'
        ' "bufferViews": [%s],\n'
        ' "accessors": [{"bufferView": 0, "componentType": 5126, "count": %d, "type": "VEC3",'
        ' "min": [-0.5, 0, -0.5], "max": [0.5, 1, 0.5]},\n'
        '   {"bufferView": 1, "componentType": 5126, "count": %d, "type": "VEC3"},\n'
        '   {"bufferView": 2, "componentType": 5126, "count": %d, "type": "VEC2"},\n'
        '   {"bufferView": 3, "componentType": 5123, "count": %d, "type": "SCALAR"}]}\n'
        % (len(blob), base64.b64encode(blob).decode(),
           ", ".join('{"buffer": 0, "byteOffset": %d, "byteLength": %d}' % v for v in views),
           len(positions), len(normals), len(uvs), len(indices)))
    with open(path, "w") as out:
        out.write(text)


def write_png(path, size=64):
    rows = b""
    for y in range(size):
        rows += b"\0"
        for x in range(size):
            light = ((x // 8) + (y // 8)) % 2 == 0
            rows += bytes((230, 200, 80, 255) if light else (40, 90, 160, 255))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    write_gltf(os.path.join(HERE, "Models", "pyramid.gltf"))
    write_png(os.path.join(HERE, "Textures", "checker.png"))
