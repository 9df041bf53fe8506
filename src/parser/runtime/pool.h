// A pool of equal-sized blocks for objects that are made and freed in great
// numbers (tokens). Blocks come from slabs that are kept for the life of the
// process, so an object may be freed on any thread and after the thread that
// made it has ended; each thread keeps its own list of free blocks.
#pragma once

#include <cstddef>

namespace recognizer {

void* PoolAllocate(std::size_t size);
void PoolFree(void* p, std::size_t size) noexcept;

} // namespace recognizer
