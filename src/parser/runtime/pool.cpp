#include "parser/runtime/pool.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace recognizer {

namespace {

constexpr std::size_t kGranule = 16;    // blocks come in multiples of 16 bytes
constexpr std::size_t kMaxPooled = 256; // larger objects go to the heap
constexpr std::size_t kClasses = kMaxPooled / kGranule;
constexpr std::size_t kSlabBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

// Every slab ever made, so that they stay reachable (and are never freed).
struct SlabRegistry {
    std::mutex lock;
    std::vector<void*> slabs;
};

SlabRegistry& registry() {
    static SlabRegistry* r = new SlabRegistry; // lives as long as the process
    return *r;
}

struct ThreadPool {
    FreeBlock* free[kClasses] = {};
};

thread_local ThreadPool threadPool;

std::size_t sizeClass(std::size_t size) {
    return (size + kGranule - 1) / kGranule - 1;
}

void refill(std::size_t cls) {
    const std::size_t block = (cls + 1) * kGranule;
    void* slab = ::operator new(kSlabBytes);
    {
        SlabRegistry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        r.slabs.push_back(slab);
    }
    char* p = static_cast<char*>(slab);
    FreeBlock* head = threadPool.free[cls];
    for (std::size_t off = 0; off + block <= kSlabBytes; off += block) {
        auto* b = reinterpret_cast<FreeBlock*>(p + off);
        b->next = head;
        head = b;
    }
    threadPool.free[cls] = head;
}

} // namespace

void* PoolAllocate(std::size_t size) {
    if (size == 0 || size > kMaxPooled) return ::operator new(size);
    const std::size_t cls = sizeClass(size);
    if (!threadPool.free[cls]) refill(cls);
    FreeBlock* b = threadPool.free[cls];
    threadPool.free[cls] = b->next;
    return b;
}

void PoolFree(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size == 0 || size > kMaxPooled) {
        ::operator delete(p);
        return;
    }
    const std::size_t cls = sizeClass(size);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = threadPool.free[cls];
    threadPool.free[cls] = b;
}

} // namespace recognizer
