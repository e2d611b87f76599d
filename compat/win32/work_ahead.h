// Work done ahead on a few threads: a list of items that workers claim in
// the order listed, and that each item's caller later takes ready, finds
// unclaimed and does itself, or finds taken already.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qvkahead {

enum class State : unsigned char {
    Waiting,  // unclaimed: its caller would do all of it
    Working,  // a worker has it, out of the lock
    Again,    // usable as it is; a worker takes it up again once none waits
    Done,
    Taken,    // its caller has it, or does it itself
};

// What a caller's take found: the item is the caller's to do, ready (the
// lock held, for the caller to read and spend it), or taken already.
enum class Take { Mine, Ready, Gone };

using Hold = std::unique_lock<std::mutex>;

// The calls that name a Hold are made with the list's lock held.
template <class Item>
class WorkList {
public:
    explicit WorkList(size_t cap) : cap_(cap) {}
    ~WorkList() { Stop(); }
    WorkList(const WorkList&) = delete;
    WorkList& operator=(const WorkList&) = delete;

    // Threads to spare beside the caller's: none on one core.
    static size_t Spare()
    {
        const unsigned cores = std::thread::hardware_concurrency();
        return cores > 1 ? cores - 1 : 0;
    }

    Hold Lock() { return Hold(lock_); }
    size_t Size(const Hold&) const { return slots_.size(); }
    // The vector grows as items are added: an item by its index, never by
    // a reference kept across an unlock.
    Item& At(const Hold&, size_t k) { return slots_[k].item; }
    State StateOf(const Hold&, size_t k) const { return slots_[k].state; }
    size_t Running(const Hold&) const { return running_; }
    // Tests: how many wait in Wait or in a take.
    size_t Waiters(const Hold&) const { return waiters_; }

    size_t Add(const Hold&, Item item)
    {
        slots_.push_back(Slot {State::Waiting, std::move(item)});
        return slots_.size() - 1;
    }

    // A done item a worker may take up again, or a ready one its caller
    // has spent (Taken).
    void Mark(const Hold&, size_t k, State state)
    {
        slots_[k].state = state;
        if (state == State::Again)
            nextAgain_ = std::min(nextAgain_, k);
        changed_.notify_all();
    }

    // Starts workers where fewer run than the cap, the cores to spare and
    // the items to claim allow. Each makes its own Worker(owner) on its
    // thread (the start hook; its end is the exit hook, out of the lock) and
    // calls State Worker::Do(size_t k, State from, Hold&) for each item it
    // claims, which may unlock to work but returns locked, with the item's
    // new state. A worker whose Ready() is false leaves at once.
    template <class Worker, class Owner>
    void Start(const Hold&, Owner* owner)
    {
        size_t claimable = 0;
        for (size_t k = std::min(next_, nextAgain_); k < slots_.size(); k++)
            claimable += slots_[k].state == State::Waiting || slots_[k].state == State::Again;
        const size_t wanted = std::min({Spare(), cap_, claimable});
        try {
            for (; running_ < wanted; running_++)
                threads_.emplace_back([this, owner] { Run<Worker>(owner); });
        } catch (const std::system_error&) {
            // Fewer workers, or none: then every caller does its own.
        }
    }

    // The caller's take of item k. An unclaimed item becomes the caller's
    // (Mine, and Taken); a worked one is waited for.
    Take TakeItem(Hold& hold, size_t k)
    {
        if (slots_[k].state == State::Waiting) {
            slots_[k].state = State::Taken;
            changed_.notify_all();
            return Take::Mine;
        }
        WaitWhile(hold, [this, k] { return slots_[k].state == State::Working; });
        return slots_[k].state == State::Taken ? Take::Gone : Take::Ready;
    }

    // Waits until no item waits or is worked on, or no worker is left to
    // do them (each caller then does its own).
    void Wait()
    {
        Hold hold(lock_);
        WaitWhile(hold, [this] {
            if (running_ == 0)
                return false;
            for (const Slot& s : slots_)
                if (s.state == State::Waiting || s.state == State::Working)
                    return true;
            return false;
        });
    }

    // The workers finish the items they have and leave; what is left
    // waiting is done by its callers.
    void Stop()
    {
        {
            Hold hold(lock_);
            stop_ = true;
            changed_.notify_all();
        }
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
    }

private:
    struct Slot {
        State state = State::Waiting;
        Item item;
    };

    template <class Pred>
    void WaitWhile(Hold& hold, Pred busy)
    {
        while (busy()) {
            ++waiters_;
            changed_.wait(hold);
            --waiters_;
        }
    }

    // The first waiting item, else the first to take up again.
    bool Claim(size_t* k)
    {
        while (next_ < slots_.size() && slots_[next_].state != State::Waiting)
            ++next_;
        if (next_ < slots_.size()) {
            *k = next_;
            return true;
        }
        while (nextAgain_ < slots_.size() && slots_[nextAgain_].state != State::Again)
            ++nextAgain_;
        *k = nextAgain_;
        return nextAgain_ < slots_.size();
    }

    template <class Worker, class Owner>
    void Run(Owner* owner)
    {
        Worker worker(*owner);
        Hold hold(lock_);
        size_t k = 0;
        while (!stop_ && worker.Ready() && Claim(&k)) {
            const State from = slots_[k].state;
            slots_[k].state = State::Working;
            const State after = worker.Do(k, from, hold);
            slots_[k].state = after;
            if (after == State::Again)
                nextAgain_ = std::min(nextAgain_, k);
            changed_.notify_all();
        }
        // A waiter learns that this one has left, and with it perhaps the
        // last worker for what still waits.
        --running_;
        changed_.notify_all();
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    std::vector<std::thread> threads_;
    const size_t cap_;
    size_t next_ = 0;       // the first item that may still wait
    size_t nextAgain_ = 0;  // the first that may be taken up again
    size_t running_ = 0;    // workers not yet gone
    size_t waiters_ = 0;
    bool stop_ = false;
};

} // namespace qvkahead
