#pragma once
#include <cstddef>
#include <cstdint>

// Drives one component with operations decoded from arbitrary bytes; aborts on a broken promise.
void fuzzComponent(const std::uint8_t* data, std::size_t size);
