// The player's light gun in the cockpit view (camera mode 6) through the
// real Direct3D 8 layer, and the muzzle light a glider's shot makes.
//
// The pictures are paused frames of a scene held still: the cockpit's panels
// off (they show the guns and animate), the other groups hidden (their
// engine flames flicker from frame to frame), the day's dry sky, the hover
// dust and the view angle set back before each frame, and the glider at
// rest, nose raised over the land so that a shot meets nothing and ends at
// its full range.
// Pictures drawn one after the other then differ only by what the test
// changed between them. The shot's frame is written as "cockpit_shot.png".
#include "common/GameDriver.h"

#include "foundation/Graphic.h"
#include "graphics/PngWriter.h"
#include "graphics/TextureManager.h"
#include "hud/Renderer.h"
#include "location/Environment.h"
#include "society/MechGroup.h"
#include "units/GliderObject.h"
#include "units/UnitTypes.h"
#include "world/Camera.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

constexpr int kLeftCtrl = 0x1D; // the light gun
constexpr int kRocketKey = 0x13;

// Every group but the player's out of sight (not drawn, not met).
void HideOtherGroups()
{
    for (int i = 1; i < g_MechGroupList2.GetCount(); ++i)
        g_MechGroupList2.GetGroup(i)->SetShown(false);
}

class CockpitShot : public apptest::CRunningAppTest
{
protected:
    void SetUp() override
    {
        CRunningAppTest::SetUp();
        if (HasFatalFailure()) return;
        g_bDrawCockpit = false;
        HideOtherGroups();
        // The day's sky: a new game starts in the rain, whose streaks run
        // along the camera's last move, so that the first still frame after
        // the camera settles draws the drops in view and the next ones do
        // not (from the start facing the hall, a few fall in the view).
        g_Environment.SetEnvironment(0, true);
    }
    void TearDown() override
    {
        g_bDrawCockpit = true;
        CRunningAppTest::TearDown();
    }

    std::vector<std::uint32_t> Picture()
    {
        CGliderObject& glider = *gametest::g_GameDriver.GetPlayerGlider();
        glider.m_Dust.Restart(glider.GetPosition());
        glider.m_bDustRestart = 1;
        m_App.m_fViewAngleState = m_fViewAngle;
        // The paused game's cursor (its highlight pulses) out of the view.
        m_App.m_CursorPos = plat::Point{-64, -64};
        return ViewerFrame(m_width, m_height);
    }
    // The player's glider at rest seen from behind by the orbiting camera,
    // the scene held still, its light gun mounted.
    void SeeFromBehind()
    {
        CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
        CCamera* camera = gametest::g_GameDriver.GetCamera();
        ASSERT_TRUE(glider && camera);
        camera->SetOrbitMode(glider);
        glider->m_vVelocity = CVector{};
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(Frame());
        HoldStill();
        m_fViewAngle = m_App.m_fViewAngleState;
        ASSERT_TRUE(glider->m_Guns[0].m_bMounted && glider->m_Guns[0].GetGunDesc());
    }
    // The pixels where two pictures differ.
    std::vector<bool> Changed(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) const
    {
        std::vector<bool> out(a.size());
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            out[i] = (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
        return out;
    }
    static int Channel(std::uint32_t c, int shift) { return int(c >> shift & 0xFF); }

    float m_fViewAngle = 0.0f;
    std::uint32_t m_width = 0, m_height = 0;
};

} // namespace

TEST_F(CockpitShot, NoGunIsDrawnAndTheShotRunsNarrowIntoTheSight)
{
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    CCamera* camera = gametest::g_GameDriver.GetCamera();
    ASSERT_TRUE(glider && camera);
    CGun& gun = glider->m_Guns[0];
    ASSERT_TRUE(gun.m_bMounted && gun.GetGunDesc());
    camera->SetMode6(glider);
    m_App.m_fSightH = m_App.m_fSightV = 0.0f;
    glider->m_vVelocity = CVector{};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Frame());
    HoldStill();
    ASSERT_EQ(g_CameraMode, 6);
    // The nose up a fifth of a right angle, the sight straight ahead: the
    // view's centre.
    glider->m_Frame.UpdateAxes();
    const CVector level = Normalize(CVector{glider->ForwardAxis().x, glider->ForwardAxis().y, 0.0f});
    glider->m_Frame.SetForward(Normalize(level + CVector{0.0f, 0.0f, 0.33f}));
    glider->m_Frame.RebuildMatrix();
    glider->m_Frame.UpdateAxes();
    glider->m_vSight = glider->ForwardAxis();
    m_fViewAngle = m_App.m_fViewAngleState;
    const float rest = m_fViewAngle;

    const std::vector<std::uint32_t> armed = Picture();
    ASSERT_EQ(armed.size(), std::size_t(m_width) * m_height);
    const std::vector<bool> moving = Changed(armed, Picture());
    EXPECT_EQ(std::count(moving.begin(), moving.end(), true), 0) << "the scene holds still";

    // The view widens with the glider's speed, and at full speed the gun
    // on the nose would stand at the top of the widest view (a brown block
    // in play): the gun is looked for there.
    m_fViewAngle = 1.1f;
    const std::vector<std::uint32_t> wide = Picture();
    gun.m_bMounted = 0;
    const std::vector<bool> gunPixels = Changed(wide, Picture());
    gun.m_bMounted = 1;
    m_fViewAngle = m_App.m_fViewAngleState = rest;
    EXPECT_EQ(std::count(gunPixels.begin(), gunPixels.end(), true), 0) << "the gun model is drawn in the cockpit";

    glider->Fire(0, 1.0f, 0.0f, CVector{});
    ASSERT_EQ(gun.m_fSinceShot, 0.0f) << "the gun fired";
    EXPECT_FLOAT_EQ(gun.m_fBeamLength, gun.GetGunDesc()->m_fMaxDistance) << "the shot met nothing";
    // The shot's texture as it is once it has come in (the first frames
    // after a first shot wait for it).
    ASSERT_NE(g_pTextureManager->GetTextureForce(FieldId(gun.GetGunDesc()->m_ShootTex[0])), nullptr);
    // The shot as it shows for most of its life: the burst's two frames
    // over, the muzzle flash's time too (the ribbon alone is drawn).
    gun.m_nBurstFrames = 0;
    gun.m_fSinceShot = 0.5f * (gun.GetGunDesc()->m_fFxModelTime + gun.GetGunDesc()->m_fFxTime);
    ASSERT_TRUE(gun.IsShotVisible());
    const std::vector<std::uint32_t> shot = Picture();
    const std::filesystem::path picture = gfxtest::PictureDirectory() / "cockpit_shot.png";
    gfxtest::WritePng(picture.c_str(), shot, m_width, m_height);
    std::printf("cockpit shot: %s\n", picture.c_str());

    // The ribbon: the pixels the shot changed, all of them lighter (it is
    // drawn additively). Its far end is at the sight, it comes from below
    // on the right (the weapon's inside placement) and never rises above
    // the sight. Its muzzle end is clear: the light it adds grows towards
    // the sight, where the ribbon is narrow, and far from the sight it adds
    // only a faint glow, not a broad band across the view.
    const int cx = int(m_width) / 2, cy = int(m_height) / 2;
    int ribbon = 0, nearSight = 0, high = 0, lowRight = 0, strongFar = 0, darker = 0;
    int ringPixels = 0, ringGreen = 0, ringRed = 0, ringBlue = 0;
    for (int y = 0; y < int(m_height); ++y)
        for (int x = 0; x < int(m_width); ++x)
        {
            const std::size_t i = std::size_t(y) * m_width + std::size_t(x);
            if ((shot[i] & 0xFFFFFF) == (armed[i] & 0xFFFFFF)) continue;
            ++ribbon;
            const int dr = Channel(shot[i], 16) - Channel(armed[i], 16);
            const int dg = Channel(shot[i], 8) - Channel(armed[i], 8);
            const int db = Channel(shot[i], 0) - Channel(armed[i], 0);
            darker += dr < 0 || dg < 0 || db < 0;
            const float d = std::hypot(float(x - cx), float(y - cy));
            if (d <= 8.0f) ++nearSight;
            if (y < cy - 8) ++high;
            if (x > cx && y > cy + int(m_height) / 8) ++lowRight;
            if (d > 150.0f && dg > 48) ++strongFar;
            if (d > 16.0f && d <= 48.0f)
            {
                ++ringPixels;
                ringRed += dr, ringGreen += dg, ringBlue += db;
            }
        }
    std::printf("ribbon %d px: %d at the sight, %d bright far from it, %d within 16..48 px of it\n", ribbon,
                nearSight, strongFar, ringPixels);
    EXPECT_GT(ribbon, 100) << "the shot shows";
    EXPECT_EQ(darker, 0) << "the shot darkens the view";
    EXPECT_GT(nearSight, 0) << "the ribbon ends at the sight";
    EXPECT_EQ(high, 0) << "the ribbon rises above the sight";
    EXPECT_GT(lowRight, 0) << "the ribbon comes from low on the right";
    EXPECT_LT(strongFar, 200) << "a broad bright band across the view";
    // Near the sight the ribbon is a narrow streak (a band 48 pixels round
    // would cover a ring's sixth), in the weapon's green: the light it adds
    // has the colour's proportions (0.3, 1, 0.4), as a white-cored shot
    // tinted by it does, not those of a warm checkerboard.
    EXPECT_GT(ringPixels, 0);
    EXPECT_LT(ringPixels, int(3.1416f * (48 * 48 - 16 * 16) / 6.0f)) << "the ribbon is broad near the sight";
    if (ringGreen > 0)
    {
        EXPECT_NEAR(float(ringRed) / float(ringGreen), 0.3f, 0.12f);
        EXPECT_NEAR(float(ringBlue) / float(ringGreen), 0.4f, 0.12f);
    }

    // A rocket launched from the cockpit view: its flame and smoke begin
    // out along its flight, and no frame after the launch is blanked by a
    // ball of them at the launcher (laid from the launch on, they raised the
    // frame's mean brightness by 4 of 255 here, by 10 at five frames a
    // second).
    Resume();
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(Frame());
    const auto mean = [](const std::vector<std::uint32_t>& frame)
    {
        double sum = 0.0;
        for (std::uint32_t c : frame)
            sum += Channel(c, 16) + Channel(c, 8) + Channel(c, 0);
        return sum / (3.0 * double(std::max<std::size_t>(frame.size(), 1)));
    };
    const double before = mean(gfxtest::ReadFrontBuffer());
    const float rockets = glider->m_Guns[2].m_fAmmo;
    apptest::CHeldKeys keys;
    keys.m_pressed = kRocketKey;
    double brightest = before;
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(Frame(&keys));
        brightest = std::max(brightest, mean(gfxtest::ReadFrontBuffer()));
    }
    EXPECT_FLOAT_EQ(glider->m_Guns[2].m_fAmmo, rockets - 1.0f) << "the rocket was not launched";
    std::printf("rocket launch: mean brightness %.1f before, at most %.1f after\n", before, brightest);
    EXPECT_LT(brightest - before, 3.0) << "the launch blanks the view";
    camera->SetFollowMode(glider);
}

// Seen from outside, a glider's fresh shot lights its hull in the
// weapon's green for the flash's half second and no longer: the same still
// frame with the last shot 0.3 s ago (the shot's ribbon and flash model
// already gone; the light gun still firing, whose light flickers with its
// firing) and 0.6 s ago.
TEST_F(CockpitShot, TheMuzzleLightShowsGreenOnTheHull)
{
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    CCamera* camera = gametest::g_GameDriver.GetCamera();
    ASSERT_NO_FATAL_FAILURE(SeeFromBehind());
    CGun& gun = glider->m_Guns[0];
    auto after = [&](float seconds)
    {
        gun.m_fSinceShot = seconds;
        gun.m_fIntensity = 0.1f;
        return Picture();
    };
    const std::vector<std::uint32_t> dark = after(1.0f);
    const std::vector<std::uint32_t> lit = after(0.3f);
    const std::vector<std::uint32_t> out = after(CGun::kFireLightTime + 0.1f);
    ASSERT_EQ(lit.size(), dark.size());
    int greener = 0, other = 0;
    for (std::size_t i = 0; i < lit.size(); ++i)
    {
        const int dg = Channel(lit[i], 8) - Channel(dark[i], 8);
        const int dr = Channel(lit[i], 16) - Channel(dark[i], 16);
        if (dg > 8 && dg > dr)
            ++greener;
        else if ((lit[i] & 0xFFFFFF) != (dark[i] & 0xFFFFFF))
            ++other;
    }
    std::printf("muzzle light: %d pixels greener, %d otherwise changed\n", greener, other);
    EXPECT_GT(greener, 50) << "the hull is not lit green";
    const std::vector<bool> late = Changed(out, dark);
    EXPECT_EQ(std::count(late.begin(), late.end(), true), 0) << "the light outlives its half second";
    camera->SetFollowMode(glider);
}

// Seen from behind (the orbiting camera), the light gun (a pair, one under
// each wing) is two whole barrels seen end on: on each side of the glider's
// middle the pixels the gun draws are about as wide as they are high,
// without holes. A model drawn with half its faces wound inside out
// showed only the inside of its far face, a thin sliver that seemed to turn
// against the glider.
TEST_F(CockpitShot, TheGunIsAWholeBarrelUnderTheWingSeenFromBehind)
{
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    CCamera* camera = gametest::g_GameDriver.GetCamera();
    ASSERT_NO_FATAL_FAILURE(SeeFromBehind());
    CGun& gun = glider->m_Guns[0];
    const std::vector<std::uint32_t> armed = Picture();
    gun.m_bMounted = 0;
    const std::vector<std::uint32_t> bare = Picture();
    gun.m_bMounted = 1;
    const std::filesystem::path picture = gfxtest::PictureDirectory() / "gun_from_behind.png";
    gfxtest::WritePng(picture.c_str(), armed, m_width, m_height);
    std::printf("gun from behind: %s\n", picture.c_str());
    const std::vector<bool> gunPixels = Changed(armed, bare);
    const int middle = int(m_width) / 2;
    for (const bool leftSide : {true, false})
    {
        int left = int(m_width), right = -1, top = int(m_height), bottom = -1, count = 0;
        for (int y = 0; y < int(m_height); ++y)
            for (int x = leftSide ? 0 : middle; x < (leftSide ? middle : int(m_width)); ++x)
                if (gunPixels[std::size_t(y) * m_width + std::size_t(x)])
                {
                    ++count;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GT(count, 0) << "no barrel under the " << (leftSide ? "left" : "right") << " wing";
        const int width = right - left + 1, height = bottom - top + 1;
        std::printf("barrel: %d px in %d x %d at (%d, %d)\n", count, width, height, left, top);
        EXPECT_GT(width * 2, height) << "the barrel is a sliver";
        EXPECT_GT(count * 2, width * height) << "the barrel's block has holes";
        EXPECT_GT(std::abs((left + right) / 2 - middle), 40) << "the barrel is not under a wing";
    }
    camera->SetFollowMode(glider);
}

// The muzzle light through the real application: the player's glider, seen
// from outside, fires one shot (left Ctrl for one frame), and every frame in
// the flash's half second sets the flash light in the weapon's colour at
// the glider's gun (a light gun's, the start glider's, only while its firing
// lasts); no frame after it does, and each frame puts the light
// out after the hull, so that the rest of the scene is not lit by it.
TEST_F(CockpitShot, AGlidersShotLightsTheFlashForHalfASecond)
{
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    CCamera* camera = gametest::g_GameDriver.GetCamera();
    ASSERT_TRUE(glider && camera && graph.m_lpDevice);
    camera->SetOrbitMode(glider);
    apptest::CHeldKeys keys;
    auto frame = [&]
    {
        Tick();
        const bool drawn = gametest::g_GameDriver.Frame(kStep, &keys);
        keys.Update();
        return drawn;
    };
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(frame());
    CGun& gun = glider->m_Guns[0];
    ASSERT_TRUE(gun.m_bMounted && gun.GetGunDesc());
    const float* colour = gun.GetGunDesc()->m_Color;

    keys.m_held = kLeftCtrl;
    ASSERT_TRUE(frame());
    keys.m_held = -1;
    ASSERT_LE(gun.m_fSinceShot, kStep + 0.001f) << "the light gun fired";
    // Light 10 is cleared before each frame: what it holds afterwards is
    // what the frame set.
    int lit = 0, unlit = 0, shown = 0;
    for (int i = 0; i < 16; ++i)
    {
        plat::d3d::SLight cleared{};
        cleared.Type = plat::d3d::D3DLIGHT_POINT;
        cleared.Range = 1.0f;
        graph.m_lpDevice->SetLight(10, &cleared);
        ASSERT_TRUE(frame());
        plat::d3d::SLight l{};
        graph.m_lpDevice->GetLight(10, &l);
        bool on = true;
        graph.m_lpDevice->GetLightEnable(10, &on);
        EXPECT_FALSE(on) << "the flash light is left on after the frame";
        const float since = gun.m_fSinceShot;
        const bool set = l.Diffuse.g > 0.0f;
        const CVector at{l.Position.x, l.Position.y, l.Position.z};
        if (since < CGun::kFireLightTime - 0.01f)
        {
            ++lit;
            // A light gun's light flickers with its firing and dies with it
            // (one shot: a frame or two); a heavy gun's lasts the half second.
            const bool flicker = gun.GetGunDesc()->m_nType == 0;
            if (flicker && gun.m_fIntensity <= 0.0f)
            {
                EXPECT_FALSE(set) << "a light gun's flash " << since << " s after its firing stopped";
                continue;
            }
            ++shown;
            EXPECT_TRUE(set) << "no flash light " << since << " s after the shot";
            if (!set) continue;
            // The weapon's colour, at the gun (the glider is four units long).
            EXPECT_NEAR(l.Diffuse.r / l.Diffuse.g, colour[0] / colour[1], 0.01f);
            EXPECT_NEAR(l.Diffuse.b / l.Diffuse.g, colour[2] / colour[1], 0.01f);
            EXPECT_LT((at - glider->GetPosition()).Length(), 8.0f);
        }
        else if (since > CGun::kFireLightTime + 0.01f)
        {
            ++unlit;
            EXPECT_FALSE(set) << "a flash light " << since << " s after the shot";
        }
    }
    EXPECT_GE(lit, 8);
    EXPECT_GE(shown, 1);
    EXPECT_GE(unlit, 4);
    camera->SetFollowMode(glider);
}
