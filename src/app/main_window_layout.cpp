/*
 * Pure functions that turn the main window's modes into which parts show, whether a lock is open,
 * and the window's one fixed size.
 */
#include "app/main_window_layout.h"

MainWindowLayout LayoutFor(bool watching, bool ppm)
{
    MainWindowLayout l;
    if (watching) {
        l.watchingFrame = l.warningsButton = l.attendanceButton = true;
        return l;
    }
    l.keysFrame = l.ppmCheckBox = l.archiveButton = true;
    l.standardFrame = !ppm;
    l.programmerFrame = ppm;
    return l;
}

LockState LockStateFor(const QString &lockName, bool votingMode)
{
    LockState s;
    s.lockOpen = !lockName.isEmpty();
    s.voteStatisticsVisible = s.lockOpen && votingMode;
    return s;
}

QSize MainWindowSize(const QSize &wanted, const QSize &minimum, const QSize &available)
{
    constexpr int kTitleBar = 32;
    // Example: wanted 900x500 with 1024x568 available becomes 1000x660, is bounded to 1024x536,
    // giving 1000x536, then is raised to the minimum.
    QSize size = wanted.expandedTo(QSize(1000, 660));
    if (available.isValid())
        size = size.boundedTo(available - QSize(0, kTitleBar));
    return size.expandedTo(minimum);
}
