#pragma once

#include "register/register_dates.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <string>
#include <unordered_map>

class QIODevice;

// Reading a register file fast enough for a million lines: the file is read
// in large blocks and each line is split in place, as bytes. Windows-1250 maps
// every byte to one character, so comparing the bytes of a field is comparing
// its text; only what has to be read as a date or shown is decoded.
class RegisterLineReader {
public:
    // Reads from the device's current position to its end.
    explicit RegisterLineReader(QIODevice &device);

    // The next line without its CR LF (a bare LF ends a line too) and the file
    // position at which it begins. False at the end of the file or when
    // reading fails (then failed() tells which).
    bool next(QByteArrayView &line, qint64 &position);
    bool failed() const { return failed_; }
    QString errorString() const { return error_; }

private:
    bool fill();

    QIODevice &device_;
    QByteArray buffer_;
    qsizetype begin_ = 0; // unread part of buffer_
    qsizetype end_ = 0;
    qint64 bufferPosition_ = 0; // file position of buffer_[0]
    bool atEnd_ = false;
    bool failed_ = false;
    QString error_;
};

// The fields of one register line, split by the rules of ParseRegisterLine:
// no TAB gives the event alone, one TAB a date and the event, two or more a
// date, a time, the event and the vote.
struct RegisterFields {
    QByteArrayView date;
    QByteArrayView time;
    QByteArrayView event;
    int vote = 0;
    bool hasDate = false;
    bool hasTime = false;
};
RegisterFields SplitRegisterFields(QByteArrayView line);

// Dates and times of the register read in every style the register files
// use, whatever the desktop's language; a file holds few distinct texts, so
// each is read once. `order` tells day or month first in dates with slashes.
class RegisterDateReader {
public:
    explicit RegisterDateReader(SlashOrder order = SlashOrder::Unknown) : order_(order) {}
    QDate date(QByteArrayView text);       // invalid when it does not read
    int secondsOfDay(QByteArrayView text); // -1 when it does not read

private:
    SlashOrder order_;
    std::string lastDateText_;
    QDate lastDate_;
    bool haveLastDate_ = false;
    std::unordered_map<std::string, QDate> dates_;
    std::unordered_map<std::string, int> times_;
};
