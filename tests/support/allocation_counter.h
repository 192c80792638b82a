#pragma once

#include <cstddef>

namespace norvel::test {

// Number of calls of the global allocation functions so far in this executable. Linking
// allocation_counter.cpp replaces operator new and delete with counting versions.
std::size_t allocationCount();

// Counts the allocations made during its lifetime.
class AllocationScope {
public:
    AllocationScope() : start_(allocationCount()) {}
    std::size_t count() const { return allocationCount() - start_; }

private:
    std::size_t start_;
};

} // namespace norvel::test
