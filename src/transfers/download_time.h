#pragma once

#include <QDateTime>
#include <QString>

// The moment a transfer medium copied a lock's register, typed by the operator
// as day.month.year-hour:minute:second.
struct DownloadTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

struct DownloadTimeCheck {
    bool ok = false;
    int complaint = 0;  // text number of what is wrong, 0 when ok
    DownloadTime value; // valid when ok
};

// Reads and checks the text; blanks around each part are allowed and leading
// zeros are not needed. Given the PC's clock, a moment after it is refused:
// the medium cannot have copied the register later than now.
DownloadTimeCheck CheckDownloadTime(const QString &text, const QDateTime &now = QDateTime());

// The typed moment as a local date and time.
QDateTime DownloadMoment(const DownloadTime &time);

// The PC's time in the same form, without leading zeros: 5.3.2001-14:7:9.
QString DownloadTimeText(const QDateTime &moment);
