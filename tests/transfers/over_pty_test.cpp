// Each exchange once through the real port class over a pseudo-terminal,
// against the simulator pacing the line at 9600 bit/s.
#include "pty_bench.h"

#include "sim/transfer_medium.h"
#include "transfers/medium_header.h"

#include <gtest/gtest.h>

TEST(OverPty, HeaderWithTwoLeadingLinesAtWireSpeed)
{
    PtyBench b;
    b.line.connect(sim::SimLine::Device::Programmer);
    b.line.programmer().setLongHeaderReply(true);
    sim::TransferMedium m;
    sim::MediumHeader h;
    h.name = "Oak street 5";
    h.type = '3';
    h.keyCount = 12;
    h.valid = true;
    m.setHeader(h);
    b.line.setMedium(m, sim::SimLine::MediumPlace::OnProgrammer);
    ASSERT_TRUE(b.start()) << b.failure.toStdString();

    // The reply passes through 71 characters on its way to 93; every read
    // must wait for the whole of it.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        PmHeader header;
        ASSERT_TRUE(ReadMediumHeader(b.host, header));
        EXPECT_EQ(header.LockName, "Oak street 5        ");
        EXPECT_EQ(header.KeyCount, 12);
    }
    EXPECT_TRUE(b.prompter.prompts.empty());
}
