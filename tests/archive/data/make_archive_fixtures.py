#!/usr/bin/env python3
"""Writes the archive test files as the Windows version of the program leaves
them (Windows-1250, CRLF after every line):

office12.az         an archive of the lock "Kancelária 12" made on 31 January
                    2024 at 14:05 with Slovak regional settings: three keys,
                    one with voting right, one without an owner.
report_lock.ZM      a lock for the key-list report: equal owners, an owner
                    longer than its column, a note with floor and apartment,
                    and a second key with the identifier of the first.
report_lock_en.TXT  the text export of report_lock.ZM by the English build."""

import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "support"))
from windows_files import identifier, write_lines  # noqa: E402


def write(name, lines):
    write_lines(os.path.join(here, name), lines)


def key_entries(keys):
    lines = []
    for i, (ident, owner, note, vote, pck, po, cb) in enumerate(keys, start=1):
        lines += [f"{i}={ident} {owner}", f"_P{i}={note}", f"_H{i}={vote}",
                  f"_PCK{i}={pck}", f"_PO{i}={po}", f"_CB{i}={cb}"]
    return lines


archive_keys = [
    (identifier(0x01, 0x0000A1B2C3), "Ďurčo Ľubomír", "náhradný kľúč", "TRUE", "1", "2", "12"),
    (identifier(0x01, 0x00001D2E3F), "Šťastná Žofia", "", "FALSE", "2", "", ""),
    (identifier(0x01, 0x0000777777), "", "bez majiteľa", "FALSE", "", "", ""),
]
write("office12.az", [
    "[Inicializacia]",
    "VerziaSuboru=KluceArchiv v1.0",
    "CasArchivovania=31.1.2024 14:05",
    "Popis=Kancelária 12",
    "PocetKlucov=3",
    "KontaktnaOsoba=Ing. Ľubica Šťastná",
    "UmiestnenieZOR=vstup pri schodisku",
    "VerziaZOR=12V, 2000 kľúčov",
    "MenoProgramatoraZOR=Ján Ďuriš",
    "HlasovaciMod=TRUE",
    "CasPoslednejZmenyVUdajoch=30.1.2024 9:15:02",
    "CasPoslednejAktualizacie=30.1.2024 9:20:11",
] + key_entries(archive_keys))

first = identifier(0x01, 0x0000000101)
report_keys = [
    (first, "Nováková Zuzana", "Door", "TRUE", "2", "3", "12"),
    (identifier(0x01, 0x0000000202), "Bartoš Peter", "", "FALSE", "", "", ""),
    (identifier(0x01, 0x0000000303), "bartoš peter", "garáž", "TRUE", "1", "", ""),
    (identifier(0x01, 0x0000000404), "Maximilián Aleksander Ťažký", "", "FALSE", "7", "", "4"),
    (first, "Adam", "", "FALSE", "", "", ""),
]
details = [
    ("DatumInstalacie", "3/5/2024"),
    ("VerziaZOR", "12V, 2000 keys"),
    ("CasPoslednejAktualizacie", "3/12/2026 9:15:02 AM"),
    ("MenoProgramatoraZOR", "Ján Ďuriš"),
    ("KontaktnaOsoba", ""),
    ("UmiestnenieZOR", "entrance"),
    ("CasPoslednejZmenyVUdajoch", "3/14/2026 10:00:00 AM"),
]
write("report_lock.ZM", ["[Inicializacia]", "Popis=Office 12", "PocetKlucov=5", "VerziaSuboru=Zamok v3.0",
                         "HlasovaciMod=TRUE"] + [f"{k}={v}" for k, v in details] + key_entries(report_keys))

# The export, spelled out column by column for the English build: widths
# 4, 5, 16, 22, 1, 20; rows sorted by owner ignoring case, equal owners in
# their order in the lock; column 2 is the first position of the identifier.
labels = [("Installation date:", "3/5/2024"), ("ZOR version(voltage, memory):", "12V, 2000 keys"),
          ("Last update:", "3/12/2026 9:15:02 AM"), ("Filed by(programmed by):", "Ján Ďuriš"),
          ("Contact person:", ""), ("OPJ location:", "entrance"),
          ("Last change of data:", "3/14/2026 10:00:00 AM"), ("Last archive:", ""), ("Number of keys", "5")]
T = "\t"
rows = [
    ("  1", "   1", first, "Adam                  ", " ", "                    "),
    ("  2", "   2", report_keys[1][0], "Bartoš Peter          ", " ", "                    "),
    ("  3", "   3", report_keys[2][0], "bartoš peter 1        ", "H", "garáž               "),
    ("  4", "   4", report_keys[3][0], "Maximilián Aleksander ", " ", "4                   "),
    ("  5", "   1", first, "Nováková Zuzana 2     ", "H", "12 3 Door           "),
]
write("report_lock_en.TXT",
      ["Office 12", ""] + [label.ljust(30) + value for label, value in labels] + [""]
      + [T.join(["o.n.", "Index", " Identificator  ", "Owner                 ", "V", "Note                "])]
      + [" " + T.join(row) for row in rows])
