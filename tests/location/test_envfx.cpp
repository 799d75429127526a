// Weather effects without a device: particle counts, the box wrap, the
// rescatter on a camera jump, the fade steps, the streaks of rain, a storm
// without wind and the runtime's random sequence the particles draw from.
#include "foundation/Random.h"
#include "location/EnvFX.h"
#include "location/Environment.h"
#include "location/ViewCamera.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

// Saves and restores the global camera and wind around each test, because the tests overwrite
// both, and fixes the C runtime seed so that every scatter comes out the same on each run.
class EnvFXTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedCamera = g_ViewCamera;
        // The wind is zeroed so that particles rest unless a test sets a wind of its own.
        m_savedWind = g_Environment.m_vWind;
        g_Environment.m_vWind = CVector{};
        // A camera at the origin looking along +y, 90 degrees wide: the
        // projection of row vectors with w = y.
        CMatrix vp;
        vp.m[0][0] = 1.0f;
        vp.m[2][1] = 1.0f;
        vp.m[1][2] = 1.0f;
        vp.m[1][3] = 1.0f;
        vp.m[3][2] = -0.1f;
        g_ViewCamera.m_mViewProjection = vp;
        // The particles draw from the C runtime sequence (see the last test), so this seed decides
        // their starting places.
        plat::CrtSrand(4711);
    }
    void TearDown() override
    {
        g_ViewCamera = m_savedCamera;
        g_Environment.m_vWind = m_savedWind;
    }
    // Particles lie in one flat byte buffer with a stride of GetParticleSize(); the first 12 bytes
    // of each particle are read as its position.
    template <typename T> static CVector& At(T& fx, int i)
    {
        return *reinterpret_cast<CVector*>(fx.m_pParticles.get() + std::size_t(i) * fx.GetParticleSize());
    }
    // The byte right after the 12-byte position holds the particle's wrap flag.
    template <typename T> static std::uint8_t Wrapped(T& fx, int i)
    {
        return fx.m_pParticles[std::size_t(i) * fx.GetParticleSize() + 12];
    }

    CViewCamera m_savedCamera;
    CVector m_savedWind;
};

TEST_F(EnvFXTest, DensityZeroHasNoParticles)
{
    CEnvFXSnow snow;
    CEnvFXRain rain;
    CEnvFXStorm storm;
    for (CEnvFX* fx :
         {static_cast<CEnvFX*>(&snow), static_cast<CEnvFX*>(&rain), static_cast<CEnvFX*>(&storm)})
    {
        // A density of 0 gives a count of 0, and SetFull, Run and Render on that empty set must
        // still leave no particles and no vertices.
        fx->Init(0.0f);
        fx->SetFull();
        fx->Run(0.5f);
        fx->Render();
        EXPECT_EQ(fx->m_nCount, 0);
        EXPECT_EQ(fx->m_nActive, 0);
    }
    EXPECT_EQ(rain.m_Triangles.m_nVertexCount, 0u);
    EXPECT_EQ(storm.m_Points.m_nVertexCount, 0u);
}

TEST_F(EnvFXTest, KindsScatterIntoTheirBoxes)
{
    struct SCase
    {
        CEnvFX* fx;
        float radius;
        int size;
    };
    CEnvFXSnow snow;
    CEnvFXRain rain;
    CEnvFXStorm storm;
    // Snow uses a box radius of 25 and a 32-byte stride; rain uses 50 and 28; storm uses 50 and
    // 32.
    for (const SCase& c : {SCase{&snow, 25.0f, 32}, SCase{&rain, 50.0f, 28}, SCase{&storm, 50.0f, 32}})
    {
        // A density of 0.1 gives 800 particles, 8000 times the density (0.25 gives 2000 and 0.001
        // gives 8), while a density of 3 is capped at kMaxParticles.
        c.fx->Init(0.1f);
        EXPECT_EQ(c.fx->m_nCount, 800);
        EXPECT_EQ(CEnvFX::ParticleCount(3.0f), CEnvFX::kMaxParticles);
        EXPECT_EQ(c.fx->m_fRadius, c.radius);
        EXPECT_EQ(c.fx->GetParticleSize(), c.size);
        for (int i = 0; i < c.fx->m_nCount; ++i)
        {
            const CVector& p =
                *reinterpret_cast<CVector*>(c.fx->m_pParticles.get() + std::size_t(i) * c.size);
            ASSERT_LE(std::fabs(p.x), c.radius);
            ASSERT_LE(std::fabs(p.y), c.radius);
            // The box is half as tall as it is wide, so z stays within half the radius.
            ASSERT_LE(std::fabs(p.z), c.radius * 0.5f);
        }
    }
}

TEST_F(EnvFXTest, ParticlesLeavingTheBoxReEnterOnTheOppositeFace)
{
    CEnvFXSnow snow;
    snow.Init(0.001f); // 8 particles
    ASSERT_EQ(snow.m_nCount, 8);
    const float r = 25.0f;
    At(snow, 0) = CVector{r, 0.0f, 0.0f};        // on the face: stays
    At(snow, 1) = CVector{r + 1.0f, 0.0f, 0.0f}; // just outside in x
    At(snow, 2) = CVector{0.0f, -r - 2.0f, 0.0f};
    At(snow, 3) = CVector{0.0f, 0.0f, r * 0.5f + 1.0f};
    At(snow, 4) = CVector{0.0f, 0.0f, -r * 0.5f};
    // Check moves each coordinate that is past a face by one box width and sets the flag. For
    // example, x 26 becomes 26 - 50 = -24, y -27 becomes 23, and z 13.5 becomes 13.5 - 25 = -11.5.
    // A point lying exactly on a face is left alone.
    snow.Check();
    EXPECT_EQ(At(snow, 0).x, r);
    EXPECT_EQ(Wrapped(snow, 0), 0);
    EXPECT_FLOAT_EQ(At(snow, 1).x, -r + 1.0f);
    EXPECT_EQ(Wrapped(snow, 1), 1);
    EXPECT_FLOAT_EQ(At(snow, 2).y, r - 2.0f);
    EXPECT_FLOAT_EQ(At(snow, 3).z, -r * 0.5f + 1.0f);
    EXPECT_EQ(At(snow, 4).z, -r * 0.5f);
    EXPECT_EQ(Wrapped(snow, 4), 0);
}

TEST_F(EnvFXTest, AMoveWhoseSquareExceedsOneAndAHalfRadiiScattersAgain)
{
    CEnvFXSnow snow; // R = 25: moves whose square exceeds 37.5 scatter
    snow.Init(0.001f);
    const CVector first = At(snow, 0);
    struct SCase
    {
        float move;
        bool scatter;
    } cases[] = {{3.0f, false}, {6.0f, false}, {7.0f, true}, {38.0f, true}};
    float x = 0.0f;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.move);
        const CVector before = At(snow, 0);
        x += c.move;
        snow.SetCenter(x, 0.0f, 0.0f);
        EXPECT_EQ(snow.m_vCenter.x, x);
        // A small move updates only the centre, so particle 0's bytes stay the same unless a
        // rescatter happens.
        const bool moved = std::memcmp(&before, &At(snow, 0), sizeof(CVector)) != 0;
        EXPECT_EQ(moved, c.scatter);
    }
    EXPECT_NE(At(snow, 0).x, first.x);
}

TEST_F(EnvFXTest, FadeStepsAndFullStrength)
{
    CEnvFXRain rain;
    rain.Init(0.25f); // 2000 drops
    // Fade 1 fades in: each one-second Run adds 0.05 to the intensity, and the active count is the
    // count times the intensity (2000 x 0.05 = 100). After 20 steps the intensity reaches 1 and
    // the fade flag clears.
    rain.m_nFade = 1;
    rain.Run(1.0f);
    EXPECT_FLOAT_EQ(rain.m_fIntensity, 0.05f);
    EXPECT_EQ(rain.m_nActive, int(2000 * 0.05f));
    for (int i = 0; i < 19; ++i)
        rain.Run(1.0f);
    EXPECT_EQ(rain.m_fIntensity, 1.0f);
    EXPECT_EQ(rain.m_nFade, 0);
    EXPECT_EQ(rain.m_nActive, 2000);
    // Fade 2 fades out; a 30-second step takes the intensity down to 0 and no lower.
    rain.m_nFade = 2;
    rain.Run(30.0f);
    EXPECT_EQ(rain.m_fIntensity, 0.0f);
    EXPECT_EQ(rain.m_nActive, 0);
    rain.SetFull();
    EXPECT_EQ(rain.m_nActive, 2000);
}

TEST_F(EnvFXTest, RainDrawsOneStreakPerVisibleUnwrappedDrop)
{
    CEnvFXRain rain;
    rain.Init(0.001f); // 8 drops
    rain.SetFull();
    for (int i = 0; i < 8; ++i)
        At(rain, i) = CVector{0.0f, 10.0f + float(i), 5.0f}; // in front of the camera
    At(rain, 6) = CVector{0.0f, -10.0f, 5.0f};               // behind it
    At(rain, 7) = CVector{0.0f, 10.0f, -24.9f};              // falls out of the box: wrapped
    // Only drops 0 to 5 are drawn, at 3 vertices and 3 indices each: 18. Drop 6 has a negative w
    // and drop 7 is flagged as wrapped.
    rain.Run(0.01f);
    EXPECT_EQ(Wrapped(rain, 7), 1);
    EXPECT_EQ(rain.m_Triangles.m_nVertexCount, 18u);
    EXPECT_EQ(rain.m_Triangles.m_nIndexCount, 18u);
    std::uint32_t colour;
    // The colour follows the 12-byte position in each vertex.
    std::memcpy(&colour, rain.m_Triangles.m_pVertices + 12, 4);
    EXPECT_EQ(colour, 0x80FFFFFFu);
}

TEST_F(EnvFXTest, StormWithoutWindRests)
{
    CEnvFXStorm storm;
    storm.Init(0.01f);
    storm.SetFull();
    const CVector before = At(storm, 3);
    // Without wind, x stays put and z must not become NaN.
    storm.Run(1.0f);
    EXPECT_EQ(At(storm, 3).x, before.x);
    EXPECT_FALSE(std::isnan(At(storm, 3).z));
    // With wind the particles are carried along it.
    g_Environment.m_vWind = CVector{5.0f, 0.0f, 0.0f};
    At(storm, 3) = CVector{};
    storm.Run(1.0f);
    EXPECT_GT(At(storm, 3).x, 0.0f);
}

// A new snow's flakes take their sizes and places from the C runtime's
// sequence, each flake its size first, then z, y and x; snow and storm in
// flight leave the game's own generator where it was.
TEST_F(EnvFXTest, ParticlesDrawFromTheRuntimeSequenceNotTheGames)
{
    // The game generator's state is kept so the end of the test can show that it did not move.
    const std::uint32_t game = g_Random.GetState();
    plat::CrtSrand(99);
    // These are the first eight runtime draws after seeding with 99, four per flake; reseeding
    // makes Init replay the same sequence.
    int draws[8];
    for (int& v : draws)
        v = plat::CrtRand();
    plat::CrtSrand(99);
    CEnvFXSnow snow;
    snow.Init(0.001f);
    const float r = 25.0f;
    // v mod 10000 is mapped to [-500, 500), then times 0.002 r. For example, 7500 gives 250 x
    // 0.002 x 25 = 12.5.
    const auto across = [r](int v) { return (float(v % 10000) * 1000.0f * 0.0001f - 500.0f) * 0.002f * r; };
    for (int i = 0; i < 2; ++i)
    {
        const auto* flake = reinterpret_cast<const SEnvFXFlake*>(snow.m_pParticles.get()) + i;
        // The size is (v mod 10 + 5) x 0.005, which runs from 0.025 to 0.07.
        EXPECT_FLOAT_EQ(flake->size, float(draws[4 * i] % 10 + 5) * 0.1f * 0.05f) << i;
        EXPECT_FLOAT_EQ(flake->position.z, across(draws[4 * i + 1]) * 0.5f) << i;
        EXPECT_FLOAT_EQ(flake->position.y, across(draws[4 * i + 2])) << i;
        EXPECT_FLOAT_EQ(flake->position.x, across(draws[4 * i + 3])) << i;
    }
    CEnvFXStorm storm;
    storm.Init(0.001f);
    // Setting the wind makes the storm's Run move its particles, so any draw these runs make from
    // the game generator would change its state.
    g_Environment.m_vWind = CVector{3.0f, 1.0f, 0.0f};
    snow.Run(0.1f);
    storm.Run(0.1f);
    EXPECT_EQ(g_Random.GetState(), game);
}

} // namespace
