#!/usr/bin/env python3
"""Writes lock_sk.ZM: a lock file as the Windows version leaves it (Windows-1250,
CRLF), with Slovak names, a comment holding a byte the code page leaves
undefined, an entry with blanks around "=", a blank line, the entries of a
fourth key left over from a longer list, and a last line without a line end."""

import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "support"))
from windows_files import identifier, write_lines  # noqa: E402

# A key saved with an empty owner keeps the blank after its identifier.
keys = [
    (identifier(0x01, 0x0000A1B2C3), "Ďurčo Ľubomír", "náhradný kľúč", "TRUE", "1", "2", "12"),
    (identifier(0x01, 0x00001D2E3F), "Šťastná Žofia", "", "FALSE", "2", "3", "14"),
    (identifier(0x01, 0x0000777777), "", "bez majiteľa", "FALSE", "", "", ""),
]
stale = (identifier(0x01, 0x0000424242), "Starý Kľúč", "", "FALSE", "4", "1", "2")

lines = [
    "[Inicializacia]",
    "Popis=Bytový dom Žilina, vchod B",
    "PocetKlucov=3",
    "VerziaSuboru=Zamok v3.0",
    "DatumInstalacie=5.3.2024",
    "UmiestnenieZOR = vstup pri schodisku ",
    "VerziaZOR=12V, 2000 kľúčov",
    "MenoProgramatoraZOR=Ján Ďuriš",
    "KontaktnaOsoba=",
    "HlasovaciMod=FALSE",
    "CasArchivovania=",
    "CasPoslednejAktualizacie=12.3.2026 9:15:02",
    "CasPoslednejZmenyVUdajoch=14.3.2026 10:00:00",
]
for i, (ident, owner, note, vote, pck, po, cb) in enumerate(keys + [stale], start=1):
    lines += [f"{i}={ident} {owner}", f"_P{i}={note}", f"_H{i}={vote}",
              f"_PCK{i}={pck}", f"_PO{i}={po}", f"_CB{i}={cb}"]
    if i == 3:
        lines += ["", "\x00"]  # a blank line and the place of the odd comment

lines = [b"; pozn\xe1mka \x98 z Windows" if line == "\x00" else line for line in lines]
write_lines(os.path.join(here, "lock_sk.ZM"), lines, last_line_end=False)
