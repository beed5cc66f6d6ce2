#pragma once

// The process's time zone (TZ) for one test, or one part of it, put back as
// it was when the guard goes, also after a failed ASSERT.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class ZoneGuard {
public:
    explicit ZoneGuard(const char *zone)
    {
        if (const char *tz = std::getenv("TZ"))
            old_ = std::string(tz);
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard()
    {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneGuard(const ZoneGuard &) = delete;
    ZoneGuard &operator=(const ZoneGuard &) = delete;

private:
    std::optional<std::string> old_;
};
