// The sample's fights as a player sees them, drawn through the real
// Direct3D 8 layer offscreen at the game's size and read back: a rocket in
// flight with its flame and smoke, a plasma clot with its trace and an
// energy sphere beside it; then the rocket's hit on the player's glider, its
// fireball, sparks, shock shell and smoke ring and the debris with their
// trails; and the smoke drifting after it. Every effect has a soft picture
// of its own: no frame shows a checker (the sample's box, whose texture is
// one, left on an effect) anywhere. The frames are written as
// "effects_flight.png", "effects_hit.png" and "effects_smoke.png".
#include "common/GameDriver.h"

#include "graphics/CheckerFinder.h"
#include "graphics/PngWriter.h"
#include "location/Environment.h"
#include "location/Location.h"
#include "units/ExploObject.h"
#include "units/GliderObject.h"
#include "units/MissileObject.h"
#include "world/ObjectFrame.h"
#include "world/ObjectList.h"
#include "world/TypeManagers.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

class EffectPictures : public apptest::CRunningAppTest
{
protected:
    std::vector<std::uint32_t> Picture() { return ViewerFrame(m_width, m_height); }
    static int Changed(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
    {
        int n = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
        return n;
    }
    static std::vector<CMMObject*> All(int type)
    {
        SPointerArray<CMMObject> list;
        g_ObjectList.GetObjectList(type, list);
        return std::vector<CMMObject*>(list.items, list.items + list.count);
    }
    // Writes the frame and expects no checker in it; the frame must differ
    // from the same one without the objects shown by `hide` (so that what
    // is looked at is in it).
    void Check(const char* file, const std::vector<std::uint32_t>& frame, const std::vector<CMMObject*>& hide)
    {
        ASSERT_EQ(frame.size(), std::size_t(m_width) * m_height);
        const std::filesystem::path picture = gfxtest::PictureDirectory() / file;
        gfxtest::WritePng(picture.c_str(), frame, m_width, m_height);
        std::printf("effects: %s\n", picture.c_str());
        const auto checker = gfxtest::FindChecker(frame, int(m_width), int(m_height));
        EXPECT_FALSE(checker.has_value()) << file << ": cells of " << checker->cell << " pixels at " << checker->x
                                          << ", " << checker->y << " (" << checker->places << " places)";
        for (CMMObject* o : hide)
            o->m_bShown = 0;
        const std::vector<std::uint32_t> without = Picture();
        for (CMMObject* o : hide)
            o->m_bShown = 1;
        EXPECT_GT(Changed(frame, without), 2000) << file << ": the effects are not in the frame";
    }

    std::uint32_t m_width = 0, m_height = 0;
};

} // namespace

TEST_F(EffectPictures, TheFightsEffectsShowNoCheckerAnywhere)
{
    CGliderObject* target = gametest::g_GameDriver.GetPlayerGlider();
    ASSERT_NE(target, nullptr);
    gametest::g_GameDriver.SetFreeCamera(true);
    g_Environment.SetEnvironment(0, true);
    g_Environment.m_fTime = 13.0f;
    const CVector at = target->GetPosition();
    // Each step starts with the glider back in its place, at rest.
    auto step = [&]
    {
        target->SetPosition(at);
        target->m_vVelocity = CVector{};
        return Frame();
    };
    // A direction the rocket comes from on a line clear of the hills, the
    // camera 70 units off to its side.
    CVector from, side;
    bool clear = false;
    for (int k = 0; k < 16 && !clear; ++k)
    {
        const float a = float(k) * 0.3926991f;
        from = CVector{std::sin(a), std::cos(a), 0.0f};
        side = CVector{from.y, -from.x, 0.0f};
        clear = true;
        for (int s = 1; s <= 10; ++s)
            clear = clear && g_Location.GetHeight(at + from * (4.5f * float(s))) < at.z - 2.0f;
        clear = clear && g_Location.GetHeight(at - side * 70.0f) < at.z + 5.0f;
    }
    ASSERT_TRUE(clear) << "no clear line to the glider";
    gametest::g_GameDriver.m_fHeading = std::atan2(side.x, side.y);
    gametest::g_GameDriver.m_fPitch = -0.1f;
    gametest::g_GameDriver.m_vPosition = at - side * 70.0f + CVector{0.0f, 0.0f, 8.0f};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(step());

    // The rocket at the glider; a plasma clot and an energy sphere along
    // lines above it, clear of the glider, coming the same way.
    CObjectFrame frame;
    frame.SetForward(from * -1.0f);
    auto launch = [&](const char* type, float distance, float height)
    {
        CMatrix m = frame.m_Matrix;
        m.SetTranslation(at + from * distance + CVector{0.0f, 0.0f, height});
        auto* missile = static_cast<CMissileObject*>(
            g_MissileManager.CreateMissile(g_MissileManager.FindName(type), m, nullptr, 0));
        EXPECT_NE(missile, nullptr) << type;
        return missile;
    };
    CMissileObject* rocket = launch("MIS_ROCKET", 45.0f, 0.0f);
    ASSERT_NE(rocket, nullptr);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(step());
    CMissileObject* clot = launch("MIS_PLASMA", 26.0f, 7.0f);
    CMissileObject* sphere = launch("MIS_SPHERE", 24.0f, 14.0f);
    ASSERT_NE(clot, nullptr);
    ASSERT_NE(sphere, nullptr);
    ASSERT_TRUE(step());
    ASSERT_FALSE(rocket->HasExploded());
    HoldStill();
    Check("effects_flight.png", Picture(), {rocket, clot, sphere});

    // The hit: the fireball, its sparks and shell, the first debris; seen
    // from nearer.
    Resume();
    gametest::g_GameDriver.m_vPosition = at - side * 30.0f + CVector{0.0f, 0.0f, 6.0f};
    for (int i = 0; i < 60 && !rocket->HasExploded(); ++i)
        ASSERT_TRUE(step());
    ASSERT_TRUE(rocket->HasExploded());
    for (int i = 0; i < 20 && All(OBJ_SPLINTER).size() < 2; ++i)
        ASSERT_TRUE(step());
    HoldStill();
    std::vector<CMMObject*> fight = All(OBJ_EXPLOSION);
    ASSERT_FALSE(fight.empty());
    for (CMMObject* s : All(OBJ_SPLINTER))
        fight.push_back(s);
    Check("effects_hit.png", Picture(), fight);

    // Half a second on: the smoke ring spreading, the debris trailing smoke.
    Resume();
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(step());
    HoldStill();
    fight = All(OBJ_EXPLOSION);
    for (CMMObject* s : All(OBJ_SPLINTER))
        fight.push_back(s);
    ASSERT_FALSE(fight.empty());
    Check("effects_smoke.png", Picture(), fight);
}
