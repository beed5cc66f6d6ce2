#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// A printout as the program composes it: runs of text in the current font,
// each followed by a move to the next print zone, the end of the line, or
// nothing. It is plain data, so what a report prints can be tested without a
// printer; the window side puts it on paper.
struct PrintRun {
    enum class Then { Stay, NextZone, EndLine };
    QString text;
    bool bold = false;
    double pointSize = 10.0;
    Then then = Then::Stay;
};

// One printed line: its runs, the last of which ends it.
struct PrintLine {
    const PrintRun *runs = nullptr;
    qsizetype count = 0;
};

// A printout handed over a line at a time, as often as it is asked for, so
// that a long one need never be held whole in memory.
class PrintoutLines {
public:
    virtual ~PrintoutLines() = default;
    // Hands the lines to fn in order, from the first; stops as soon as fn
    // returns false. False when it stopped so.
    virtual bool forEachLine(const std::function<bool(const PrintLine &line)> &fn) const = 0;
    // What opens every page after the first (the lock's name, the column
    // heading): the first page opens with the report's own heading.
    virtual const QList<PrintRun> &pageHeading() const = 0;
};

// The printed lines as text, each print zone filled with blanks to the start
// of the next one; a field that fills its zone moves on to the zone after it,
// as on paper.
QStringList PlainLines(const PrintoutLines &printout);

// A printout composed whole in memory.
class Printout : public PrintoutLines {
public:
    // A print zone is this many character widths of the current font.
    static constexpr int kZoneWidth = 14;

    void setBold(bool bold) { bold_ = bold; }
    void setPointSize(double size) { size_ = size; }
    bool bold() const { return bold_; }
    double pointSize() const { return size_; }

    void print(const QString &text); // text at the current position
    void nextZone();                 // the position moves to the next print zone
    void endLine();                  // a new line (an empty line when nothing was printed)
    // print(text) then endLine().
    void printLine(const QString &text);

    const QList<PrintRun> &runs() const { return runs_; }
    bool isEmpty() const { return runs_.isEmpty(); }

    void setPageHeading(const Printout &heading) { pageHeading_ = heading.runs_; }
    const QList<PrintRun> &pageHeading() const override { return pageHeading_; }
    bool forEachLine(const std::function<bool(const PrintLine &line)> &fn) const override;

    QStringList plainLines() const { return PlainLines(*this); }

private:
    QList<PrintRun> runs_;
    QList<PrintRun> pageHeading_;
    bool bold_ = false;
    double size_ = 10.0;
};

// The name a printout goes by in the print queue and as the suggested PDF
// file: the document's title without the characters a file name cannot hold
// on this desktop or on a shared Windows folder ("Register: House" becomes
// "Register - House").
QString PrintDocumentName(const QString &title);
