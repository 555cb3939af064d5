// Jobs spread over workers deliver in the order they came, however long each
// took, with no more than the bound between submit and delivery; with no
// workers everything runs at once on the caller's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "clips/ordered_workers.h"

namespace lanterns::clips {
namespace {

TEST(OrderedWorkers, DeliveriesComeInOrderWithinTheBound) {
    for (const int workers : {0, 1, 4}) {
        std::vector<int> delivered;
        std::atomic<int> unfinished{0}, most_seen{0};
        {
            OrderedWorkers pool(workers, 3);
            for (int item = 0; item < 200; ++item) {
                const int now = ++unfinished;
                most_seen = std::max(most_seen.load(), now);
                pool.submit([item, &delivered, &unfinished](int worker) {
                    EXPECT_LT(worker, 4);
                    // Later items are often quicker than earlier ones.
                    std::this_thread::sleep_for(std::chrono::microseconds((item * 37) % 300));
                    return [item, &delivered, &unfinished] {
                        delivered.push_back(item);
                        --unfinished;
                    };
                });
            }
            pool.finish();
            EXPECT_EQ(delivered.size(), 200u) << workers;
        }
        for (int item = 0; item < 200; ++item) ASSERT_EQ(delivered[item], item) << workers;
        EXPECT_LE(most_seen.load(), workers == 0 ? 1 : 4) << workers;  // 3 waiting, 1 coming
    }
}

}  // namespace
}  // namespace lanterns::clips
