#pragma once

#include "register/printout.h"
#include "register/register_filter.h"

#include <QFile>

// The register as the viewer draws it and as it is printed: the texts of the
// columns, the heading, the criteria, and the printout of a whole register.

// The vote as shown: nothing for 0, "No" for 1, "Yes" for 2, "Cancel" for
// anything else.
QString VoteText(int vote);
// "********** Start **********" and its counterpart at the end.
QString StartMarkerText();
QString EndMarkerText();
// The line under the page: the criteria heading (text 2211) and the criteria set.
QString CriteriaText(const QString &dateText, const QString &eventText);

// Counts the lines of the whole file that pass the filter.
qint64 CountPrintableLines(QFile &file, PrintFilter &filter);

// The question asked before printing, with the conditions and the count.
QString PrintQuestionText(const QString &popis, const QString &startText, const QString &finishText,
                          const QString &eventText, bool includeSystem, qint64 count);

// The register printout: the caption, the heading and every line of the file
// that passes the filter. The Voting column is there only with voting. The
// lines are read from the file each time they are asked for, so that a
// register of any length prints in little memory.
class RegisterPrintoutLines : public PrintoutLines {
public:
    RegisterPrintoutLines(QFile &file, const PrintFilter &filter, const QString &caption, bool voting);

    bool forEachLine(const std::function<bool(const PrintLine &line)> &fn) const override;
    const QList<PrintRun> &pageHeading() const override { return pageHeading_; }

private:
    QFile &file_;
    mutable PrintFilter filter_;
    bool voting_;
    Printout firstHeading_;
    QList<PrintRun> pageHeading_;
};
