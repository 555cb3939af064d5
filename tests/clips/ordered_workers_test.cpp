// Jobs spread over workers deliver in the order they came, however long each
// took, with no more than the bound between submit and delivery; with no
// workers everything runs at once on the caller's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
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

TEST(OrderedWorkers, WhatAJobThrowsOnAWorkerComesToTheCaller) {
    OrderedWorkers pool(3, 3);
    std::vector<int> delivered;
    for (int item = 0; item < 10; ++item) {
        pool.submit([item, &delivered](int) -> OrderedWorkers::Delivery {
            if (item == 4) throw std::runtime_error("out of room");
            return [item, &delivered] { delivered.push_back(item); };
        });
    }
    try {
        pool.finish();
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "out of room");
    }
    EXPECT_EQ(delivered, (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9}));
}

}  // namespace
}  // namespace lanterns::clips
