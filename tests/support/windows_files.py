"""What the test-data generators share: key identifiers with their check byte,
and text files as the Windows version of the program writes them."""


def crc8(data):
    crc = 0
    for byte in data:
        for _ in range(8):
            mix = (crc ^ byte) & 1
            crc >>= 1
            if mix:
                crc ^= 0x8C
            byte >>= 1
    return crc


def identifier(family, serial):
    body = bytes([family]) + serial.to_bytes(6, "little")
    return (body + bytes([crc8(body)])).hex().upper()


def write_lines(path, lines, last_line_end=True):
    """Windows-1250 with CRLF between the lines and, unless told otherwise,
    after the last; a line given as bytes is written as it is."""
    encoded = [line if isinstance(line, bytes) else line.encode("cp1250") for line in lines]
    body = b"\r\n".join(encoded)
    if last_line_end and encoded:
        body += b"\r\n"
    with open(path, "wb") as f:
        f.write(body)
