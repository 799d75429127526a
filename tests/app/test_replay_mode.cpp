// The running sample application: in replay mode the number keys record a
// stretch of flight and play it back frame by frame as the frames are drawn;
// once the player's glider is destroyed, the camera watches the glider
// that hit it last instead of the game ending at once; and a recording
// rendered to pictures shows how far it has come on the screen, not in the
// pictures.
#include "app/MMAppEvent.h"
#include "app/VideoStudio.h"
#include "common/GameDriver.h"

#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/GameWorldState.h"
#include "world/MMEngine.h"
#include "location/Location.h"
#include "world/Camera.h"
#include "world/ObjectList.h"
#include "world/WorldTerrain.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr int kW = 0x11;
// The number keys 1, 2 and 3.
constexpr int kKey1 = 0x02;
constexpr int kKey2 = 0x03;
constexpr int kKey3 = 0x04;

class ReplayMode : public apptest::CKeyFlightAppTest
{
};

TEST_F(ReplayMode, NumberKeysRecordAndReplayAndTheDeathCameraStaysWithTheLastAttacker)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "replay mode test"));
    ASSERT_NE(gametest::g_GameDriver.GetPlayerGlider(), nullptr);
    Fly(3);
    CVideoStudio& studio = g_VideoStudio;
    studio.m_bReplayMode = 1;
    // 1 records each frame drawn while the glider flies, 2 stops.
    m_keys.m_pressed = kKey1;
    Fly(1);
    ASSERT_EQ(studio.m_nState, CVideoStudio::kRecording);
    std::vector<CVector> path{Glider().GetPosition()};
    m_keys.m_held = kW;
    for (int i = 0; i < 8; ++i)
    {
        Fly(1);
        path.push_back(Glider().GetPosition());
    }
    m_keys.m_held = -1;
    m_keys.m_pressed = kKey2;
    Fly(1);
    ASSERT_EQ(studio.m_nState, CVideoStudio::kHeld);
    EXPECT_EQ(studio.m_nTotalFrames, 10);
    EXPECT_GT((path.back() - path.front()).Length(), 1.0f) << "the glider flew";
    // 3 plays it back: the glider goes through the recorded flight again,
    // and the replay ends by itself.
    Fly(5);
    m_keys.m_pressed = kKey3;
    Fly(1);
    ASSERT_EQ(studio.m_nState, CVideoStudio::kPlaying);
    for (int i = 0; i < 12 && studio.m_nState == CVideoStudio::kPlaying; ++i) Fly(1);
    EXPECT_EQ(studio.m_nState, CVideoStudio::kHeld);
    EXPECT_LT((Glider().GetPosition() - path.back()).Length(), 5.0f);
    studio.m_bReplayMode = 0;

    // Hit by the nearest other glider more than 60 units off (one of the
    // world's may pass by closer, where the camera at it could not be told
    // from the camera at the wreck), then destroyed: with an attacker to
    // watch, the game does not end on the second frame.
    SPointerArray<CMMObject> gliders;
    g_ObjectList.GetObjectList(OBJ_GLIDER, gliders);
    CMMObject* other = nullptr;
    for (int i = 0; i < gliders.count; ++i)
    {
        CMMObject* g = gliders.items[i];
        if (g == &Glider()) continue;
        const float d = (g->GetPosition() - Glider().GetPosition()).Length();
        if (d > 60.0f && (!other || d < (other->GetPosition() - Glider().GetPosition()).Length())) other = g;
    }
    ASSERT_NE(other, nullptr) << "the sample location has no glider of the world";
    ASSERT_NE(g_pAppEvent, nullptr);
    g_pAppEvent->OnPlayerHit(other);
    CMechanoid& mechanoid = *Glider().m_pMechanoid;
    mechanoid.m_GliderData.m_bDestroyed = 1;
    Fly(2);
    EXPECT_EQ(app.m_bDead, 1);
    EXPECT_FALSE(g_MMEngine.m_bLeaveCycle);
    // From the second frame on the camera is where the attacker is, raised
    // (and held above its hull), and stays with it as it flies on; the dead
    // glider is far behind. A frame draws the world before its physics step
    // moves it, so the camera is measured against the attacker where the
    // frame drew it: measured after the step, an attacker thrown up by a
    // glider it bumps into has already risen past the camera.
    ASSERT_NE(g_pCameraObject, nullptr);
    EXPECT_GT((other->GetPosition() - Glider().GetPosition()).Length(), 50.0f);
    for (int i = 0; i < 40; ++i)
    {
        const CVector drawn = other->GetPosition();
        Fly(1);
        const CVector away = g_pCameraObject->GetPosition() - drawn;
        ASSERT_LT(away.Length(), 12.0f) << "frame " << i;
        ASSERT_GT(away.z, 3.0f) << "frame " << i;
        ASSERT_LT(CVector(away.x, away.y, 0.0f).Length(), 0.5f) << "frame " << i;
    }
    // Standing over the attacker, the camera keeps its eyes on the pilot's
    // capsule thrown from the wreck.
    EXPECT_EQ(g_CameraMode, 4);
    // An attacker far off (a rocket's range): the free camera's leash to
    // the player's glider does not hold the watching camera back.
    const CVector wreck = Glider().GetPosition();
    CVector inward{float(g_Location.m_nWidth) * 5.0f - wreck.x, float(g_Location.m_nHeight) * 5.0f - wreck.y, 0.0f};
    inward = inward.LengthSq() > 1.0f ? Normalize(inward) : CVector{1.0f, 0.0f, 0.0f};
    CVector far = wreck + inward * 1000.0f;
    float ground = 0.0f;
    ASSERT_TRUE(g_pWorldTerrain && g_pWorldTerrain->GetHeight(far, &ground));
    far.z = ground + 40.0f;
    other->SetPosition(far);
    for (int i = 0; i < 3; ++i)
    {
        // Against the attacker where the frame drew it, as above: one
        // flying fast is well past the camera after the frame's step.
        const CVector drawn = other->GetPosition();
        Fly(1);
        const CVector away = g_pCameraObject->GetPosition() - drawn;
        EXPECT_LT(away.Length(), 12.0f) << "frame " << i;
    }
    EXPECT_GT((g_pCameraObject->GetPosition() - wreck).Length(), CCamera::kFreeRange);
    mechanoid.m_GliderData.m_bDestroyed = 0;
    app.Done();
}

TEST_F(ReplayMode, RenderingShowsItsProgressOnTheScreenButNotInThePicture)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "rendering test"));
    Fly(3);
    CVideoStudio& studio = g_VideoStudio;
    ASSERT_TRUE(studio.StartRecording());
    Fly(4);
    ASSERT_EQ(studio.StopRecording(), 1);
    ASSERT_TRUE(studio.RenderToFiles());
    Fly(1);
    ASSERT_EQ(studio.m_nState, CVideoStudio::kRendering);
    // The screen as shown, and the picture captured before the line.
    const auto shown = gfxtest::ReadFrontBuffer();
    const std::uint32_t w = studio.m_nPictureWidth, h = studio.m_nPictureHeight;
    ASSERT_EQ(shown.size(), std::size_t(w) * h);
    ASSERT_EQ(studio.m_Picture.size(), shown.size());
    const std::uint32_t top = (h - 14) / 2;
    int differ = 0, differElsewhere = 0;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
        {
            const std::uint32_t a = shown[std::size_t(y) * w + x] & 0xFFFFFF;
            const std::uint32_t b = studio.m_Picture[std::size_t(h - 1 - y) * w + x] & 0xFFFFFF;
            if (a == b) continue;
            const bool onLine = y + 4 >= top && y < top + 24 && x + 250 > w / 2 && x < w / 2 + 250;
            ++(onLine ? differ : differElsewhere);
        }
    EXPECT_GT(differ, 100) << "no progress line in the middle of the screen";
    EXPECT_EQ(differElsewhere, 0);
    studio.Stop();
    app.Done();
}

} // namespace
