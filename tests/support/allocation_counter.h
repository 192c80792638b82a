#pragma once

#include <cstddef>

namespace norvel::test {

// Number of calls of the global allocation functions so far in this executable. Linking
// allocation_counter.cpp replaces operator new and delete with counting versions that can be made to fail.
std::size_t allocationCount();

// While it lives, every allocation of at least `bytes` through operator new fails, as it does when
// memory runs out: std::bad_alloc, or null from the nothrow forms.
class FailingAllocations {
public:
    explicit FailingAllocations(std::size_t bytes = 0);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

private:
    std::size_t previous_;
};

// Counts the allocations made during its lifetime.
class AllocationScope {
public:
    AllocationScope() : start_(allocationCount()) {}
    std::size_t count() const { return allocationCount() - start_; }

private:
    std::size_t start_;
};

} // namespace norvel::test
