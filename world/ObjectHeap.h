// The memory of the location's objects (CMMObject's own new and delete).
//
// The physics passes visit every moving object several times a sub-step,
// the collision pass in an order that jumps all over them; a glider takes
// over 4 KB, so ten thousand of them lie on more small pages than the
// processor keeps address translations for, and nearly every visit of an
// object cost a walk of the page tables. Here objects come from 2 MB
// blocks asked for as large pages (platform/Memory.h): the same objects
// need a few dozen translations.
//
// CObjectPool cuts its blocks into pieces of a multiple of 64 bytes
// (objects start on a cache line); a freed piece is kept for the next
// object of the same rounded size, and the blocks are given back only when
// the pool ends (the objects' pool never does). Objects over
// kMaxPooledBytes, and every object in a sanitizer build (whose checks of
// freed and overrun memory would not see the pieces), come from the
// ordinary heap.
//
// Threads: any (the start-up loader thread creates objects too).
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

class CObjectPool
{
public:
    static constexpr std::size_t kPieceAlign = 64;
    static constexpr std::size_t kMaxPooledBytes = 64 * 1024;

    CObjectPool() = default;
    ~CObjectPool();
    CObjectPool(const CObjectPool&) = delete;
    CObjectPool& operator=(const CObjectPool&) = delete;

    // 1 .. kMaxPooledBytes bytes, aligned to kPieceAlign; throws
    // std::bad_alloc.
    void* Allocate(std::size_t bytes);
    // A piece from Allocate with the same bytes.
    void Free(void* piece, std::size_t bytes) noexcept;

private:
    static constexpr std::size_t kClasses = kMaxPooledBytes / kPieceAlign + 1;
    struct SFreePiece
    {
        SFreePiece* next;
    };

    std::mutex m_Mutex;
    SFreePiece* m_Free[kClasses] = {};
    char* m_pNext = nullptr;
    char* m_pEnd = nullptr;
    std::vector<void*> m_Blocks;
};

namespace ObjectHeap
{

// At least bytes, aligned to CObjectPool::kPieceAlign; throws
// std::bad_alloc.
void* Allocate(std::size_t bytes);
// Memory from Allocate with the same bytes (null: nothing).
void Free(void* memory, std::size_t bytes) noexcept;

} // namespace ObjectHeap
