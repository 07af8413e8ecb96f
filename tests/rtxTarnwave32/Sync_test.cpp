// cEvent and cThread: the waiting and stopping the driver's threads rely on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "Sync.h"
#include "Thread.h"

using namespace rtx;
using namespace std::chrono_literals;

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    cEvent e(cEvent::kManualReset);
    EXPECT_FALSE(e.IsSet());
    EXPECT_FALSE(e.Wait(0ms));
    e.Set();
    EXPECT_TRUE(e.Wait(0ms));
    // The second wait succeeds because a wait does not use up a manual-reset event; only Reset
    // clears it.
    EXPECT_TRUE(e.Wait(0ms));
    EXPECT_TRUE(e.IsSet());
    e.Reset();
    EXPECT_FALSE(e.Wait(5ms));
}

TEST(Event, AutoResetIsTakenByOneWait)
{
    cEvent e(cEvent::kAutoReset);
    e.Set();
    EXPECT_TRUE(e.IsSet()) << "testing does not take it";
    EXPECT_TRUE(e.Wait(0ms));
    EXPECT_FALSE(e.IsSet());
    EXPECT_FALSE(e.Wait(5ms));
}

TEST(Event, WaitEndsWhenAnotherThreadSets)
{
    cEvent e(cEvent::kAutoReset);
    std::thread t([&] { e.Set(); });
    // A negative time-out means waiting without limit. The order of the two threads does not
    // matter: if Set runs first, the event keeps the signal until this wait takes it.
    EXPECT_TRUE(e.Wait(std::chrono::milliseconds(-1)));
    t.join();
}

namespace {
class Counting : public cThread {
public:
    std::atomic<int> runs{0};
    std::atomic<bool> stopAsked{false};
    // Stop has to run here and not just in the base class: once this destructor is done, the flags
    // that Run still reads are gone and OnStopRequested no longer reaches this override.
    ~Counting() override { Stop(); }

protected:
    void Run() override
    {
        ++runs;
        while (!stopAsked.load())
            std::this_thread::sleep_for(1ms);
    }
    // Called on the way through Stop. Run looks at the flag about once a millisecond and returns
    // when it is set; without this override its loop would not end.
    void OnStopRequested() override { stopAsked.store(true); }
};
} // namespace

TEST(Thread, StartsOnceAndStopEndsTheBody)
{
    Counting t;
    EXPECT_FALSE(t.IsRunning());
    ASSERT_TRUE(t.Start());
    EXPECT_TRUE(t.IsRunning());
    EXPECT_FALSE(t.Start()) << "a thread starts once";
    t.Stop();
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.runs.load(), 1);
    t.Stop(); // a second stop is harmless
}

TEST(Thread, DefaultBodyEndsOnStop)
{
    // The base class can be started on its own; its default body must also return when Stop asks
    // for it.
    cThread t;
    ASSERT_TRUE(t.Start());
    t.Stop();
    EXPECT_FALSE(t.IsRunning());
}
