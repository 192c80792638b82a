#pragma once
// Work items done on several threads at once, their results taken in order.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace norvel::render {

// Calls work(i) for every i below `count` on `threads` threads, each taking the next i when it is free, and
// report(i) on the calling thread in the order of i, each as soon as work(i) is done. `work` must not throw.
// When report throws, no further work starts; the exception leaves once the work under way has finished.
// With one thread, everything runs on the calling thread.
template <typename Work, typename Report>
void runInOrder(std::size_t count, int threads, const Work& work, const Report& report) {
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            work(i);
            report(i);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<bool> done(count, false); // guarded by `mutex`

    // Joins on every way out, after telling the threads to take no more work.
    struct Pool {
        std::atomic<std::size_t>& next;
        std::size_t count;
        std::vector<std::thread> threads;
        ~Pool() {
            next = count;
            for (std::thread& thread : threads)
                thread.join();
        }
    } pool{next, count, {}};
    for (int t = 0; t < threads; ++t)
        pool.threads.emplace_back([&] {
            for (std::size_t i = next++; i < count; i = next++) {
                work(i);
                std::lock_guard<std::mutex> lock(mutex);
                done[i] = true;
                finished.notify_all();
            }
        });
    for (std::size_t i = 0; i < count; ++i) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait(lock, [&] { return done[i]; });
        }
        report(i);
    }
}

} // namespace norvel::render
