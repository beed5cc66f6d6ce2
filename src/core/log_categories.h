#pragma once

#include <QLoggingCategory>

// Diagnostics a supporter can switch on when a user's report leaves us
// guessing: QT_LOGGING_RULES="zor.*=true" (or one category, "zor.serial=true").
// They are off by default, and nothing is written to a file; the program's own
// messages and the communication window are unchanged.
//
// What goes here: each retry and why, each merge and its conflicts, each
// fallback, each failed write with its reason, a port lost and reopened.
// Use qCInfo(zorSerial) << ...; the categories' threshold keeps them silent
// until switched on.

// The line and the exchanges on it.
inline const QLoggingCategory &zorSerial()
{
    static const QLoggingCategory category("zor.serial", QtWarningMsg);
    return category;
}

// Lock files, settings and every other file the program writes.
inline const QLoggingCategory &zorStorage()
{
    static const QLoggingCategory category("zor.storage", QtWarningMsg);
    return category;
}

// Register downloads and the register files.
inline const QLoggingCategory &zorRegister()
{
    static const QLoggingCategory category("zor.register", QtWarningMsg);
    return category;
}
