#pragma once

#include <QString>

// How the communication window's box changes when text is appended to it:
// drop its oldest characters, replace its last one, insert a text at the end.
struct DebugTextEdit {
    qsizetype dropFromStart = 0; // characters removed from the front first
    qsizetype replaceAtEnd = 0;  // then this many of the last characters are replaced by `insert`
    QString insert;              // line breaks as CR LF
};

// The box never grows past this many characters; it loses its oldest kDebugTextDrop first.
inline constexpr qsizetype kDebugTextLimit = 25000;
inline constexpr qsizetype kDebugTextDrop = 4096;

// The edit that appending `text` to a box of `boxLength` characters makes: a
// backspace removes the character before it (a leading one replaces the box's
// last character), LF is dropped, every CR becomes CR LF, NUL shows as a
// blank and code 1 as "!".
DebugTextEdit MakeDebugTextEdit(qsizetype boxLength, const QString &text);

// The box after the edit.
QString ApplyDebugTextEdit(const QString &box, const DebugTextEdit &edit);
