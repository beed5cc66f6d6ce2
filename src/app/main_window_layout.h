#pragma once

#include <QSize>
#include <QString>

// Which of the main window's frames and buttons show in its three layouts:
// direct (watching off, PPM off), programmer (watching off, PPM on) and
// watching (watching on, whatever PPM says).
struct MainWindowLayout {
    bool keysFrame = false;        // fraKluceNaZamku
    bool ppmCheckBox = false;      // chkPouzitProgramatorPrenosovehoMedia
    bool standardFrame = false;    // fraStandardneFunkcie
    bool programmerFrame = false;  // fraFunkcieProgramatoraPM
    bool archiveButton = false;    // cmdArchivacia
    bool watchingFrame = false;    // fraSledovanieUdalosti
    bool warningsButton = false;   // cmdVarovania
    bool attendanceButton = false; // cmdDochadzka

    bool operator==(const MainWindowLayout &) const = default;
};

MainWindowLayout LayoutFor(bool watching, bool ppm);

// The lock state on top of the layout: without a lock the key frame, the PPM
// box, both function frames, the register and archive buttons are disabled and
// the vote statistics button is hidden.
struct LockState {
    bool lockOpen = false;
    bool voteStatisticsVisible = false;

    bool operator==(const LockState &) const = default;
};

LockState LockStateFor(const QString &lockName, bool votingMode);

// The main window's one fixed size: what its layouts want, at least 1000x660,
// but no larger than the screen's free area leaves room for with a title bar
// (a netbook has 1024x600, less its panels), and never below what the
// layouts need.
QSize MainWindowSize(const QSize &wanted, const QSize &minimum, const QSize &available);
