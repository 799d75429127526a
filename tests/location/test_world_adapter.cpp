// The location seen through the world's seams: exact heights and normals
// on a tilted plane, heights over a lake and its shore, and a box dropped from the air settling on the ground
// through the object list's physics, and the view frame a camera frame
// gives the sprites and particles; an object's light in a hill's shadow,
// and the sun's glare hidden behind a hill or an object.
#include "LocationFixture.h"

#include "foundation/FrameTimer.h"
#include "graphics/ComplexObject.h"
#include "location/Environment.h"
#include "location/ViewCamera.h"
#include "world/BoundObject.h"
#include "world/DynamicObject.h"
#include "world/ObjectFrame.h"
#include "location/WorldAdapter.h"
#include "world/ObjectList.h"
#include "world/Physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

class WorldAdapter : public testutil::CLocationTest
{
protected:
    void OpenGlobal(const SMapSource& source)
    {
        g_Location.Init(0, 0);
        g_Location.ClearCache();
        g_Location.InitCells();
        ASSERT_TRUE(g_Location.OpenMap(WriteBytes("adapter.map", BuildMap(source)).c_str()));
        m_Adapter.Install();
    }
    void TearDown() override
    {
        g_ObjectList.Clear();
        m_Adapter.Uninstall();
        g_Location.m_CellStream.Close();
        g_Location.ClearCache();
        CLocationTest::TearDown();
    }
    SMapSource Plane(float a, float b, float c)
    {
        SMapSource s;
        s.width = s.height = 129;
        s.name = u"Plane";
        for (int y = 0; y < 129; ++y)
            for (int x = 0; x < 129; ++x)
                s.heights.push_back(a + b * float(x) + c * float(y));
        return s;
    }
    CLocationWorldAdapter m_Adapter;
};

// The global environment with one record of a white sun at an hour, for
// the ground's light and the sun's glare; put back as it was afterwards.
class CSunnyHour
{
public:
    explicit CSunnyHour(float hour) : m_fSavedTime(g_Environment.m_fTime), m_fSavedFrame(g_FrameTimer.GetFrameTime())
    {
        SEnvRecord day = MakeDefaultEnvRecord();
        day.sunColor = 0xFFFFFFFFu;
        g_Environment.m_Records = {day};
        g_Environment.SetEnvironment(0, false);
        At(hour);
    }
    ~CSunnyHour()
    {
        g_Environment.Clear();
        g_Environment.m_fTime = m_fSavedTime;
        g_Environment.m_fGlare = 0.0f;
        g_FrameTimer.SetFrameTime(m_fSavedFrame);
    }
    // The clock at an hour, the lights and the shade brought up to it.
    void At(float hour)
    {
        g_Environment.m_fTime = hour;
        g_Environment.Run(0.0f);
    }

private:
    float m_fSavedTime, m_fSavedFrame;
};

} // namespace

TEST_F(WorldAdapter, HeightsAndNormalsOfATiltedPlaneAreExact)
{
    OpenGlobal(Plane(10.0f, 0.5f, 0.25f));
    const CVector normal = Normalize(CVector{-0.05f, -0.025f, 1.0f});
    // Points on both triangles of even and odd quads, in two cells.
    for (const CVector p : {CVector{123.4f, 456.7f, 0.0f}, CVector{127.0f, 451.0f, 0.0f},
                            CVector{651.0f, 3.0f, 0.0f}, CVector{659.0f, 9.5f, 0.0f}})
    {
        float h = 0.0f;
        ASSERT_TRUE(m_Adapter.GetHeight(p, &h));
        EXPECT_NEAR(h, 10.0f + 0.05f * p.x + 0.025f * p.y, 1e-3f) << p.x << "," << p.y;
        CVector n;
        ASSERT_TRUE(m_Adapter.GetTriangleNormal(p, &n));
        EXPECT_NEAR(n.x, normal.x, 1e-5f);
        EXPECT_NEAR(n.y, normal.y, 1e-5f);
    }
    float h = 0.0f;
    EXPECT_FALSE(m_Adapter.GetHeight(CVector{-5.0f, 10.0f, 0.0f}, &h));
    EXPECT_FALSE(m_Adapter.GetHeight(CVector{1285.0f, 10.0f, 0.0f}, &h));
}

TEST_F(WorldAdapter, TheHeightOverWaterIsTheSurfaceAndSaysSo)
{
    // Ground rising eastwards from 10; a lake at 30 in the first cell only.
    SMapSource source = Plane(10.0f, 0.5f, 0.0f);
    source.water = {MakeWaterRecord(0, 30.0f, "", "")};
    source.cellWater = {0, kNoWater, kNoWater, kNoWater};
    OpenGlobal(source);
    const struct
    {
        CVector at;
        bool known;
        float height;
        bool water;
    } cases[] = {
        {{100.0f, 100.0f, 0.0f}, true, 30.0f, true},   // the lake
        {{500.0f, 100.0f, 0.0f}, true, 35.0f, false},  // its cell, ground above the surface
        {{700.0f, 100.0f, 0.0f}, true, 45.0f, false},  // a cell without water
        {{-5.0f, 100.0f, 0.0f}, false, 0.0f, false},   // off the map
    };
    for (const auto& c : cases)
    {
        float h = 0.0f;
        bool water = true;
        EXPECT_EQ(m_Adapter.GetHeightOverWater(c.at, &h, &water), c.known) << c.at.x;
        EXPECT_EQ(water, c.water) << c.at.x;
        if (c.known)
        {
            EXPECT_NEAR(h, c.height, 1e-3f) << c.at.x;
        }
    }
    // The rough height at the nearest vertex keeps 3 above the surface only
    // where that vertex lies under the lake: its cell's dry shore (ground 32
    // at vertex 44, above the surface) keeps its own height.
    const struct
    {
        float x;
        bool water;
        float height;
    } rough[] = {
        {201.0f, true, 33.0f}, // vertex 20, ground 20 under the lake
        {201.0f, false, 20.0f},
        {441.0f, true, 32.0f}, // vertex 44, the shore
        {700.0f, true, 45.0f}, // a cell without water
    };
    for (const auto& c : rough)
        EXPECT_NEAR(m_Adapter.GetRoughHeight(CVector{c.x, 100.0f, 0.0f}, c.water), c.height, 1e-3f)
            << c.x << (c.water ? " over water" : "");
}

// A steep shore: the first two quads carry the lake's mark (their first
// corner lies under the surface at 30), but the second climbs from 30 to 50.
// Where the ground under the point stands more than 3 above the surface the
// slope pushes along its normal; below that the water pushes straight up.
TEST_F(WorldAdapter, AShoreQuadCountsAsWaterOnlyWhereItsGroundLiesUnderTheSurface)
{
    SMapSource source = Plane(10.0f, 20.0f, 0.0f);
    source.water = {MakeWaterRecord(0, 30.0f, "", "")};
    source.cellWater = {0, kNoWater, kNoWater, kNoWater};
    OpenGlobal(source);
    const CVector slope = Normalize(CVector{-2.0f, 0.0f, 1.0f});
    const struct
    {
        float x;
        bool land;
    } cases[] = {
        {5.0f, false},  // ground 20
        {11.0f, false}, // ground 32, within 3 of the surface
        {15.0f, true},  // ground 40
        {19.0f, true},  // ground 48
    };
    for (const auto& c : cases)
    {
        CVector n{0.0f, 0.0f, 0.0f};
        EXPECT_EQ(m_Adapter.GetTriangleNormal(CVector{c.x, 105.0f, 0.0f}, &n), c.land) << c.x;
        if (c.land)
        {
            EXPECT_NEAR(n.x, slope.x, 1e-5f) << c.x;
        }
    }
}

TEST_F(WorldAdapter, ProbesReadTheGroundCacheNotTheRenderersNearCells)
{
    OpenGlobal(Plane(10.0f, 0.5f, 0.25f));
    // A near cell whose edge the renderer bent: the probes keep the file's
    // heights, and take no near slot for the other cell.
    g_Location.GetCell(0, 0).m_nLevel = kLevelNear;
    g_Location.LoadCell(0, 0);
    g_Location.GetCell(0, 0).m_pNear->SetHeight(10, 64, 500.0f);
    float h = 0.0f;
    ASSERT_TRUE(m_Adapter.GetHeight(CVector{635.0f, 100.0f, 0.0f}, &h));
    EXPECT_NEAR(h, 10.0f + 0.05f * 635.0f + 0.025f * 100.0f, 1e-3f);
    ASSERT_TRUE(m_Adapter.GetHeight(CVector{700.0f, 700.0f, 0.0f}, &h));
    EXPECT_EQ(g_Location.GetCell(1, 1).m_pNear, nullptr);
    EXPECT_NE(g_Location.PeekGround(1, 1), nullptr);
    // A new map forgets the records.
    OpenGlobal(Plane(40.0f, 0.0f, 0.0f));
    EXPECT_EQ(g_Location.PeekGround(1, 1), nullptr);
    ASSERT_TRUE(m_Adapter.GetHeight(CVector{700.0f, 700.0f, 0.0f}, &h));
    EXPECT_FLOAT_EQ(h, 40.0f);
}

TEST_F(WorldAdapter, ABoxDroppedFromTheAirSettlesOnTheGround)
{
    OpenGlobal(Plane(40.0f, 0.0f, 0.0f));
    // A body that the physics moves as it moves a glider.
    auto* box = new CDynamicObject;
    box->m_nType = OBJ_GLIDER;
    box->m_bShown = box->m_bMoving = box->m_bPhysics = box->m_bCollidable = 1;
    box->m_bGravity = 1;
    box->m_bGroundFollowing = 1;
    box->m_fHoverHeight = 1.0f;
    box->m_fRisingFriction = 3.0f;
    box->m_Frame.SetPosition(CVector{600.0f, 650.0f, 400.0f});
    g_ObjectList.AddObject(box);
    for (int frame = 0; frame < 600; ++frame)
    {
        g_ObjectList.StepPhysics(0.05f);
        g_ObjectList.Pack(false);
    }
    EXPECT_NEAR(box->GetPosition().z, 40.0f + 15.0f, 0.1f);
    // It is listed in the cell it stands in.
    EXPECT_TRUE(g_Location.GetCell(0, 1).m_Objects.Contains(box));
}

// The view frame each camera frame gives the sprites and particles to face
// the viewer with: across the view, up towards the sky and along the view,
// whichever way the camera looks (it stayed the identity, and a rocket's
// smoke seen across the ground lay edge-on, a row of thin slivers).
TEST_F(WorldAdapter, TheCameraFrameTurnsSpritesAndParticlesToTheViewer)
{
    for (const CVector look : {CVector{1.0f, 0.0f, 0.0f}, CVector{0.6f, -0.8f, 0.0f}, CVector{0.0f, 0.6f, -0.8f},
                               CVector{-0.36f, 0.48f, 0.8f}})
    {
        CObjectFrame camera;
        camera.SetForward(look);
        camera.SetPosition(CVector{100.0f, 200.0f, 50.0f});
        m_Adapter.TakeCameraFrame(camera);
        const CMatrix& f = CComplexObject::s_CameraMatrix;
        const CVector across{f.m[0][0], f.m[0][1], f.m[0][2]}, up{f.m[1][0], f.m[1][1], f.m[1][2]},
            along{f.m[2][0], f.m[2][1], f.m[2][2]};
        // Along the camera's view, as the view transform has it.
        const auto& v = g_ViewCamera.m_mView.m;
        EXPECT_NEAR(Dot(along, CVector{v[0][2], v[1][2], v[2][2]}), 1.0f, 1e-4f) << look.x << "," << look.y;
        EXPECT_NEAR(Dot(along, look), 1.0f, 1e-4f);
        EXPECT_NEAR(up.Length(), 1.0f, 1e-4f);
        EXPECT_NEAR(Dot(up, along), 0.0f, 1e-4f);
        EXPECT_GT(up.z, 0.0f);
        CVector side;
        VectorCross(&side, &up, &along);
        EXPECT_NEAR(Dot(across, side), 1.0f, 1e-4f);
    }
}

// A closed ring of boundary posts on the location's cells, each post linked
// to the next as the boundary loader links them (added to the object list
// first, linked after), and movers driven at it from inside, through the
// object list's physics: the drive held, at a right angle and aslant, slow
// and fast, at 60 and 5 frames a second and in one-second frames. None ever
// ends a step beyond the fence, wherever it meets it (the ring crosses the
// lines between the cells four times); one at rest against the fence is
// pushed back inside.
TEST_F(WorldAdapter, ARingOfBoundaryPostsTurnsBackWhateverIsDrivenAtIt)
{
    OpenGlobal(Plane(40.0f, 0.0f, 0.0f));
    // 16 posts on a circle of 450 round the corner where four cells meet,
    // the lines between the cells crossing the fence a quarter of the way
    // from a post to the next: where the half of the fence that a post
    // holds reaches into the next cell.
    const CVector centre{640.0f, 640.0f, 0.0f};
    constexpr int kPosts = 16;
    constexpr float kRadius = 450.0f, kTwoPi = 6.2831853f;
    const float inside = kRadius * std::cos(kTwoPi / float(2 * kPosts));
    std::vector<CBoundObject*> posts;
    for (int i = 0; i < kPosts; ++i)
    {
        const float a = kTwoPi * (float(i) + 0.25f) / float(kPosts);
        CMatrix at(1.0f);
        at.SetTranslation(centre + CVector{kRadius * std::cos(a), kRadius * std::sin(a), 40.0f});
        auto* post = new CBoundObject;
        post->Init(&at, "", nullptr);
        g_ObjectList.AddObject(post);
        posts.push_back(post);
    }
    for (int i = 0; i < kPosts; ++i)
        posts[std::size_t(i)]->Link(posts[std::size_t((i + 1) % kPosts)], true);
    // How far a point lies beyond the fence (negative inside): the ring is
    // the polygon of the posts.
    const auto beyond = [&](const CVector& p)
    {
        float out = -1e9f;
        for (int i = 0; i < kPosts; ++i)
        {
            const float a = kTwoPi * (float(i) + 0.75f) / float(kPosts);
            const CVector n{std::cos(a), std::sin(a), 0.0f};
            out = std::max(out, Dot(p - centre, n) - inside);
        }
        return out;
    };
    const auto mover = [](const CVector& at)
    {
        auto* m = new CDynamicObject;
        m->m_bShown = m->m_bMoving = m->m_bPhysics = m->m_bCollidable = 1;
        m->m_fRadius = 3.0f;
        m->m_fMass = 1.0f;
        m->m_Frame.SetPosition(at);
        g_ObjectList.AddObject(m);
        return m;
    };

    struct SCase
    {
        const char* name;
        float speed;
        float aslant; // the drive's angle off the way straight out, radians
        float frame;
    };
    const SCase cases[] = {
        {"full speed, straight out, 60 a second", 180.0f, 0.0f, 1.0f / 60.0f},
        {"full speed, straight out, 5 a second", 180.0f, 0.0f, 0.2f},
        {"fast, straight out, one-second frames", 300.0f, 0.0f, 1.0f},
        {"full speed, aslant, 5 a second", 180.0f, 0.8f, 0.2f},
        {"full speed, grazing, 60 a second", 180.0f, 1.4f, 1.0f / 60.0f},
        {"slow, straight out, 5 a second", 30.0f, 0.0f, 0.2f},
    };
    for (const SCase& c : cases)
    {
        // Every degree round the ring, from 70 units inside it.
        for (int degrees = 0; degrees < 360; ++degrees)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(degrees) + " degrees");
            const float a = float(degrees) * kTwoPi / 360.0f;
            const CVector out{std::cos(a), std::sin(a), 0.0f};
            const CVector drive{std::cos(a + c.aslant), std::sin(a + c.aslant), 0.0f};
            CDynamicObject* m = mover(centre + out * (kRadius - 70.0f) + CVector{0.0f, 0.0f, 55.0f});
            float furthest = -1e9f;
            for (float t = 0.0f; t < 3.0f; t += c.frame)
            {
                m->m_vVelocity = drive * c.speed;
                g_ObjectList.StepPhysics(c.frame);
                g_ObjectList.Pack(false);
                furthest = std::max(furthest, beyond(m->GetPosition()));
            }
            EXPECT_LT(furthest, 0.0f) << "beyond the fence";
            g_ObjectList.DeleteObject(m);
            g_ObjectList.Pack(false);
        }
    }

    // At rest 5 units inside the fence, 10 units across a cell's edge from
    // the post that holds that piece of fence: pushed back in, past half
    // the reach.
    const float a = -0.25f * kTwoPi / float(kPosts);
    const CVector n{std::cos(a), std::sin(a), 0.0f};
    const float along = (centre.y - 10.0f - centre.y - n.y * inside) / n.x;
    CDynamicObject* still =
        mover(centre + n * (inside - 5.0f) + CVector{-n.y, n.x, 0.0f} * along + CVector{0.0f, 0.0f, 55.0f});
    for (int frame = 0; frame < 30; ++frame)
    {
        g_ObjectList.StepPhysics(0.2f);
        g_ObjectList.Pack(false);
    }
    EXPECT_LT(beyond(still->GetPosition()), -12.5f);
}

// A stone in the shade of a hill takes the ground's light there, as the
// units beside it do; a large object takes the brightest of its middle and
// its rim, and by noon the shade has gone.
TEST_F(WorldAdapter, AnObjectInAHillsShadeTakesTheGroundsLight)
{
    SMapSource source = Plane(0.0f, 0.0f, 0.0f);
    // Vertices 45..55 both ways lie in the shade of the evening hour (the
    // last of the shadow table's eight) and in the sun at noon.
    source.shadows.assign(source.heights.size(), 0);
    for (int y = 45; y <= 55; ++y)
        for (int x = 45; x <= 55; ++x)
            source.shadows[std::size_t(y * 129 + x)] = 0xF0000000u;
    OpenGlobal(source);
    // The cell streamed in as round the camera.
    g_Location.GetCell(0, 0).m_nLevel = kLevelNear;
    g_Location.LoadCell(0, 0);
    CSunnyHour sun(19.5f);
    CMMObject stone, boulder, open;
    stone.m_Frame.SetPosition(CVector{500.0f, 500.0f, 0.0f});
    stone.m_fRadius = 2.0f;
    boulder.m_Frame.SetPosition(CVector{500.0f, 500.0f, 0.0f});
    boulder.m_fRadius = 60.0f; // its rim is out of the shade
    open.m_Frame.SetPosition(CVector{200.0f, 200.0f, 0.0f});
    const float shaded = 63.0f / 255.0f;
    EXPECT_NEAR(stone.GroundLight(), shaded, 1e-5f);
    EXPECT_FLOAT_EQ(boulder.GroundLight(), 1.0f);
    EXPECT_FLOAT_EQ(open.GroundLight(), 1.0f);
    sun.At(12.0f);
    EXPECT_FLOAT_EQ(stone.GroundLight(), 1.0f);
}

// The sun's glare grows while the sun is in sight and falls away while a
// hill or an object stands between it and the eye (its glow and flare,
// drawn without depth test, showed through both).
TEST_F(WorldAdapter, TheSunsGlareFallsBehindAHillAndAnObject)
{
    SMapSource source = Plane(0.0f, 0.0f, 0.0f);
    // A ridge 400 high across the map from x = 450 to 700.
    for (int y = 0; y < 129; ++y)
        for (int x = 45; x <= 70; ++x)
            source.heights[std::size_t(y * 129 + x)] = 400.0f;
    OpenGlobal(source);
    const CViewCamera savedCamera = g_ViewCamera;
    g_ViewCamera.m_mViewProjection = CMatrix(0.0f); // every sphere in view
    CSunnyHour sun(7.0f); // low in the east (+x), glare up to 0.3
    g_FrameTimer.SetFrameTime(0.1f);
    ASSERT_GT(g_Environment.m_vSunDir.x, 0.8f);
    ASSERT_NEAR(g_Environment.m_fGlareLimit, 0.3f, 1e-4f);
    struct SCase
    {
        const char* where;
        CVector eye;
        bool blocker; // an object 100 along the way to the sun
        bool hidden;
    };
    const SCase cases[] = {
        {"west of the ridge", {300.0f, 640.0f, 20.0f}, false, true},
        {"over the ridge", {300.0f, 640.0f, 450.0f}, false, false},
        {"east of the ridge", {800.0f, 640.0f, 20.0f}, false, false},
        {"east of the ridge behind a rock", {800.0f, 640.0f, 20.0f}, true, true},
    };
    for (const SCase& c : cases)
    {
        g_ViewCamera.m_vPosition = c.eye;
        CMMObject* rock = nullptr;
        if (c.blocker)
        {
            rock = new CMMObject;
            rock->m_bCollidable = rock->m_bShown = 1;
            rock->m_fRadius = 20.0f;
            rock->m_Frame.SetPosition(c.eye + g_Environment.m_vSunDir * 100.0f);
            g_ObjectList.AddObject(rock);
        }
        g_Environment.m_fGlare = 0.3f;
        sun.At(7.0f);
        // Hidden, it falls by a factor of 60 a second; in sight it stays at
        // its limit.
        EXPECT_NEAR(g_Environment.m_fGlare, c.hidden ? 0.3f / std::pow(60.0f, 0.1f) : 0.3f, 1e-4f) << c.where;
        g_Environment.m_fGlare = 0.0f;
        sun.At(7.0f);
        EXPECT_NEAR(g_Environment.m_fGlare, c.hidden ? 0.0f : 0.3f, 1e-4f) << c.where;
        if (rock) g_ObjectList.Clear();
    }
    g_ViewCamera = savedCamera;
}
