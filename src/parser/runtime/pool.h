// A pool of equal-sized blocks for objects that are made and freed in great
// numbers (tokens). Blocks are cut in order from slabs of 64 KiB; a slab
// counts the blocks in use and goes back to the heap when the last of them is
// freed, so the memory of a token stream returns once its tokens are gone.
// Blocks may be freed on any thread, also after the thread that made them
// has ended.
//
// Under AddressSanitizer every block comes from the heap, so that a use of a
// freed token is caught.
#pragma once

#include <cstddef>

namespace recognizer {

void* PoolAllocate(std::size_t size);
void PoolFree(void* p, std::size_t size) noexcept;

// The bytes of the slabs the pool holds now, for the benchmarks.
std::size_t PoolHeldBytes() noexcept;

} // namespace recognizer
