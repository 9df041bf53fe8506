// A pool of equal-sized blocks for objects that are made and freed in great
// numbers (tokens, rule results). Blocks are cut in order from slabs of
// 64 KiB; a slab counts the blocks in use and is free again when the last of
// them is freed: a few free slabs are kept for reuse, the others go back to
// the heap, so the memory of a token stream returns once its tokens are gone.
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

// Whole slabs for memory that goes all at once (the nodes of one parse): taken
// from the free slabs the pool keeps, and given back to them, so that parse
// after parse reuses the same memory.
inline constexpr std::size_t kPoolSlabBytes = 64 * 1024;
void* PoolTakeSlab();
void PoolGiveSlab(void* slab) noexcept;

// The bytes of the slabs the pool holds now, the free ones kept for reuse
// included, for the benchmarks.
std::size_t PoolHeldBytes() noexcept;

} // namespace recognizer
