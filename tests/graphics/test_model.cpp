// CModel: model blocks written here, loaded into heap meshes (no device).

#include "foundation/PakFileSystem.h"
#include "graphics/Mesh.h"
#include "graphics/Model.h"
#include "graphics/TextureManager.h"

#include "graphics/GraphicTestDevice.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using gfxtest::CTempDir;

// Layout of an FVF 0x112 vertex, 32 bytes, as CBlock writes it into every mesh.
struct SVertex
{
    float p[3];
    float n[3];
    float uv[2];
};

// Builds a model block byte by byte, as the format says.
class CBlock
{
public:
    // Zeroes the header, then sets the material to ones and the ping-pong period and rotation
    // speed to 1.
    CBlock()
    {
        std::memset(&header, 0, sizeof header);
        header.material[0] = header.material[1] = header.material[2] = header.material[3] = 1.0f;
        header.pingPongPeriod = 1.0f;
        header.rotationSpeed = 1.0f;
        // A quad of two triangles plus two spare vertices.
        for (int i = 0; i < 6; ++i) vertices.push_back(SVertex{{float(i % 2), float(i / 2), 0}, {0, 0, 1}, {0, 0}});
        // Vertex i sits at (i % 2, i / 2, 0): the two triangles use vertices 0 to 3, which leaves
        // 4 at (0, 2, 0) and 5 at (1, 2, 0) for the animations to move.
        indices = {0, 1, 2, 2, 1, 3};
    }
    template <class T>
    void Put(const T& value)
    {
        // Copies the object's bytes as they lie in memory, padding included, so the block follows
        // host layout.
        Raw(&value, sizeof value);
    }
    void Raw(const void* data, std::size_t n)
    {
        bytes.append(static_cast<const char*>(data), n);
    }
    void Mesh(const std::vector<SVertex>& v, const std::vector<std::uint16_t>& i)
    {
        // Mesh record: the file header, then the 32-byte vertices, then the 16-bit indices.
        Put(SMeshFileHeader{0x112, std::uint32_t(v.size()), std::uint32_t(i.size())});
        Raw(v.data(), v.size() * sizeof(SVertex));
        Raw(i.data(), i.size() * 2);
    }
    // Header and base mesh; the caller appends the rest.
    void Begin()
    {
        // Clearing first lets one CBlock be rebuilt after a header change, as the clamping test
        // does for each case.
        bytes.clear();
        Put(header);
        Mesh(vertices, indices);
    }
    // One animation moving vertex 4 with set k's delta = unit[k].
    void Animation(std::int32_t type, const char* name, std::int32_t count = 1, std::uint16_t vertex = 4)
    {
        // The set count comes from AnimationSetCount(type); set 0, and for type 1 also set 2,
        // carry their own vertex index list.
        SAnimationFile a{};
        a.type = type;
        std::snprintf(a.name, sizeof a.name, "%s", name);
        const int sets = AnimationSetCount(type);
        for (int s = 0; s < sets; ++s)
            a.sets[s] = SAnimationSetFile{count, std::uint32_t(s == 0 || (type == 1 && s == 2)), 1};
        Put(a);
        static const float kDelta[4][6] = {
            {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}};
        // For each set: count copies of the vertex index when the set has a list, then count
        // deltas of six floats whose first three are the set's unit vector.
        for (int s = 0; s < sets; ++s)
        {
            if (a.sets[s].hasIndices)
                for (int k = 0; k < count; ++k) Put(vertex);
            for (int k = 0; k < count; ++k) Raw(kDelta[s], 24);
        }
    }
    // emptyMesh: the replacement mesh has no vertices (nothing is left).
    void Damage(std::vector<std::uint16_t> triangles, bool emptyMesh = false, CVector point = {0.25f, -1.0f, 0.5f})
    {
        // The damage header holds the number of removed triangles and the point; the removed
        // triangle numbers follow as 16-bit values, then the replacement mesh.
        SDamageHeader h{};
        h.removedCount = std::int32_t(triangles.size());
        h.point[0] = point.x;
        h.point[1] = point.y;
        h.point[2] = point.z;
        // The rest bytes get a non-zero pattern, so a Save that did not write them back would
        // differ from the input.
        for (std::size_t i = 0; i < sizeof h.rest; ++i) h.rest[i] = std::uint8_t(i * 3);
        Put(h);
        Raw(triangles.data(), triangles.size() * 2);
        if (emptyMesh)
            Mesh({}, {});
        else
            Mesh({vertices[0], vertices[1], vertices[2]}, {0, 1, 2});
    }

    SModelBlockHeader header;
    std::vector<SVertex> vertices;
    std::vector<std::uint16_t> indices;
    std::string bytes;
};

class ModelBlock : public ::testing::Test
{
protected:
    // Writes the bytes to model.bin and loads them through a pak stream; a failed open is recorded
    // and Load still runs.
    bool Load(const std::string& bytes, CModel& model)
    {
        const std::string path = m_dir / "model.bin";
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        CPakStream stream;
        EXPECT_TRUE(GetPakFileSystem().OpenStream(path.c_str(), stream));
        return model.Load(stream, false);
    }
    std::string Save(CModel& model)
    {
        const std::string path = m_dir / "saved.bin";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_TRUE(model.Save(f));
        std::fclose(f);
        std::ifstream in(path, std::ios::binary);
        // Reads the saved file whole, for a byte-by-byte comparison with the input block.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static CVector Position(CMesh* mesh, int v)
    {
        CVector p;
        // The position is the first 12 bytes of a vertex, and m_nStride gives the vertex size.
        std::memcpy(&p, mesh->m_pVertices + std::size_t(v) * mesh->m_nStride, 12);
        return p;
    }

    CTempDir m_dir{"model"};
    CBlock m_block;
};

TEST_F(ModelBlock, LoadClampsTheHeader)
{
    struct
    {
        float frameTime;
        std::int32_t grid;
        float expectTime;
        std::int32_t expectGrid;
    } cases[] = {{-3.0f, -1, 0.0f, 0}, {250.0f, 4, 100.0f, 4}, {0.5f, 0x0302, 0.5f, 0x0302}};
    for (const auto& c : cases)
    {
        // A frame time below 0 becomes 0 and one above 100 becomes 100; a negative grid becomes 0,
        // while 4 and 0x0302 pass unchanged.
        m_block.header.frameTime = c.frameTime;
        m_block.header.frameGrid = c.grid;
        // Material index 77 is expected to load as 0 every time.
        m_block.header.materialIndex = 77;
        m_block.Begin();
        CModel model;
        ASSERT_TRUE(Load(m_block.bytes, model));
        EXPECT_EQ(model.m_fFrameTime, c.expectTime);
        EXPECT_EQ(model.m_iFrameGrid, c.expectGrid);
        EXPECT_EQ(model.m_iMaterial, 0);
        EXPECT_FALSE(model.m_bAnimated);
        // With no animations the model is not animated, and its current mesh is the base mesh even
        // for a null state.
        EXPECT_EQ(model.GetCurrentMesh(nullptr), model.m_pMesh.get());
    }
}

TEST_F(ModelBlock, SaveWritesBackTheSameBytes)
{
    // Block order: header, base mesh, the two animations, six sorted index lists of 12 bytes each
    // for sorting mode 1, then the damage record.
    m_block.header.animationCount = 2;
    m_block.header.sortingMode = 1;
    m_block.header.damageCount = 1;
    m_block.header.frameGrid = 4;
    m_block.header.frameTime = 0.25f;
    m_block.header.rotationAxis = 2;
    m_block.Begin();
    m_block.Animation(6, "OPEN");
    m_block.Animation(1, "WAVE");
    for (int k = 0; k < 6; ++k) m_block.Raw(m_block.indices.data(), 12);
    m_block.Damage({1});
    CModel model;
    ASSERT_TRUE(Load(m_block.bytes, model));
    EXPECT_EQ(model.m_nAnimationCount, 2);
    EXPECT_EQ(model.FindAnimation("WAVE"), 1);
    // The saved file must repeat the input byte for byte, which covers the header fields the model
    // does not use and the damage rest bytes.
    EXPECT_EQ(Save(model), m_block.bytes);

    // A block with no animations and no sorting is header, mesh, damages.
    CBlock plain;
    plain.header.damageCount = 1;
    plain.Begin();
    plain.Damage({0, 1});
    CModel second;
    ASSERT_TRUE(Load(plain.bytes, second));
    EXPECT_EQ(Save(second), plain.bytes);

    // A damage variant whose mesh is empty (the part is gone) loads too.
    CBlock gone;
    gone.header.damageCount = 2;
    gone.Begin();
    gone.Damage({0});
    gone.Damage({0, 1}, true);
    CModel third;
    ASSERT_TRUE(Load(gone.bytes, third)) << m_dir.ErrorLog();
    EXPECT_EQ(third.m_nDamageCount, 2);
    // The second damage record's mesh was written with no vertices.
    EXPECT_EQ(third.m_Damages[1].m_pMesh->m_nVertexCount, 0);
    EXPECT_EQ(Save(third), gone.bytes);

    // The damage records' points are the model's point list, in order.
    CBlock pointed;
    pointed.header.damageCount = 2;
    pointed.Begin();
    pointed.Damage({0}, false, {0.9f, 0.0f, -0.4f});
    pointed.Damage({1}, true, {0.0f, 0.0f, -1.0f});
    CModel fourth;
    ASSERT_TRUE(Load(pointed.bytes, fourth)) << m_dir.ErrorLog();
    ASSERT_EQ(fourth.GetPointCount(), 2);
    EXPECT_FLOAT_EQ(fourth.GetPoint(0)[0], 0.9f);
    EXPECT_FLOAT_EQ(fourth.GetPoint(0)[2], -0.4f);
    EXPECT_FLOAT_EQ(fourth.GetPoint(1)[2], -1.0f);
    EXPECT_EQ(Save(fourth), pointed.bytes);

    // A point that is not numbers is no point; the model loads, and the
    // header's bytes go back as they came.
    CBlock unpointed;
    unpointed.header.damageCount = 3;
    unpointed.Begin();
    unpointed.Damage({0}, false, {0.0f, NAN, 1.0f});
    unpointed.Damage({1}, false, {INFINITY, 0.0f, 0.0f});
    unpointed.Damage({0, 1}, true, {0.5f, 0.0f, 0.0f});
    CModel fifth;
    ASSERT_TRUE(Load(unpointed.bytes, fifth)) << m_dir.ErrorLog();
    // NaN and infinite points raise no log line.
    EXPECT_EQ(m_dir.ErrorLog(), "");
    ASSERT_EQ(fifth.GetPointCount(), 3);
    // Points with a NaN or infinite coordinate read as null yet keep their slot, so index 2 still
    // gives the third record's point.
    EXPECT_EQ(fifth.GetPoint(0), nullptr);
    EXPECT_EQ(fifth.GetPoint(1), nullptr);
    ASSERT_NE(fifth.GetPoint(2), nullptr);
    EXPECT_FLOAT_EQ(fifth.GetPoint(2)[0], 0.5f);
    EXPECT_EQ(Save(fifth), unpointed.bytes);
}

struct SCorrupt
{
    // Label printed for the case and turned into its test name.
    const char* what;
    // Edits a default CBlock into one corrupt block.
    void (*build)(CBlock&);
};
void PrintTo(const SCorrupt& c, std::ostream* os)
{
    *os << c.what;
}

class ModelBlockCorrupt : public ModelBlock, public ::testing::WithParamInterface<SCorrupt>
{
};

TEST_P(ModelBlockCorrupt, IsRefusedWithOneLineAndDrawsNothing)
{
    // m_block starts from CBlock's defaults; build both sets the header and writes the bytes.
    GetParam().build(m_block);
    CModel model;
    EXPECT_FALSE(Load(m_block.bytes, model)) << GetParam().what;
    // A refused block leaves no mesh to draw and no animations.
    EXPECT_EQ(model.GetCurrentMesh(nullptr), nullptr);
    EXPECT_EQ(model.m_nAnimationCount, 0);
    // The line names the file by its path.
    EXPECT_NE(m_dir.ErrorLog().find("CModel::Load bad model block in " + (m_dir / "model.bin") + ": "),
              std::string::npos)
        << m_dir.ErrorLog();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModelBlockCorrupt,
    ::testing::Values(
        SCorrupt{"truncated header", [](CBlock& b) { b.Begin(); b.bytes.resize(100); }},
        SCorrupt{"five animations", [](CBlock& b) { b.header.animationCount = 5; b.Begin(); }},
        SCorrupt{"negative animations", [](CBlock& b) { b.header.animationCount = -1; b.Begin(); }},
        SCorrupt{"nine damages", [](CBlock& b) { b.header.damageCount = 9; b.Begin(); }},
        SCorrupt{"damage count past data", [](CBlock& b) { b.header.damageCount = 2; b.Begin(); b.Damage({0}); }},
        SCorrupt{"truncated mesh", [](CBlock& b) { b.Begin(); b.bytes.resize(b.bytes.size() - 4); }},
        SCorrupt{"set longer than the mesh",
                 [](CBlock& b) { b.header.animationCount = 1; b.Begin(); b.Animation(3, "A", 7); }},
        SCorrupt{"vertex index past the mesh",
                 [](CBlock& b) { b.header.animationCount = 1; b.Begin(); b.Animation(3, "A", 1, 6); }},
        SCorrupt{"truncated deltas",
                 [](CBlock& b) { b.header.animationCount = 1; b.Begin(); b.Animation(2, "A"); b.bytes.resize(b.bytes.size() - 8); }},
        SCorrupt{"removed triangle past the list", [](CBlock& b) { b.header.damageCount = 1; b.Begin(); b.Damage({2}); }},
        SCorrupt{"truncated damage header",
                 [](CBlock& b)
                 {
                     b.header.damageCount = 1;
                     b.Begin();
                     // The size before the damage is recorded so the cut lands 10 bytes into the
                     // damage record.
                     const std::size_t at = b.bytes.size();
                     b.Damage({0});
                     b.bytes.resize(at + 10); // inside the point
                 }},
        SCorrupt{"sorted index past the mesh",
                 [](CBlock& b)
                 {
                     b.header.sortingMode = 2;
                     b.Begin();
                     // 36 indices, as many as six copies of the 6-index list, all 9 while the mesh
                     // has 6 vertices.
                     std::vector<std::uint16_t> lists(36, 9);
                     b.Raw(lists.data(), 72);
                 }},
        SCorrupt{"ping-pong slot out of range",
                 [](CBlock& b) { b.header.pingPong = 1; b.header.pingPongSlot = 4; b.Begin(); }}),
    [](const auto& info)
    {
        // gtest parameter names allow only letters, digits and underscores, so every other
        // character becomes '_'.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// Evaluation: vertex 4 starts at (0, 2, 0); set k's delta is unit[k].
struct SEval
{
    // Animation type and the value placed in state slot 0.
    std::int32_t type;
    float s;
    float x, y, z; // expected offset of vertex 4
};
void PrintTo(const SEval& c, std::ostream* os)
{
    *os << "type " << c.type << " at " << c.s;
}

class ModelEvaluation : public ModelBlock, public ::testing::WithParamInterface<SEval>
{
};

TEST_P(ModelEvaluation, FollowsTheTypesRule)
{
    const SEval& e = GetParam();
    m_block.header.animationCount = 1;
    m_block.Begin();
    m_block.Animation(e.type, "A");
    CModel model;
    ASSERT_TRUE(Load(m_block.bytes, model));
    // State slot 0 drives the model's only animation.
    float state[4] = {e.s, 0, 0, 0};
    CMesh* mesh = model.GetAnimatedMesh(state, true);
    ASSERT_NE(mesh, nullptr);
    const CVector p = Position(mesh, 4);
    EXPECT_NEAR(p.x - 0.0f, e.x, 1e-5f) << "type " << e.type << " s " << e.s;
    EXPECT_NEAR(p.y - 2.0f, e.y, 1e-5f) << "type " << e.type << " s " << e.s;
    EXPECT_NEAR(p.z - 0.0f, e.z, 1e-5f) << "type " << e.type << " s " << e.s;
    // Vertex 3, at (1, 1, 0), is in no set, so it must stay put.
    EXPECT_EQ(Position(mesh, 3).y, 1.0f); // vertices not listed stay
}

// Thirds for the three-step types 8 and 14 and for the three-key animation.
const float kThird = 1.0f / 3.0f;
const float kTwoThirds = 2.0f / 3.0f;

INSTANTIATE_TEST_SUITE_P(
    Table, ModelEvaluation,
    ::testing::Values(
        SEval{3, 0.5f, 0.5f, 0, 0}, SEval{3, -0.5f, 0, 0, 0}, SEval{5, -0.5f, 0.5f, 0, 0},
        SEval{2, 0.5f, 0.5f, 0.25f, 0}, SEval{4, -1.0f, 1, 1, 0},
        SEval{6, 0.5f, 0.5f, 0, 0}, SEval{6, 0.75f, 0.5f, 0.25f, 0}, SEval{7, -0.75f, 0.5f, 0.25f, 0},
        SEval{8, kThird, kThird, 0, 0}, SEval{8, kTwoThirds, kThird, kThird, 0},
        SEval{14, -1.0f, kThird, kThird, kThird},
        SEval{9, 0.25f, 0.25f, 0, 0}, SEval{9, 0.5f, 0.25f, 0.25f, 0}, SEval{9, 0.75f, 0.25f, 0.25f, 0.25f},
        SEval{9, 1.0f, 0.5f, 0.5f, 0.5f},
        // Type 1 below zero: set 2's list, set 2 and 3 deltas.
        SEval{1, 0.5f, 0.5f, 0.25f, 0}, SEval{1, -0.5f, 0.25f, 0.25f, 0.75f},
        SEval{10, 0.5f, 1.0f, 1.0f, 0}, SEval{11, -1.0f, 2.0f, 0.0f, 0},
        SEval{12, 0.5f, 0.5f, 0.25f, 0.125f}));

TEST_F(ModelBlock, CurrentMeshThresholdsAndPingPong)
{
    // Three animations of type 3, with ping-pong writing into state slot 2 over a period of 2.
    m_block.header.animationCount = 3;
    m_block.header.pingPong = 1;
    m_block.header.pingPongSlot = 2;
    m_block.header.pingPongPeriod = 2.0f;
    m_block.Begin();
    m_block.Animation(3, "A");
    m_block.Animation(3, "B");
    m_block.Animation(3, "C");
    CModel model;
    ASSERT_TRUE(Load(m_block.bytes, model));
    float zero[4] = {};
    // An all-zero state and one of 0.004 both count as still and give the base mesh.
    EXPECT_EQ(model.GetCurrentMesh(zero), model.m_pMesh.get());
    float small[4] = {0.004f, 0, 0, 0};
    EXPECT_EQ(model.GetCurrentMesh(small), model.m_pMesh.get());
    float state[4] = {0.5f, 0, 0, 0};
    // 0.5 builds the animated mesh into m_pWorkMesh and records the state it was built for.
    CMesh* work = model.GetCurrentMesh(state);
    EXPECT_EQ(work, model.m_pWorkMesh.get());
    EXPECT_EQ(model.m_fLastState[0], 0.5f);
    float close[4] = {0.501f, 0, 0, 0};
    EXPECT_EQ(model.GetCurrentMesh(close), work);
    EXPECT_EQ(model.m_fLastState[0], 0.5f) << "a change of 0.001 reuses the animated mesh";

    // Ping-pong: 0 -> 1 -> 0 over two periods, written into its slot.
    model.Update(1.0f);
    // After 1 s the value has risen halfway; after 3 s it has passed the top at 2 s and come
    // halfway back down, so it is 0.5 again.
    EXPECT_NEAR(model.m_fPingPongValue, 0.5f, 1e-6f);
    model.Update(2.0f);
    EXPECT_NEAR(model.m_fPingPongValue, 0.5f, 1e-6f);
    float none[4] = {};
    // Even a zero state gets the ping-pong value written into slot 2 by GetCurrentMesh.
    model.GetCurrentMesh(none);
    EXPECT_NEAR(none[2], 0.5f, 1e-6f);

    model.DeleteAnimation("A");
    // Removing animation 0 shifts the ping-pong slot from 2 to 1, so it still names C.
    EXPECT_EQ(model.m_iPingPongSlot, 1);
    EXPECT_TRUE(model.m_bPingPong);
    model.DeleteAnimation("C");
    // Removing C, the animation in the ping-pong slot, turns ping-pong off.
    EXPECT_FALSE(model.m_bPingPong);
    model.DeleteAnimation("Z");
    // An unknown name is logged under the method's name.
    EXPECT_NE(m_dir.ErrorLog().find("CModel::DeleteAnimation"), std::string::npos);
}

TEST(ModelFrames, CountsAndAdvance)
{
    // 16 for 4 and 6 for 0x0302 equal 4 * 4 and the product of 0x0302's two bytes, 3 * 2; a grid
    // of 0 still counts as one frame.
    EXPECT_EQ(CModel::FrameCount(4), 16);
    EXPECT_EQ(CModel::FrameCount(0x0302), 6);
    EXPECT_EQ(CModel::FrameCount(0), 1);
    CModel model;
    model.m_iFrameGrid = 2;
    model.m_fFrameTime = 0.1f;
    // Grid 2 gives 4 frames; 5 * 0.15 s would cover 7 frames of 0.1 s, but each call advances one,
    // so 5 frames land on 5 mod 4 = 1.
    for (int i = 0; i < 5; ++i) model.Update(0.15f);
    // At most one frame per call: five calls, five frames, modulo 4.
    EXPECT_EQ(model.m_iCurrentFrame, 1);

    // Ping-pong swings for a period of either sign; 0 holds it still.
    struct
    {
        // Period 4: after 1 s the value is 0.25, and after 7 s it has passed the top at 4 s and
        // fallen to 1 - 3/4 = 0.25; a negative period behaves like its magnitude, so after 6 s the
        // value is 1 - 2/4 = 0.5.
        float period, dt, value;
    } swings[] = {{4.0f, 1.0f, 0.25f}, {4.0f, 7.0f, 0.25f}, {-4.0f, 1.0f, 0.25f}, {-4.0f, 6.0f, 0.5f}, {0.0f, 1.0f, 0.0f}};
    for (const auto& c : swings)
    {
        CModel swinging;
        swinging.m_bPingPong = true;
        swinging.m_fPingPongPeriod = c.period;
        swinging.Update(c.dt);
        EXPECT_NEAR(swinging.m_fPingPongValue, c.value, 1e-6f) << c.period << " " << c.dt;
    }
}

TEST_F(ModelBlock, DamageCacheFollowsTheTenSecondRule)
{
    m_block.header.damageCount = 3;
    m_block.Begin();
    m_block.Damage({0});
    m_block.Damage({1});
    m_block.Damage({0, 1});
    CModel model;
    ASSERT_TRUE(Load(m_block.bytes, model));
    CGeometryBuffer source;
    // Engine time sets the age of cache entries; the test puts it back to 0 at the end.
    g_fEngineTime = 100.0f;
    model.SetDamageData(source, 1);
    EXPECT_EQ(model.m_nCopyCount, 2) << "only entry 0: the first mask appends";
    EXPECT_EQ(source.m_nIndexCount, 3u);
    // Mask 1 applies record 0, which removes triangle 0, so only triangle (2, 1, 3) remains and
    // its first index is 2.
    EXPECT_EQ(source.m_pIndices[0], 2);
    model.SetDamageData(source, 2);
    EXPECT_EQ(model.m_nCopyCount, 2) << "entry 1 used just now is replaced";
    EXPECT_EQ(model.m_Copies[1].m_nMask, 2u);
    g_fEngineTime = 111.0f;
    model.SetDamageData(source, 3);
    EXPECT_EQ(model.m_nCopyCount, 3) << "entry 1 older than 10 s: a new entry";
    // Mask 3 applies records 0 and 1, which together remove both triangles.
    EXPECT_EQ(source.m_nIndexCount, 0u);
    model.SetDamageData(source, 2 | 8); // bit 3 has no record: cut away
    // Cut to 2, the mask matches entry 1, which is reused.
    EXPECT_EQ(model.m_iCopyEntry, 1);
    model.SetDamageData(source, 0);
    // Mask 0 removes nothing and gives back the full 6 indices.
    EXPECT_EQ(source.m_nIndexCount, 6u);
    source.m_pIndices = nullptr; // the cache owns the list it lent
    g_fEngineTime = 0.0f;
}

TEST_F(ModelBlock, AddAnimationReachesItsKeys)
{
    m_block.Begin();
    CModel model;
    ASSERT_TRUE(Load(m_block.bytes, model));
    auto key = [&](float dy)
    {
        // Each key is the base block's vertices with vertex 5 raised by dy; the keys stay owned by
        // the unique_ptrs below.
        auto* mesh = new CMesh(MESH_MEMORY_HEAP, 0x112, 6, 1, 6);
        std::vector<SVertex> v = m_block.vertices;
        v[5].p[1] += dy;
        std::memcpy(mesh->m_pVertices, v.data(), v.size() * sizeof(SVertex));
        return mesh;
    };
    std::unique_ptr<CMesh> k0(key(1.0f)), k1(key(0.3f)), k2(key(-0.5f));
    CMesh* two[2] = {k0.get(), k1.get()};
    // Type 2 with two keys and type 12 with three; the states below show where each key is
    // reached.
    model.AddAnimation(2, "TWO", two);
    CMesh* three[3] = {k0.get(), k1.get(), k2.get()};
    model.AddAnimation(12, "CUBIC", three);
    ASSERT_EQ(model.m_nAnimationCount, 2);
    // Only vertex 5 differs between the keys and the base mesh, so the set lists a single vertex.
    EXPECT_EQ(model.m_Animations[0].m_Sets[0].m_nCount, 1) << "only the moving vertex is listed";
    struct
    {
        // Slot 0 drives TWO, reaching key 1 at 0.5 and key 0 at 1; slot 1 drives CUBIC, reaching
        // keys 0, 1 and 2 at one, two and three thirds.
        float s0, s1, dy;
    } cases[] = {{0.5f, 0, 0.3f}, {1.0f, 0, 1.0f}, {0, kThird, 1.0f}, {0, kTwoThirds, 0.3f}, {0, 1.0f, -0.5f}};
    for (const auto& c : cases)
    {
        float state[4] = {c.s0, c.s1, 0, 0};
        CMesh* mesh = model.GetAnimatedMesh(state, true);
        EXPECT_NEAR(Position(mesh, 5).y - 2.0f, c.dy, 1e-4f) << c.s0 << " " << c.s1;
    }

    // Types 10 and 11 reach both keys' positions and normals: key 1 at 0.5,
    // key 0 at 1 (type 11 at -0.5 and -1).
    auto bent = [&](float dy, float nx)
    {
        // Like key, but the normal's x also changes, so normals can be checked as well as
        // positions.
        auto* mesh = new CMesh(MESH_MEMORY_HEAP, 0x112, 6, 1, 6);
        std::vector<SVertex> v = m_block.vertices;
        v[5].p[1] += dy;
        v[5].n[0] += nx;
        std::memcpy(mesh->m_pVertices, v.data(), v.size() * sizeof(SVertex));
        return mesh;
    };
    std::unique_ptr<CMesh> b0(bent(1.0f, 0.5f)), b1(bent(0.3f, -0.25f));
    CModel swing;
    ASSERT_TRUE(Load(m_block.bytes, swing));
    CMesh* bends[2] = {b0.get(), b1.get()};
    swing.AddAnimation(10, "SWING", bends);
    swing.AddAnimation(11, "BACK", bends);
    struct
    {
        int slot;
        float s, dy, nx;
    } turns[] = {{0, 0.5f, 0.3f, -0.25f}, {0, 1.0f, 1.0f, 0.5f}, {1, -0.5f, 0.3f, -0.25f}, {1, -1.0f, 1.0f, 0.5f}};
    for (const auto& t : turns)
    {
        float state[4] = {};
        state[t.slot] = t.s;
        CMesh* mesh = swing.GetAnimatedMesh(state, true);
        CVector n;
        // The normal starts 12 bytes into the vertex; the base normal's x is 0, so n.x is the nx
        // the key added.
        std::memcpy(&n, mesh->m_pVertices + 5 * mesh->m_nStride + 12, 12);
        EXPECT_NEAR(Position(mesh, 5).y - 2.0f, t.dy, 1e-4f) << "type " << 10 + t.slot << " at " << t.s;
        EXPECT_NEAR(n.x, t.nx, 1e-4f) << "type " << 10 + t.slot << " at " << t.s;
    }

    CMesh* keys[1] = {k0.get()};
    // With two animations already there, three more leave the count at 4, so one of C, D and E is
    // not added.
    model.AddAnimation(3, "C", keys);
    model.AddAnimation(3, "D", keys);
    model.AddAnimation(3, "E", keys);
    EXPECT_EQ(model.m_nAnimationCount, 4);
}

TEST(ModelMarkers, FindsTheFourPointsAndBuildsTheFrame)
{
    // Origin x3, forward x2 (far), right x2, top x2 (largest z difference).
    const float pos[9][3] = {{0, 0, 0}, {0, 3, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1},
                             {0, 3, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    // Nine vertices at four distinct points: the origin three times and (0, 3, 0), (1, 0, 0) and
    // (0, 0, 1) twice each; each marker is expected at its first vertex index.
    auto* mesh = new CMesh(MESH_MEMORY_HEAP, 0x112, 9, 1, 0);
    for (int v = 0; v < 9; ++v) std::memcpy(mesh->m_pVertices + v * 32, pos[v], 12);
    CModel model;
    model.m_bShared = false;
    model.SetMesh(mesh);
    STransData t;
    ASSERT_TRUE(CreateTransData(&model, &t));
    EXPECT_EQ(t.iOrigin, 0);
    EXPECT_EQ(t.iForward, 1);
    EXPECT_EQ(t.iRight, 3);
    EXPECT_EQ(t.iTop, 4);
    CMatrix m;
    GetTransMatrix(&m, &model, t.iOrigin, t.iForward, t.iRight, t.iTop, nullptr);
    EXPECT_FLOAT_EQ(m.m[0][0], -1.0f); // -R.x
    EXPECT_FLOAT_EQ(m.m[1][1], 1.0f);  // F.y
    EXPECT_FLOAT_EQ(m.m[2][2], 1.0f);  // T.z
    GetTransMatrixCentered(&m, &model, t.iOrigin, t.iForward, t.iRight, t.iTop, nullptr);
    // The centred matrix moves to (0.5, 1.5, 0.5), half of the right, forward and top extents 1, 3
    // and 1.
    EXPECT_FLOAT_EQ(m.m[3][0], 0.5f);
    EXPECT_FLOAT_EQ(m.m[3][1], 1.5f);
    EXPECT_FLOAT_EQ(m.m[3][2], 0.5f);
    float lengths[3];
    GetTransMatrixNormalized(&m, &model, t.iOrigin, t.iForward, t.iRight, t.iTop, nullptr, lengths);
    // The lengths are the distances from the origin to the right, forward and top points: 1, 3 and
    // 1.
    EXPECT_FLOAT_EQ(lengths[0], 1.0f);
    EXPECT_FLOAT_EQ(lengths[1], 3.0f);
    EXPECT_FLOAT_EQ(lengths[2], 1.0f);

    // A render buffer's piece: the same marker three vertices into the
    // buffer, another mesh's vertices before it.
    auto* ring = new CMesh(MESH_MEMORY_HEAP, 0x112, 12, 1, 0);
    const float stray[3] = {7, 7, 7};
    for (int v = 0; v < 12; ++v) std::memcpy(ring->m_pVertices + v * 32, v < 3 ? stray : pos[v - 3], 12);
    // Vertex indices count from m_nFirstVertex, so the same marker indices reach the same points
    // past the three stray (7, 7, 7) vertices.
    ring->m_nFirstVertex = 3;
    ring->m_nVertexCount = 9;
    CModel piece;
    piece.m_bShared = false;
    piece.SetMesh(ring);
    GetTransMatrix(&m, &piece, t.iOrigin, t.iForward, t.iRight, t.iTop, nullptr);
    EXPECT_FLOAT_EQ(m.m[1][1], 1.0f);
    // The origin is still (0, 0, 0), not one of the stray vertices.
    EXPECT_FLOAT_EQ(m.m[3][0], 0.0f);

    // Five distinct points: no marker.
    std::memcpy(mesh->m_pVertices + 8 * 32, pos[4], 12);
    // With vertex 8 moved to (0, 0, 1) and vertex 2 to (5, 5, 5), the mesh holds five distinct
    // points and the marker search fails.
    float odd[3] = {5, 5, 5};
    std::memcpy(mesh->m_pVertices + 2 * 32, odd, 12);
    EXPECT_FALSE(CreateTransData(&model, &t));
}
} // namespace
