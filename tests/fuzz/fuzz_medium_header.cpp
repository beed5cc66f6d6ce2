// The transfer medium's header and the "@F" reply around it: any reply is
// judged complete or not without a crash, and a decoded header is only ever
// made from 64 hexadecimal digits.
#include "fuzz_target.h"
#include "transfers/medium_header.h"

ZOR_FUZZ_TARGET(medium_header)
{
    const QString reply = QString::fromLatin1(FuzzBytes(data, size));
    (void)ReadMediumHeaderTransfer::ReplyComplete(reply);
    const QString digits = ReadMediumHeaderTransfer::HeaderDigits(reply);
    FUZZ_CHECK(digits.isEmpty() || digits.size() == 64);
    for (const QString &hex : {digits, reply}) {
        PmHeader header;
        const PmHeader untouched = header;
        if (DecodeMediumHeader(hex, header)) {
            FUZZ_CHECK(hex.size() == 64);
            FUZZ_CHECK(header.LockName.size() == 20);
        } else {
            FUZZ_CHECK(header == untouched);
        }
    }
}
