// The model manager's rings and quads, and an animated model drawn on the
// device at three animation times.

#include "foundation/PakFileSystem.h"
#include "graphics/Mesh.h"
#include "graphics/Model.h"
#include "graphics/ModelManager.h"
#include "graphics/TexShaderManager.h"

#include "foundation/ResourceDB.h"
#include "platform/File.h"
#include "platform/Thread.h"

#include "graphics/GraphicTestDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace plat::d3d;

class ModelManagerDevice : public gfxtest::CGraphicDeviceTest
{
protected:
    void SetUp() override
    {
        // The 64 x 48 size matters: the animation test reads row 24 of this back buffer at columns
        // 8, 40 and 56, which only works with a 64-pixel-wide, 48-row target.
        ASSERT_TRUE(OpenDevice(64, 48));
        // Each test's manager becomes the global one, so code that reaches the model manager
        // through g_pModelManager sees this instance until TearDown clears it.
        g_pModelManager = &m_manager;
    }
    // Releases in reverse order: shaders and the manager's device objects go while the device is
    // still open, and the base TearDown, which closes the device, runs last.
    void TearDown() override
    {
        m_shaders.Purge();
        g_pTexShaderManager = nullptr;
        m_manager.InvalidateDeviceObjects();
        g_pModelManager = nullptr;
        // Resets CMesh's shared current state so a later test on a new device does not inherit
        // anything from this one.
        CMesh::ResetCurrent();
        CGraphicDeviceTest::TearDown();
    }
    // A piece of n vertices (FVF 0x112) and one triangle per three.
    static void Piece(CGeometryBuffer& piece, std::uint32_t vertices, std::uint32_t indices)
    {
        // Allocate returns the piece's index array; vertices are zeroed since only counts and
        // index values are checked, 32 bytes each. For example, 4 vertices and 6 indices give
        // indices 0, 1, 2, 3, 0, 1.
        std::uint16_t* idx = piece.Allocate(0x112, vertices, indices);
        std::memset(piece.m_pVertices, 0, std::size_t(vertices) * 32);
        for (std::uint32_t i = 0; i < indices; ++i)
            idx[i] = std::uint16_t(i % vertices);
    }
    // Reads back only the slice of the shared index buffer this mesh draws: m_nIndexCount 16-bit
    // indices from m_nStartIndex, so offset and size are doubled to bytes. A failed lock gives an
    // empty vector.
    std::vector<std::uint16_t> RingIndices(CMesh* mesh)
    {
        std::uint8_t* data = nullptr;
        std::vector<std::uint16_t> out;
        if (Succeeded(mesh->m_pIB->Lock(std::uint32_t(mesh->m_nStartIndex) * 2,
                                        std::uint32_t(mesh->m_nIndexCount) * 2, &data, D3DLOCK_READONLY)))
        {
            out.assign(reinterpret_cast<std::uint16_t*>(data),
                       reinterpret_cast<std::uint16_t*>(data) + mesh->m_nIndexCount);
            // Unlocks only after a successful lock.
            mesh->m_pIB->Unlock();
        }
        return out;
    }

    CModelManager m_manager;
    TexShaderManager m_shaders;
    // The fixture's data tree, the working directory during the test.
    testutil::CDataTree& m_dir = Tree();
};

TEST_F(ModelManagerDevice, RingsAppendRestartAndAge)
{
    // A ring of three meshes, each holding up to 10 vertices (hence the 8 + 4 > 10 check below).
    // It takes slots 0 to 2, which is why the next ring starts at slot 3.
    const std::int32_t slot = m_manager.CreateRenderBuffer("TEST", 0x112, 10, 12, 3, false);
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(m_manager.CreateRenderBuffer("NEXT", 0x112, 4, 6, 2, false), 3);
    CGeometryBuffer piece;
    Piece(piece, 4, 6);
    CMesh* first = m_manager.GetRenderSingleBufMesh(slot, &piece);
    EXPECT_EQ(first, m_manager.GetSlot(0));
    EXPECT_EQ(first->m_nFirstVertex, 0);
    // The second piece is appended behind the first in the same mesh: vertices start at 4 and
    // indices at 6.
    CMesh* second = m_manager.GetRenderSingleBufMesh(slot, &piece);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->m_nFirstVertex, 4);
    EXPECT_EQ(second->m_nStartIndex, 6);
    // Indices move with the piece: base vertex 0 in the ring.
    EXPECT_EQ(RingIndices(second), (std::vector<std::uint16_t>{4, 5, 6, 7, 4, 5}));
    // A third piece does not fit behind (8 + 4 > 10): the ring moves on.
    CMesh* third = m_manager.GetRenderSingleBufMesh(slot, &piece);
    // The overflowing piece goes to the ring's next mesh, which restarts at vertex 0 and counts
    // one restart.
    EXPECT_EQ(third, m_manager.GetSlot(1));
    EXPECT_EQ(third->m_nFirstVertex, 0);
    EXPECT_EQ(m_manager.GetSlot(1)->m_nRestarts, 1u);
    // Placed at vertex 0, the piece's indices are not shifted, unlike the 4, 5, 6, 7 of the
    // appended piece.
    EXPECT_EQ(RingIndices(third)[0], 0);
    // Aged: the next piece goes to the next mesh even though it fits.
    m_manager.AgeRenderBuffers();
    // After one aging step the piece lands in slot 2 although slot 1 still has room (4 + 4 <= 10);
    // a second step wraps the ring of three back to slot 0.
    EXPECT_EQ(m_manager.GetRenderSingleBufMesh(slot, &piece), m_manager.GetSlot(2));
    m_manager.AgeRenderBuffers();
    EXPECT_EQ(m_manager.GetRenderSingleBufMesh(slot, &piece), m_manager.GetSlot(0));

    // Larger than the ring: refused, nothing drawn, one error line.
    CGeometryBuffer big;
    // 11 vertices exceed the ring's 10-vertex meshes.
    Piece(big, 11, 3);
    CMesh* refused = m_manager.GetRenderSingleBufMesh(slot, &big);
    // A refused piece still yields a mesh, with zero vertices, so drawing it draws nothing.
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->m_nVertexCount, 0);
    EXPECT_NE(m_dir.ErrorLog().find("exceeds render buffer 'TEST'"), std::string::npos);
    // An empty piece keeps the ring where it is.
    CGeometryBuffer empty;
    EXPECT_EQ(m_manager.GetRenderSingleBufMesh(slot, &empty)->m_nVertexCount, 0);
    // Nor does an empty piece behind a piece draw that piece's indices
    // again, or push the next piece past them a second time.
    CGeometryBuffer small;
    // One vertex and three indices, all of them 0.
    Piece(small, 1, 3);
    CMesh* behind = m_manager.GetRenderSingleBufMesh(slot, &small);
    // Where the small piece landed, to measure how far the next one moves.
    const std::int32_t start = behind->m_nStartIndex, firstVertex = behind->m_nFirstVertex;
    CMesh* nothing = m_manager.GetRenderSingleBufMesh(slot, &empty);
    EXPECT_EQ(nothing->m_nVertexCount, 0);
    EXPECT_EQ(nothing->m_nIndexCount, 0);
    // The next small piece advances by exactly one piece (3 indices, 1 vertex), showing the empty
    // piece took no space.
    CMesh* next = m_manager.GetRenderSingleBufMesh(slot, &small);
    EXPECT_EQ(next, behind);
    EXPECT_EQ(next->m_nStartIndex, start + 3);
    EXPECT_EQ(next->m_nFirstVertex, firstVertex + 1);
}

TEST_F(ModelManagerDevice, FourRingsAndQuads)
{
    // Init lays out the four rings at slots 0, 3, 5 and 7 with 12 slots used, so they hold 3, 2, 2
    // and 5 meshes.
    ASSERT_TRUE(m_manager.Init());
    EXPECT_EQ(m_manager.m_iEffectSlot, 0);
    EXPECT_EQ(m_manager.m_iEffectPointSlot, 3);
    EXPECT_EQ(m_manager.m_iScreenSlot, 5);
    EXPECT_EQ(m_manager.m_iModelsSlot, 7);
    EXPECT_EQ(m_manager.m_nSlotsUsed, 12);
    EXPECT_EQ(m_manager.GetSlot(0)->m_nIndexCapacity, 63356);

    const int rect[4] = {0, 0, 64, 32};
    // For the rect 0, 0, 64, 32 on a 64 x 32 texture, positions are shifted by -0.5 (right edge 64
    // - 0.5 = 63.5, bottom 31.5) and UVs run 0 to 1. Each vertex is 8 floats: x, y at 0 and 1, u,
    // v at 4 and 5.
    CGeometryBuffer* q = m_manager.SetScreenQuadUV(rect, 64, 32, nullptr, false);
    // The later checks read through this same pointer, so those calls must refill this same
    // buffer.
    const float* v = reinterpret_cast<const float*>(q->m_pVertices);
    const float expected[4][4] = {
        {-0.5f, -0.5f, 0, 0}, {63.5f, -0.5f, 1, 0}, {-0.5f, 31.5f, 0, 1}, {63.5f, 31.5f, 1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i * 8 + 0], expected[i][0]);
        EXPECT_EQ(v[i * 8 + 1], expected[i][1]);
        EXPECT_EQ(v[i * 8 + 4], expected[i][2]);
        EXPECT_EQ(v[i * 8 + 5], expected[i][3]);
    }
    q = m_manager.SetScreenQuadUV(rect, 64, 32, nullptr, true);
    EXPECT_EQ(v[2 * 8 + 0], -0.5f); // corner (left, top) went to vertex 2
    EXPECT_EQ(v[1 * 8 + 1], 31.5f); // corner (left, bottom) went to vertex 1
    // Read as offset 16, 8 on a 128 x 64 texture: the bottom-right UV is the offset plus the rect
    // size over the texture size, (16 + 64) / 128 = 0.625 and (8 + 32) / 64 = 0.625.
    const int tex[4] = {16, 8, 128, 64};
    q = m_manager.SetScreenQuad(rect, tex, false);
    EXPECT_FLOAT_EQ(v[3 * 8 + 4], (16.0f + 64.0f) / 128.0f);
    EXPECT_FLOAT_EQ(v[3 * 8 + 5], (8.0f + 32.0f) / 64.0f);
    // Vertex 0 lands at x = -2, y = 2 and vertex 3 at y = 0.
    CGeometryBuffer* b = m_manager.SetBillboardQuad(2.0f, 4.0f, false);
    const float* bv = reinterpret_cast<const float*>(b->m_pVertices);
    EXPECT_EQ(bv[0], -2.0f);
    EXPECT_EQ(bv[1], 2.0f);
    EXPECT_EQ(bv[3 * 8 + 1], 0.0f);
    // Id -1 is outside the list: both lookups return null.
    EXPECT_EQ(m_manager.GetModel(-1), nullptr);
    EXPECT_EQ(m_manager.GetModelForce(-1), nullptr);
}

// A half-screen quad whose right edge an animation of type 3 moves right:
// the read-back pixels change as the slot value says.
TEST_F(ModelManagerDevice, AnimatedModelDrawsItsAnimationTimes)
{
    ASSERT_TRUE(m_manager.Init());
    ASSERT_TRUE(m_shaders.Init(false));
    // Installed as the global shader manager only after a successful Init; TearDown clears it
    // again.
    g_pTexShaderManager = &m_shaders;

    // The block is raw bytes in file order: model header, mesh header, vertices, indices, then the
    // animation record, its moving vertex list and its deltas.
    std::string block;
    auto put = [&](const void* p, std::size_t n) { block.append(static_cast<const char*>(p), n); };
    SModelBlockHeader h{};
    h.animationCount = 1;
    for (int c = 0; c < 4; ++c)
        h.material[c] = h.material[4 + c] = h.material[12 + c] = 1.0f;
    h.techniqueId = SHADER_ONLYMATERIAL;
    h.rotationSpeed = 1.0f;
    h.pingPongPeriod = 1.0f;
    put(&h, sizeof h);
    // With identity transforms these clip-space positions go straight to the screen: x from -1 to
    // 0 covers pixels 0 to 31, at depth 0.5.
    const float quad[4][8] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0},
                              {0, 1, 0.5f, 0, 0, -1, 1, 0},
                              {-1, -1, 0.5f, 0, 0, -1, 0, 1},
                              {0, -1, 0.5f, 0, 0, -1, 1, 1}};
    const SMeshFileHeader mh{0x112, 4, 6};
    put(&mh, sizeof mh);
    put(quad, sizeof quad);
    const std::uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    put(idx, sizeof idx);
    SAnimationFile a{};
    a.type = 3;
    std::strcpy(a.name, "open");
    a.sets[0] = SAnimationSetFile{2, 1, 1};
    put(&a, sizeof a);
    // Vertices 1 and 3 are the two corners at x = 0, the quad's right edge.
    const std::uint16_t moving[2] = {1, 3};
    put(moving, sizeof moving);
    // The first delta entry moves each listed vertex +1 in x, taking the right edge from clip x 0
    // towards 1.
    const float deltas[2][6] = {{1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}};
    put(deltas, sizeof deltas);
    const std::string path = m_dir / "anim.bin";
    std::ofstream(path, std::ios::binary).write(block.data(), std::streamsize(block.size()));

    CModel model;
    CPakStream stream;
    ASSERT_TRUE(GetPakFileSystem().OpenStream(path.c_str(), stream));
    ASSERT_TRUE(model.Load(stream, true));
    // "open" is found under "OPEN", at index 0.
    EXPECT_EQ(model.FindAnimation("OPEN"), 0);

    Device* d = graph.m_lpDevice;
    const SMatrix identity = IdentityMatrix();
    struct
    {
        float s;
        bool lit40, lit56;
    } times[] = {{0.0f, false, false}, {0.5f, true, false}, {1.0f, true, true}};
    for (const auto& t : times)
    {
        // States are reset on each pass: no depth test and no culling, so the quad shows whatever
        // its winding, and white ambient so the material draws non-black.
        SetDefaultStates();
        d->SetTransform(D3DTS_WORLD, &identity);
        d->SetTransform(D3DTS_VIEW, &identity);
        d->SetTransform(D3DTS_PROJECTION, &identity);
        d->SetRenderState(D3DRS_ZENABLE, 0);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
        graph.Clear(D3DCLEAR_TARGET, 0xFF000000);
        d->BeginScene();
        // The first state entry carries the animation time s.
        float state[4] = {t.s, 0, 0, 0};
        model.RenderState(state);
        d->EndScene();
        std::uint32_t w = 0;
        const auto pixels = gfxtest::ReadBackBuffer(&w);
        ASSERT_FALSE(pixels.empty());
        // Row 24 is the middle of 48 rows, and w is the row length in pixels; the mask drops
        // alpha. Pixel 40 is clip x 40 / 32 - 1 = 0.25 and pixel 56 is 0.75, so at s = 0.5 the
        // right edge passes 40 but not 56, and at s = 1 it covers both.
        const auto lit = [&](int x) { return (pixels[24 * w + std::uint32_t(x)] & 0xFFFFFF) != 0; };
        EXPECT_TRUE(lit(8)) << "s " << t.s;
        EXPECT_EQ(lit(40), t.lit40) << "s " << t.s;
        EXPECT_EQ(lit(56), t.lit56) << "s " << t.s;
        // Resets the current mesh between passes, as TearDown does.
        CMesh::ResetCurrent();
    }
}

// "Модели" in code page 1251.
constexpr const char* kModelSection = "\xCC\xEE\xE4\xE5\xEB\xE8";

// One model block: a 2 x 2 quad in the z = 0 plane, no animations.
std::string QuadBlock()
{
    std::string block;
    auto put = [&](const void* p, std::size_t n) { block.append(static_cast<const char*>(p), n); };
    SModelBlockHeader h{};
    h.material[0] = h.material[1] = h.material[2] = h.material[3] = 1.0f;
    h.rotationSpeed = h.pingPongPeriod = 1.0f;
    put(&h, sizeof h);
    // Four vertices and two triangles.
    const SMeshFileHeader mh{0x112, 4, 6};
    put(&mh, sizeof mh);
    const float quad[4][8] = {{-1, 1, 0, 0, 0, 1, 0, 0},
                              {1, 1, 0, 0, 0, 1, 1, 0},
                              {-1, -1, 0, 0, 0, 1, 0, 1},
                              {1, -1, 0, 0, 0, 1, 1, 1}};
    put(quad, sizeof quad);
    const std::uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    put(idx, sizeof idx);
    return block;
}

// A model file: the 68-byte header with the part count, then the parts.
std::string ModelFile(std::int32_t count, const std::vector<std::pair<std::int32_t, std::string>>& parts)
{
    // Zero-filled header with the part count in its first four bytes. The count need not match the
    // parts given, which lets tests build corrupt files: ModelFile(2, {{0, QuadBlock()}, {2, ""}})
    // gives PART0 with a quad and PART2 with no payload.
    std::string file(kModelFileHeaderSize, '\0');
    std::memcpy(file.data(), &count, sizeof count);
    for (const auto& [type, payload] : parts)
    {
        SModelFilePart record{};
        record.type = type;
        std::snprintf(record.name, sizeof record.name, "PART%d", type);
        file.append(reinterpret_cast<const char*>(&record), sizeof record);
        file += payload;
    }
    return file;
}

// Adds a factory that makes a CSingleModelObject for each model the list loads, and writes files
// into the working directory for the loader to open.
class ModelManagerList : public ModelManagerDevice
{
protected:
    void SetUp() override
    {
        ModelManagerDevice::SetUp();
        // The list's own checks read the stand-in object's parts.
        SetModelObjectFactory([]() -> IModelObject* { return new CSingleModelObject(); });
    }
    void TearDown() override
    {
        // Done and Purge run before the factory is removed and before the device closes.
        m_manager.Done();
        m_manager.Purge();
        SetModelObjectFactory(nullptr);
        ModelManagerDevice::TearDown();
    }
    static void Write(const char* name, const std::string& bytes)
    {
        std::ofstream(name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    // Each call overwrites probe.mdl and parses it into a fresh object. It returns false if the
    // stream cannot be opened or parsing fails.
    bool Load(const std::string& bytes)
    {
        Write("probe.mdl", bytes);
        CPakStream stream;
        if (!GetPakFileSystem().OpenStream("probe.mdl", stream)) return false;
        CSingleModelObject object;
        return object.LoadFromStream(stream);
    }

};

TEST_F(ModelManagerList, ListLoadsMeasuresAndReportsMissingModels)
{
    // The part count says 1000 but only one part follows.
    Write("quad.mdl", ModelFile(2, {{0, QuadBlock()}, {2, ""}}));
    Write("bad.mdl", ModelFile(1000, {{0, QuadBlock()}}));
    std::ofstream("db.ini") << "[" << kModelSection << "]\nfilename=models.ini\n";
    // Five records, kept in file order as ids 0 to 4. Two of them name the same missing file.
    std::ofstream("models.ini") << "[MOD_MEASURED]\nFilename=quad.mdl\nRadius=0\n"
                                << "[MOD_GIVEN]\nFilename=quad.mdl\nRadius=2.5\n"
                                << "[MOD_MISSING]\nFilename=missing.mdl\nRadius=0\n"
                                << "[MOD_BAD]\nFilename=bad.mdl\nRadius=3\n"
                                << "[MOD_MISSING_TOO]\nFilename=missing.mdl\nRadius=0\n";
    ASSERT_TRUE(g_ResourceDB.Init("db.ini", ResourceDBManager::kModeIni));
    m_manager.Init(kModelSection);
    ASSERT_EQ(m_manager.GetRecordCount(), 5);

    // Radius 0: measured at start from the loaded model; 1.0 when missing.
    auto* measured = dynamic_cast<CSingleModelObject*>(m_manager.GetModelForce(0));
    ASSERT_NE(measured, nullptr);
    ASSERT_NE(measured->GetModel(), nullptr);
    // A radius of 0 is replaced by the loaded mesh's radius.
    EXPECT_FLOAT_EQ(m_manager.GetRecord(0)->m_fRadius, measured->GetModel()->m_pMesh->GetRadius());
    EXPECT_FLOAT_EQ(measured->GetRadius(), m_manager.GetRecord(0)->m_fRadius);
    // PART2 comes second in quad.mdl.
    EXPECT_EQ(measured->FindPart("PART2"), 1);
    EXPECT_FLOAT_EQ(m_manager.GetRecord(2)->m_fRadius, 1.0f);
    // The scale is the record's radius; ids outside the list give 1.0.
    EXPECT_FLOAT_EQ(m_manager.GetModelScale(1), 2.5f);
    EXPECT_FLOAT_EQ(m_manager.GetModelScale(-1), 1.0f);
    EXPECT_FLOAT_EQ(m_manager.GetModelScale(5), 1.0f);
    // A file missing for two models: a line for each model.
    EXPECT_EQ(m_manager.GetModelForce(4), nullptr);
    const std::string log = m_dir.ErrorLog();
    EXPECT_NE(log.find("missing.mdl I = 'MOD_MISSING' not found"), std::string::npos) << log;
    EXPECT_NE(log.find("missing.mdl I = 'MOD_MISSING_TOO' not found"), std::string::npos) << log;

    // A given radius is kept; the asynchronous call yields null until the
    // loader has it.
    EXPECT_EQ(m_manager.GetModel(1), nullptr);
    IModelObject* given = nullptr;
    // Sleep sits in the increment, so it runs only after a null result, bounding the wait to about
    // 2000 polls of 1 ms.
    for (int i = 0; i < 2000 && !given; ++i, plat::Sleep(1))
        given = m_manager.GetModel(1);
    ASSERT_NE(given, nullptr);
    EXPECT_FLOAT_EQ(given->GetRadius(), 2.5f);

    // A corrupt file: the part count line, "Error in %s model", then null
    // for good.
    EXPECT_EQ(m_manager.GetModelForce(3), nullptr);
    EXPECT_EQ(m_manager.GetModel(3), nullptr);
    const std::string after = m_dir.ErrorLog();
    EXPECT_NE(after.find("part count 1000 out of range"), std::string::npos) << after;
    EXPECT_NE(after.find("Error in MOD_BAD model"), std::string::npos) << after;
    m_manager.Run(0.1f);
}

TEST_F(ModelManagerList, CorruptModelFilesAreRefused)
{
    std::string block = QuadBlock();
    std::string badBlock = block;
    const std::int32_t manyAnimations = 9;
    // Overwrites the block's first field, the animation count, with 9.
    std::memcpy(badBlock.data(), &manyAnimations, sizeof manyAnimations);
    // The good file loads, so each case below fails only through its single change.
    const std::string good = ModelFile(1, {{0, block}});
    struct
    {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"header cut", std::string(40, '\0'), "header truncated"},
        {"negative count", ModelFile(-1, {}), "part count -1 out of range"},
        {"count past end", ModelFile(3, {{0, block}}), "part count 3 out of range"},
        {"part cut", ModelFile(2, {{0, block}}) + std::string(200, '\0'), "part 1 truncated"},
        {"particle part", ModelFile(1, {{4, std::string(300, '\0')}}), "of type 4 is not read here"},
        {"bad model block", ModelFile(1, {{0, badBlock}}), "animation count 9 out of 0..4"},
        {"model block cut", good.substr(0, good.size() - 4), "CModel::Load bad model block"},
    };
    EXPECT_TRUE(Load(good));
    for (const auto& c : cases)
    {
        EXPECT_FALSE(Load(c.bytes)) << c.what;
        EXPECT_NE(m_dir.ErrorLog().find(c.message), std::string::npos) << c.what;
    }
}
} // namespace
