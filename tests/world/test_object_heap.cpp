// The objects' pool: pieces aligned to a cache line, apart from each other,
// handed out again by rounded size, refused out of range, safe from two
// threads; and objects made and destroyed through it by their base.
#include "world/DynamicObject.h"
#include "world/ObjectHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace
{

bool Aligned(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p) % CObjectPool::kPieceAlign == 0;
}

TEST(ObjectHeap, PiecesAreAlignedApartAndReusedBySize)
{
    CObjectPool pool;
    // Sizes around the rounding steps, a glider's, the largest, and enough
    // pieces to fill more than one block.
    const std::size_t sizes[] = {1, 63, 64, 65, 4592, CObjectPool::kMaxPooledBytes};
    struct SPiece
    {
        unsigned char* bytes;
        std::size_t size;
    };
    std::vector<SPiece> pieces;
    for (int round = 0; round < 40; ++round)
        for (std::size_t size : sizes)
            pieces.push_back({static_cast<unsigned char*>(pool.Allocate(size)), size});
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        ASSERT_TRUE(Aligned(pieces[i].bytes)) << i;
        std::memset(pieces[i].bytes, int(i & 0xff), pieces[i].size);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        const auto* b = pieces[i].bytes;
        EXPECT_TRUE(std::all_of(b, b + pieces[i].size, [&](unsigned char c) { return c == (i & 0xff); }))
            << "piece " << i << " of " << pieces[i].size << " bytes was overwritten";
    }
    // A freed piece serves the next request that rounds to its size, and
    // only such a one.
    pool.Free(pieces[3].bytes, 65);
    EXPECT_NE(pool.Allocate(64), pieces[3].bytes);
    EXPECT_EQ(pool.Allocate(100), pieces[3].bytes);
    pool.Free(pieces[4].bytes, 4592);
    EXPECT_EQ(pool.Allocate(4560), pieces[4].bytes);
}

TEST(ObjectHeap, OutOfRangeRequestsAreRefusedByThePoolAndServedByTheHeap)
{
    CObjectPool pool;
    EXPECT_THROW(pool.Allocate(0), std::bad_alloc);
    EXPECT_THROW(pool.Allocate(CObjectPool::kMaxPooledBytes + 1), std::bad_alloc);
    for (std::size_t size : {std::size_t(0), CObjectPool::kMaxPooledBytes + 1, std::size_t(1) << 20})
    {
        void* p = ObjectHeap::Allocate(size);
        EXPECT_TRUE(Aligned(p)) << size;
        if (size) std::memset(p, 1, size);
        ObjectHeap::Free(p, size);
    }
    ObjectHeap::Free(nullptr, 64);
}

TEST(ObjectHeap, TwoThreadsGetDistinctPieces)
{
    CObjectPool pool;
    constexpr int kEach = 2000;
    std::vector<void*> got[2];
    auto work = [&](int t)
    {
        for (int i = 0; i < kEach; ++i)
        {
            void* p = pool.Allocate(128 + 64 * std::size_t(i % 3));
            if (i % 4 == 3)
                pool.Free(p, 128 + 64 * std::size_t(i % 3));
            else
                got[t].push_back(p);
        }
    };
    std::thread other(work, 1);
    work(0);
    other.join();
    std::vector<void*> all(got[0]);
    all.insert(all.end(), got[1].begin(), got[1].end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

// Larger than its base, so a delete that handed back the base's size would
// put the piece among the wrong size's.
class CBigObject : public CDynamicObject
{
public:
    char m_Extra[3000] = {};
};

TEST(ObjectHeap, ObjectsOfAnyKindAreMadeAndDestroyedThroughTheirBase)
{
    std::vector<CMMObject*> objects;
    for (int i = 0; i < 64; ++i)
    {
        CMMObject* o = i % 2 ? static_cast<CMMObject*>(new CBigObject) : new CDynamicObject;
        EXPECT_TRUE(Aligned(o));
        objects.push_back(o);
    }
    for (CMMObject* o : objects)
        delete o;
    // Made again, the big ones still fit where they are put.
    auto* big = new CBigObject;
    std::memset(big->m_Extra, 7, sizeof(big->m_Extra));
    auto* small = new CDynamicObject;
    EXPECT_EQ(big->m_Extra[sizeof(big->m_Extra) - 1], 7);
    delete small;
    delete big;
}

} // namespace
