#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>

// Fields held in Windows-1250 bytes written into a CSV row as UTF-8, quoted
// exactly as CsvField quotes their decoded text, without decoding them into
// text first: an export of a long file then costs little more than reading it.
class Windows1250CsvFields {
public:
    explicit Windows1250CsvFields(QChar separator);
    // Appends the field to out, quoted when its text needs it.
    void append(QByteArray &out, QByteArrayView field) const;

private:
    struct Byte {
        char utf8[3];
        quint8 size;
        bool forcesQuotes; // the separator, a quote or a line break
        bool blank;        // quotes the field at either of its ends
        bool quote;        // doubled inside quotes
    };
    Byte bytes_[256];
};
