// The recursive lock: re-entry on one thread, exclusion between threads, and one
// creation lock for the whole process.
#include "os/lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(RecursiveLock, ReentersOnOneThreadAndExcludesOthers)
{
    os::RecursiveLock lock;
    lock.lock();
    {
        os::ScopedLock again(lock); // nested calls on the same thread
        bool otherGotIt = true;
        std::thread([&] { otherGotIt = lock.try_lock(); }).join();
        EXPECT_FALSE(otherGotIt);
    }
    bool stillHeld = true;
    std::thread([&] { stillHeld = !lock.try_lock(); }).join();
    EXPECT_TRUE(stillHeld) << "one unlock of two must not release the lock";
    lock.unlock();

    bool freed = false;
    std::thread([&] {
        freed = lock.try_lock();
        if (freed)
            lock.unlock();
    }).join();
    EXPECT_TRUE(freed);
}

TEST(RecursiveLock, CreationLockIsOneLockForAllThreads)
{
    std::vector<std::thread> threads;
    std::atomic<os::RecursiveLock*> seen[8] = {};
    long counter = 0;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            seen[t] = &os::creationLock();
            for (int i = 0; i < 20000; ++i) {
                os::ScopedLock guard(os::creationLock());
                counter = counter + 1; // unprotected, this loses updates
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(counter, 8 * 20000);
    for (auto& s : seen)
        EXPECT_EQ(s.load(), &os::creationLock());
}

} // namespace
