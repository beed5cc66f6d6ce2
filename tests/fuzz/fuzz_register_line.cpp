// Register lines: any line splits without a TAB left in its event, and a line
// composed from a parsed event line parses back to the same fields.
#include "fuzz_target.h"
#include "register/register_line.h"
#include "storage/windows1250.h"

ZOR_FUZZ_TARGET(register_line)
{
    const QString text = Windows1250::decode(FuzzBytes(data, size));
    qint64 position = 0;
    for (const QString &line : text.split(QStringLiteral("\r\n"))) {
        RegisterLine rec;
        ParseRegisterLine(rec, position, line);
        FUZZ_CHECK(rec.Position == position);
        FUZZ_CHECK(!rec.Event.contains(u'\t'));
        if (line.count(u'\t') == 3) {
            const QString again = rec.Date + u'\t' + rec.Time + u'\t' + rec.Event + u'\t' + QString::number(rec.Vote);
            RegisterLine back;
            ParseRegisterLine(back, 0, again);
            FUZZ_CHECK(back.Date == rec.Date && back.Time == rec.Time && back.Event == rec.Event &&
                       back.Vote == rec.Vote);
        }
        position += line.size() + 2;
    }
}
