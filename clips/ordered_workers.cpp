/*
 * Gives each submitted job the next number and keeps two maps keyed by it: jobs not yet begun and
 * deliveries not yet run. A worker takes the lowest numbered job, runs it unlocked, files its
 * delivery and then tries to deliver. One mutex guards all this state, and one condition variable
 * serves submitters, idle workers and waiters alike.
 */
#include "clips/ordered_workers.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace lanterns::clips {

OrderedWorkers::OrderedWorkers(int workers, int most_unfinished)
    : most_unfinished_(std::max(1, most_unfinished)) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this, i] { work(i); });
}

OrderedWorkers::~OrderedWorkers() {
    wait_for_deliveries();
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void OrderedWorkers::submit(Job job) {
    if (threads_.empty()) {
        // Nothing is counted here, so finish() has nothing to wait for, and an exception leaves
        // submit() directly.
        job(0)();
        return;
    }
    std::unique_lock lock(mutex_);
    // With a limit of 2 and items 0 and 1 submitted, the next submit waits until item 0 is
    // delivered, even if item 1 is ready.
    changed_.wait(
        lock, [&] { return submitted_ - delivered_ < static_cast<uint64_t>(most_unfinished_); });
    waiting_.emplace(submitted_++, std::move(job));
    changed_.notify_all();
}

void OrderedWorkers::wait_for_deliveries() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return delivered_ == submitted_; });
}

void OrderedWorkers::finish() {
    wait_for_deliveries();
    const std::lock_guard lock(mutex_);
    // Clearing thrown_ keeps a later finish() from throwing the same exception again.
    if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
}

void OrderedWorkers::work(int worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return closing_ || !waiting_.empty(); });
        if (waiting_.empty()) return;  // closing, and nothing left
        auto first = waiting_.begin();
        const uint64_t item = first->first;
        Job job = std::move(first->second);
        waiting_.erase(first);
        lock.unlock();
        Delivery delivery;
        std::exception_ptr thrown;
        try {
            delivery = job(worker);
        } catch (...) {
            // Kept for the caller's thread; the item is still delivered (as
            // nothing), so that the ones after it are not held up.
            thrown = std::current_exception();
        }
        lock.lock();
        if (thrown && !thrown_) thrown_ = thrown;
        done_.emplace(item, std::move(delivery));
        deliver(lock);
    }
}

void OrderedWorkers::deliver(std::unique_lock<std::mutex>& lock) {
    // One thread delivers at a time; the others leave theirs for it.
    if (delivering_) return;
    delivering_ = true;
    // If items 1 and 2 are done but 0 still runs, find(0) fails and nothing is delivered; once 0
    // is filed, all three go in turn.
    for (auto next = done_.find(delivered_); next != done_.end(); next = done_.find(delivered_)) {
        Delivery delivery = std::move(next->second);
        done_.erase(next);
        lock.unlock();
        std::exception_ptr thrown;
        try {
            if (delivery) delivery();
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        if (thrown && !thrown_) thrown_ = thrown;
        // Counted even after a throw, or the next number would never come due.
        ++delivered_;
        changed_.notify_all();
    }
    // Cleared under the same lock that saw the next item absent, so the worker that files it later
    // delivers it itself.
    delivering_ = false;
}

}  // namespace lanterns::clips
