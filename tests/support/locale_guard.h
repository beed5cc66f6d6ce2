#pragma once

// The locale dates are written and read in, set for one test (or one part of
// it) and put back as it was when the guard goes, also after a failed ASSERT.

#include "storage/date_formats.h"

#include <QLocale>

class LocaleGuard {
public:
    LocaleGuard() = default;
    explicit LocaleGuard(const QLocale &locale) { DateFormats::setLocale(locale); }
    ~LocaleGuard()
    {
        DateFormats::setLocale(dates_);
        QLocale::setDefault(default_);
    }
    LocaleGuard(const LocaleGuard &) = delete;
    LocaleGuard &operator=(const LocaleGuard &) = delete;

private:
    const QLocale dates_ = DateFormats::locale();
    const QLocale default_; // Qt's default locale, which QLocale::setDefault changes
};
