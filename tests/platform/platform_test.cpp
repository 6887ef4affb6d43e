#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/sync.h"
#include "platform/system.h"

TEST(PlatformSync, ThreadIdIsNonZeroStableAndPerThread)
{
    const uint32_t mine = CurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(mine, CurrentThreadId());
    uint32_t other = 0;
    std::thread([&] { other = CurrentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

TEST(PlatformSync, ExchangeAnswersThePreviousValue)
{
    std::atomic<uint8_t> byte{0};
    EXPECT_EQ(ExchangeByte(byte, 1), 0);
    EXPECT_EQ(ExchangeByte(byte, 1), 1);
    EXPECT_EQ(ExchangeByte(byte, 0), 1);
    EXPECT_EQ(byte.load(), 0);
    std::atomic<uint32_t> word{7};
    EXPECT_EQ(ExchangeWord(word, 9), 7u);
    EXPECT_EQ(word.load(), 9u);
}

TEST(PlatformSync, CriticalSectionIsRecursiveAndExcludesOtherThreads)
{
    TCriticalSection section;
    section.Enter();
    section.Enter();
    auto otherCanEnter = [&] {
        bool entered = false;
        std::thread([&] {
            entered = section.TryEnter();
            if (entered)
                section.Leave();
        }).join();
        return entered;
    };
    EXPECT_FALSE(otherCanEnter());
    section.Leave();
    EXPECT_FALSE(otherCanEnter()); // still held once
    section.Leave();
    EXPECT_TRUE(otherCanEnter());
}

TEST(PlatformSystem, TickCountIsMonotonicAndSleepWaits)
{
    const uint64_t start = TickCount64();
    EXPECT_GT(start, 0u);
    SleepMilliseconds(20);
    const uint64_t end = TickCount64();
    EXPECT_GE(end - start, 19u); // whole milliseconds: the start may have been rounded down
    EXPECT_LT(end - start, 5000u);
    SleepMilliseconds(0); // a plain yield
    YieldTimeSlice();
    EXPECT_GE(TickCount64(), end);
}

TEST(PlatformSystem, MemoryStatusAndProcessorsArePlausible)
{
    TPhysicalMemoryStatus status;
    ASSERT_TRUE(GetPhysicalMemoryStatus(status));
    EXPECT_GE(status.m_qwTotalBytes, 64ull << 20);
    EXPECT_GT(status.m_qwAvailableBytes, 0u);
    EXPECT_LE(status.m_qwAvailableBytes, status.m_qwTotalBytes);
    const uint32_t processors = GetLogicalProcessorCount();
    EXPECT_GE(processors, 1u);
    EXPECT_LE(processors, 4096u);
}

TEST(PlatformSync, StateWaitsWakeOnTheSignalAndTimeOutWithoutIt)
{
    std::atomic<int> flag{0};
    EXPECT_FALSE(WaitForState(0, [&] { return flag.load() != 0; }));
    const uint32_t seen = StateChangeCount();
    EXPECT_FALSE(WaitForStateChange(seen, 0));
    // A waiter for good returns once a writer changes the flag and signals; the signal alone (the count moved
    // but the flag not yet) sends it back to sleep.
    std::thread writer([&] {
        SignalStateChange();
        flag.store(1);
        SignalStateChange();
    });
    EXPECT_TRUE(WaitForState(0xFFFFFFFFu, [&] { return flag.load() != 0; }));
    writer.join();
    EXPECT_NE(StateChangeCount(), seen);
    EXPECT_TRUE(WaitForStateChange(seen, 0xFFFFFFFFu));
}
