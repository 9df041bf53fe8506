#include "parser/runtime/pool.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace recognizer {

#if defined(__SANITIZE_ADDRESS__)

void* PoolAllocate(std::size_t size) {
    return ::operator new(size);
}

void PoolFree(void* p, std::size_t) noexcept {
    ::operator delete(p);
}

void* PoolTakeSlab() {
    return ::operator new(kPoolSlabBytes);
}

void PoolGiveSlab(void* slab) noexcept {
    ::operator delete(slab);
}

std::size_t PoolHeldBytes() noexcept {
    return 0;
}

#else

namespace {

constexpr std::size_t kGranule = 16;    // blocks come in multiples of 16 bytes
constexpr std::size_t kMaxPooled = 256; // larger objects go to the heap
constexpr std::size_t kClasses = kMaxPooled / kGranule;
constexpr std::size_t kSlabBytes = kPoolSlabBytes; // also the slabs' alignment

// At the start of every slab. The count holds one for every block in use and
// one more while a thread still cuts blocks from the slab.
struct alignas(kGranule) SlabHeader {
    std::atomic<std::size_t> uses{1};
};

std::atomic<std::size_t> heldBytes{0};

// Slabs whose blocks are all free are kept for the next ones, up to a limit,
// so that parses that make and drop token streams one after another do not
// map and unmap memory for each; a slab is linked through its first bytes.
constexpr std::size_t kMaxSpareSlabs = 16;

struct SpareSlab {
    SpareSlab* next;
};

struct SpareSlabs {
    std::mutex lock;
    SpareSlab* first = nullptr;
    std::size_t count = 0;
};

SpareSlabs& spareSlabs() {
    static SpareSlabs* spares = new SpareSlabs; // never destroyed: slabs may go back during exit
    return *spares;
}

// When the spares are full, the slab at the lowest address goes back to the
// heap: the highest ones stay, which keeps the top of the heap in use, so that
// the heap does not shrink after every parse only to grow again (each page
// would then be mapped afresh) while the memory below is free for any use.
void giveBack(void* slab) noexcept {
    SpareSlabs& spares = spareSlabs();
    {
        std::lock_guard<std::mutex> guard(spares.lock);
        if (spares.count < kMaxSpareSlabs) {
            spares.first = new (slab) SpareSlab{spares.first};
            ++spares.count;
            return;
        }
        const auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
        SpareSlab** lowest = &spares.first;
        for (SpareSlab** s = &spares.first; *s; s = &(*s)->next)
            if (address(*s) < address(*lowest)) lowest = s;
        if (address(*lowest) < address(slab)) {
            SpareSlab* replaced = *lowest;
            *lowest = new (slab) SpareSlab{replaced->next};
            slab = replaced;
        }
    }
    std::free(slab);
    heldBytes.fetch_sub(kSlabBytes, std::memory_order_relaxed);
}

void release(SlabHeader* slab) noexcept {
    if (slab->uses.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        slab->~SlabHeader();
        giveBack(slab);
    }
}

void* takeSlab() {
    SpareSlabs& spares = spareSlabs();
    {
        std::lock_guard<std::mutex> guard(spares.lock);
        if (SpareSlab* spare = spares.first) {
            spares.first = spare->next;
            --spares.count;
            return spare;
        }
    }
    void* memory = std::aligned_alloc(kSlabBytes, kSlabBytes);
    if (!memory) throw std::bad_alloc();
    heldBytes.fetch_add(kSlabBytes, std::memory_order_relaxed);
    return memory;
}

struct ThreadSlabs {
    SlabHeader* slab[kClasses] = {};
    std::size_t next[kClasses] = {}; // offset of the next block in slab
    ~ThreadSlabs() {
        for (SlabHeader* s : slab)
            if (s) release(s);
    }
};

thread_local ThreadSlabs threadSlabs;

std::size_t sizeClass(std::size_t size) {
    return (size + kGranule - 1) / kGranule - 1;
}

void newSlab(std::size_t cls) {
    void* memory = takeSlab();
    if (threadSlabs.slab[cls]) release(threadSlabs.slab[cls]);
    threadSlabs.slab[cls] = new (memory) SlabHeader;
    threadSlabs.next[cls] = sizeof(SlabHeader);
}

} // namespace

void* PoolAllocate(std::size_t size) {
    if (size == 0 || size > kMaxPooled) return ::operator new(size);
    const std::size_t cls = sizeClass(size);
    const std::size_t block = (cls + 1) * kGranule;
    if (!threadSlabs.slab[cls] || threadSlabs.next[cls] + block > kSlabBytes) newSlab(cls);
    SlabHeader* slab = threadSlabs.slab[cls];
    slab->uses.fetch_add(1, std::memory_order_relaxed);
    void* p = reinterpret_cast<char*>(slab) + threadSlabs.next[cls];
    threadSlabs.next[cls] += block;
    return p;
}

void PoolFree(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size == 0 || size > kMaxPooled) {
        ::operator delete(p);
        return;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    release(reinterpret_cast<SlabHeader*>(address & ~(std::uintptr_t{kSlabBytes} - 1)));
}

void* PoolTakeSlab() {
    return takeSlab();
}

void PoolGiveSlab(void* slab) noexcept {
    if (slab) giveBack(slab);
}

std::size_t PoolHeldBytes() noexcept {
    return heldBytes.load(std::memory_order_relaxed);
}

#endif

} // namespace recognizer
