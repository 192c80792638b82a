/*
 * Replaces the global operator new and delete for a test executable so that each call is counted
 * and calls of a chosen size or more can be made to fail. Every allocating form goes through
 * allocate or allocateAligned, which bump the shared counter before checking the failure
 * threshold, so failed requests are counted too. The plain forms use malloc and free; the aligned
 * forms use the platform's aligned allocator and its matching release. allocationCount reads the
 * counter, and FailingAllocations sets the threshold for its lifetime and puts back the one it
 * replaced.
 */
#include "support/allocation_counter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Relaxed atomics are enough because tests only read a total or a threshold, never an order
// between threads.
std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> failingFrom{SIZE_MAX};

void* allocate(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (size >= failingFrom.load(std::memory_order_relaxed))
        return nullptr;
    // Zero bytes become one, so a zero-size new still returns a distinct non-null pointer.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (size >= failingFrom.load(std::memory_order_relaxed))
        return nullptr;
    const auto align = static_cast<std::size_t>(alignment);
    // Rounds up to a multiple of the alignment, as aligned_alloc requires; for example 10 bytes at
    // alignment 16 become 16, and 0 becomes 0, which the next line turns into one full alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
#ifdef _WIN32
    return _aligned_malloc(rounded == 0 ? align : rounded, align);
#else
    return std::aligned_alloc(align, rounded == 0 ? align : rounded);
#endif
}

// Memory from _aligned_malloc must be released with _aligned_free, so aligned and plain deletes
// cannot share std::free on Windows.
void releaseAligned(void* p) {
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}

} // namespace

namespace norvel::test {

std::size_t allocationCount() {
    return allocations.load(std::memory_order_relaxed);
}

// exchange saves the threshold in force, so nested scopes restore each other in reverse order;
// with the default of 0 every request fails, since any size is at least 0.
FailingAllocations::FailingAllocations(std::size_t bytes) : previous_(failingFrom.exchange(bytes)) {}

FailingAllocations::~FailingAllocations() {
    failingFrom.store(previous_);
}

} // namespace norvel::test

void* operator new(std::size_t size) {
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    // Forwards to the scalar form, so one array allocation counts once and fails the same way.
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* p = allocateAligned(size, alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return operator new(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAligned(size, alignment);
}

void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    releaseAligned(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    releaseAligned(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    releaseAligned(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    releaseAligned(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    releaseAligned(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    releaseAligned(p);
}
