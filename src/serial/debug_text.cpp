/*
 * Works out from the box's length alone how appended text changes the box, then applies that edit
 * to the box's text.
 */
#include "serial/debug_text.h"

DebugTextEdit MakeDebugTextEdit(qsizetype boxLength, const QString &text)
{
    DebugTextEdit edit;
    if (boxLength >= kDebugTextLimit) {
        edit.dropFromStart = kDebugTextDrop;
        // boxLength now counts what is left after the drop, for the leading-backspace test below.
        boxLength -= kDebugTextDrop;
    }

    QString s = text;
    // Each pass removes the first backspace together with the character before it: "ab", BS, BS,
    // "c" leaves just "c".
    for (qsizetype i = s.indexOf(QChar(8)); i >= 0; i = s.indexOf(QChar(8))) {
        if (i == 0) {
            // A backspace at the very start takes back the box's last character.
            if (boxLength > 0)
                edit.replaceAtEnd = 1;
            s.remove(0, 1);
        } else {
            s.remove(i - 1, 2);
        }
    }
    s.remove(QChar(10));
    s.replace(QChar(0), QChar(' '));
    s.replace(QChar(1), QChar('!'));
    s.replace(QChar(13), QStringLiteral("\r\n"));
    edit.insert = s;
    return edit;
}

QString ApplyDebugTextEdit(const QString &box, const DebugTextEdit &edit)
{
    QString out = box.mid(edit.dropFromStart);
    out.chop(qMin(edit.replaceAtEnd, out.size()));
    return out + edit.insert;
}
