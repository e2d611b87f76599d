#include "win32/work_ahead.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using qvkahead::Hold;
using qvkahead::State;
using qvkahead::Take;

struct Ahead {
    explicit Ahead(size_t cap) : list(cap) {}

    // True once some thread waits in the list.
    bool SomeoneWaits()
    {
        Hold hold = list.Lock();
        return list.Waiters(hold) > 0;
    }

    qvkahead::WorkList<int> list;
    std::vector<int> done;  // the items the workers did, in their order
    // Item 0 is held up until released.
    std::mutex gate;
    std::condition_variable opened;
    bool released = false;
};

// A worker that cannot start (its start hook fails), but only once someone
// waits for it.
struct FailingWorker {
    explicit FailingWorker(Ahead& ahead)
    {
        while (!ahead.SomeoneWaits())
            std::this_thread::yield();
    }
    bool Ready() const { return false; }
    State Do(size_t, State, Hold&) { return State::Done; }
};

struct RecordingWorker {
    explicit RecordingWorker(Ahead& owner) : ahead(owner) {}
    bool Ready() const { return true; }
    State Do(size_t k, State, Hold& hold)
    {
        const int item = ahead.list.At(hold, k);
        hold.unlock();
        if (k == 0) {
            std::unique_lock<std::mutex> g(ahead.gate);
            ahead.opened.wait(g, [this] { return ahead.released; });
        }
        hold.lock();
        ahead.done.push_back(item);
        return State::Done;
    }
    Ahead& ahead;
};

TEST(WorkAheadTest, AWorkerLeavingWakesItsWaiterAndLeavesTheItemsToTheirCallers)
{
    if (qvkahead::WorkList<int>::Spare() == 0)
        GTEST_SKIP() << "one core: no workers";
    Ahead ahead(4);
    {
        Hold hold = ahead.list.Lock();
        for (int k = 0; k < 3; k++)
            ahead.list.Add(hold, k);
        ahead.list.Start<FailingWorker>(hold, &ahead);
        ASSERT_GT(ahead.list.Running(hold), 0u);
    }
    // Returns only if the workers' leaving wakes it: nothing else changes.
    ahead.list.Wait();
    Hold hold = ahead.list.Lock();
    EXPECT_EQ(ahead.list.Running(hold), 0u);
    for (size_t k = 0; k < 3; k++) {
        EXPECT_EQ(ahead.list.StateOf(hold, k), State::Waiting);
        EXPECT_EQ(ahead.list.TakeItem(hold, k), Take::Mine);
        EXPECT_EQ(ahead.list.TakeItem(hold, k), Take::Gone);
    }
}

TEST(WorkAheadTest, ItemsAreClaimedInOrderAndEachTakeAnswersMineReadyOrGone)
{
    if (qvkahead::WorkList<int>::Spare() == 0)
        GTEST_SKIP() << "one core: no workers";
    Ahead ahead(1);
    {
        Hold hold = ahead.list.Lock();
        for (int k = 0; k < 4; k++)
            ahead.list.Add(hold, 10 + k);
        ahead.list.Start<RecordingWorker>(hold, &ahead);
        ASSERT_EQ(ahead.list.Running(hold), 1u);
        // The one worker is held up at item 0: item 2 is still unclaimed
        // and becomes its caller's.
        EXPECT_EQ(ahead.list.TakeItem(hold, 2), Take::Mine);
    }
    {
        std::lock_guard<std::mutex> g(ahead.gate);
        ahead.released = true;
    }
    ahead.opened.notify_all();
    ahead.list.Wait();
    Hold hold = ahead.list.Lock();
    EXPECT_EQ(ahead.done, (std::vector<int> {10, 11, 13}));
    const struct {
        size_t item;
        Take first;
        State after;
    } cases[] = {{0, Take::Ready, State::Taken}, {2, Take::Gone, State::Taken}, {3, Take::Ready, State::Done}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(ahead.list.TakeItem(hold, c.item), c.first);
        // A ready item stays ready until its caller spends it.
        if (c.after == State::Taken && c.first == Take::Ready)
            ahead.list.Mark(hold, c.item, State::Taken);
        EXPECT_EQ(ahead.list.StateOf(hold, c.item), c.after);
        EXPECT_EQ(ahead.list.TakeItem(hold, c.item), c.after == State::Taken ? Take::Gone : Take::Ready);
    }
    hold.unlock();
    ahead.list.Stop();
}

} // namespace
