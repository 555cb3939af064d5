// Work on a stream of items spread over several threads, with each item's
// outcome handed on in the order the items came: a clip's frames are decoded
// on one thread, converted and laid out on the others, and kept in
// presentation order whichever was ready first.
//
// A job runs on one of the workers (it is told which, for state of that
// worker's own, such as a scaler) and gives back its delivery, which runs
// once every delivery before it has run; deliveries run one at a time, on
// whichever worker thread finished the job that let them go. At most
// `most_unfinished` items are between submit() and their delivery, so a fast
// decoder never runs far ahead of the conversion (each waiting item holds a
// decoded frame). With no workers, each job and its delivery run at once on
// the submitting thread: the same work in the same order, on one thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace lanterns::clips {

class OrderedWorkers {
  public:
    using Delivery = std::function<void()>;
    using Job = std::function<Delivery(int worker)>;

    OrderedWorkers(int workers, int most_unfinished);
    OrderedWorkers(const OrderedWorkers&) = delete;
    OrderedWorkers& operator=(const OrderedWorkers&) = delete;
    // Waits for every job submitted and its delivery.
    ~OrderedWorkers();

    // Waits while `most_unfinished` items are unfinished.
    void submit(Job job);
    // Waits until every delivery has run; then throws what a job threw on a
    // worker, if one did (its delivery, and none of its own, was skipped).
    void finish();

  private:
    void work(int worker);
    void wait_for_deliveries();
    // Runs the deliveries that are due; called with `lock` held, which it
    // gives up while a delivery runs.
    void deliver(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<uint64_t, Job> waiting_;
    std::map<uint64_t, Delivery> done_;
    uint64_t submitted_ = 0;
    uint64_t delivered_ = 0;
    bool delivering_ = false;
    bool closing_ = false;
    std::exception_ptr thrown_;
    int most_unfinished_;
    std::vector<std::thread> threads_;
};

}  // namespace lanterns::clips
