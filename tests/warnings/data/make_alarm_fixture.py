#!/usr/bin/env python3
"""Writes "alarm", a warnings file laid out byte for byte as the Windows program
writes it, with three warnings: one never seen, two seen, Slovak letters in
the notes. Run it again only to change the fixture; the tests read the bytes."""
import os
import struct


def text(s):
    b = s.encode("cp1250")
    return struct.pack("<i", len(b)) + b


records = [
    # LastSeen 0: never seen.
    (0.0, "2D00000A1B2C3D7E", "Novák 2 12 "),
    # 14 March 2026, 10:30:15 = 46095 days + 37815 s.
    (46095 + 37815 / 86400, "0100000000000082", "Šťastná vchod č. 3"),
    # 1 January 2000, 07:05:09.
    (36526 + (7 * 3600 + 5 * 60 + 9) / 86400, "01FFFFFFFFFFFF8F", "warning dated 1/1/2000 7:05:09 AM"),
]

data = text("ZOR Alarmy v1.0") + struct.pack("<i", len(records))
for last_seen, identifier, note in records:
    data += struct.pack("<d", last_seen) + text(identifier) + text(note)

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "alarm"), "wb") as f:
    f.write(data)
