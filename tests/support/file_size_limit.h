#pragma once

// No file grows beyond a given size while the guard lives: the kernel refuses
// the write with EFBIG, as a full disk refuses one with ENOSPC, whatever the
// user (root included) may write. SIGXFSZ, which would end the process, is
// ignored meanwhile; the limit and the signal's handling are put back when the
// guard goes, also after a failed ASSERT.

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        EXPECT_EQ(::sigaction(SIGXFSZ, &ignore, &previousHandling_), 0);
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &previous_), 0);
        rlimit lower = previous_;
        lower.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lower), 0) << "file size limit " << bytes;
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // Files may grow again from here on.
    void lift()
    {
        if (lifted_)
            return;
        lifted_ = true;
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::sigaction(SIGXFSZ, &previousHandling_, nullptr);
    }

private:
    rlimit previous_{};
    struct sigaction previousHandling_ {};
    bool lifted_ = false;
};
