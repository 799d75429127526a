/*
 * Object memory comes from one process-wide CObjectPool for sizes up to kMaxPooledBytes, and from
 * 64-byte-aligned operator new for larger sizes or every size when address sanitizing. Free must
 * get the same byte count as Allocate so it takes the same route and size class.
 */
#include "world/ObjectHeap.h"

#include "platform/Memory.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TVX_OBJECT_HEAP_POOLED 0
#else
#define TVX_OBJECT_HEAP_POOLED 1
#endif

CObjectPool::~CObjectPool()
{
    for (void* block : m_Blocks)
        plat::FreeLargePageBlock(block);
}

void* CObjectPool::Allocate(std::size_t bytes)
{
    if (bytes == 0 || bytes > kMaxPooledBytes) throw std::bad_alloc();
    // The size class is the count of 64-byte units, rounded up: 100 bytes gives k = 2 and a
    // 128-byte piece.
    const std::size_t k = (bytes + kPieceAlign - 1) / kPieceAlign;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (SFreePiece* piece = m_Free[k])
    {
        m_Free[k] = piece->next;
        return piece;
    }
    const std::size_t size = k * kPieceAlign;
    if (std::size_t(m_pEnd - m_pNext) < size)
    {
        // The rest of the block, too small for this piece, stays unused.
        m_Blocks.reserve(m_Blocks.size() + 1);
        char* block = static_cast<char*>(plat::AllocLargePageBlock(plat::kLargePageBytes));
        m_Blocks.push_back(block);
        m_pNext = block;
        m_pEnd = block + plat::kLargePageBytes;
    }
    void* piece = m_pNext;
    m_pNext += size;
    return piece;
}

void CObjectPool::Free(void* piece, std::size_t bytes) noexcept
{
    const std::size_t k = (bytes + kPieceAlign - 1) / kPieceAlign;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The freed piece's own first bytes hold the list link; every piece is at least 64 bytes.
    auto* free = static_cast<SFreePiece*>(piece);
    free->next = m_Free[k];
    m_Free[k] = free;
}

namespace ObjectHeap
{
namespace
{

bool Pooled(std::size_t bytes)
{
    return TVX_OBJECT_HEAP_POOLED && bytes != 0 && bytes <= CObjectPool::kMaxPooledBytes;
}

// Made once and never destroyed: objects held by other statics may be
// freed after every static destructor of this file has run.
CObjectPool& Pool()
{
    static CObjectPool* pool = new CObjectPool;
    return *pool;
}

} // namespace

void* Allocate(std::size_t bytes)
{
    // The aligned new pairs with the aligned delete in Free.
    if (!Pooled(bytes)) return ::operator new(bytes, std::align_val_t(CObjectPool::kPieceAlign));
    return Pool().Allocate(bytes);
}

void Free(void* memory, std::size_t bytes) noexcept
{
    if (!memory) return;
    if (!Pooled(bytes))
    {
        ::operator delete(memory, std::align_val_t(CObjectPool::kPieceAlign));
        return;
    }
    Pool().Free(memory, bytes);
}

} // namespace ObjectHeap
