// The looping sound an object's type carries, through the sound manager on
// a loopback device: any object's, and a lamp's, which the object list runs.
#include "WorldTestScene.h"
#include "sound/SoundTestUtil.h"

#include "sound/SoundManager.h"
#include "world/KindManagers.h"
#include "world/LampObject.h"
#include "world/MMEngine.h"
#include "world/MMObject.h"
#include "world/ObjectList.h"
#include "world/ObjectTypeRecord.h"
#include "world/SoundPointObject.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace soundtest;

namespace
{

std::uint32_t g_uTick = 1000;
std::uint32_t Tick()
{
    return g_uTick;
}

class ObjectSound : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::vector<std::int16_t> s = Tone(4410, 1);
        ASSERT_TRUE(
            WriteWaveFile(m_dir.Path("hum.wav").c_str(), Pcm(1), s.data(), std::uint32_t(s.size() * 2)));
        WriteIniDatabase(kSoundSection, {{"SND_HUM",
                                          {{"NAME", "SND_HUM"},
                                           {"FILENAME", "hum.wav"},
                                           {"3DSOUND", "1"},
                                           {"MINDIST", "10"},
                                           {"VOLUME", "1.0"}}}});
        ASSERT_TRUE(OpenIniDatabase());
        m_manager.SetTickFunction(&Tick);
        ASSERT_TRUE(m_manager.InitSnd(m_loop.Device(), m_loop.Primary()));
        m_manager.InitMngr(kSoundSection);
        g_pSoundManager = &m_manager;
        SObjectTypeHeader::SetId(m_type.Model, -1);
        SObjectTypeHeader::SetId(m_type.SOUND, m_manager.Lookup("SND_HUM"));
    }
    void TearDown() override
    {
        g_pSoundManager = nullptr;
        g_ResourceDB.Done();
    }

    CTempDir m_dir;
    CLoopback m_loop;
    CSoundManager2 m_manager;
    worldtest::CScene m_Scene;
    SObjectTypeHeader m_type;
};

} // namespace

TEST_F(ObjectSound, PlaysWithinHearingAndReleasesWhenDeadPausedOrFar)
{
    CMMObject o;
    o.m_pType = &m_type;
    o.m_Frame.SetPosition(CVector{50, 0, 0}); // within 10 x MINDIST
    o.Run();
    EXPECT_NE(o.m_iSoundSource, -1);
    EXPECT_FLOAT_EQ(o.m_fAudibleDistSq, 100.0f * 100.0f);
    const std::int32_t first = o.m_iSoundSource;
    o.Run();
    EXPECT_EQ(o.m_iSoundSource, first); // kept, not made again

    o.Pause(true);
    EXPECT_EQ(o.m_iSoundSource, -1);
    o.Run();
    EXPECT_NE(o.m_iSoundSource, -1);

    o.m_bAlive = 0;
    o.Run();
    EXPECT_EQ(o.m_iSoundSource, -1);

    o.m_bAlive = 1;
    o.m_Frame.SetPosition(CVector{100.5f, 0, 0});
    o.Run();
    EXPECT_EQ(o.m_iSoundSource, -1);
}

// A sound point's ambient sound stops at a pause (or a menu) as any
// object's loop does, and the next run sounds it again.
TEST_F(ObjectSound, ASoundPointIsReleasedByThePauseAndSoundsAgainAfter)
{
    SSoundZoneType type;
    type.m_fLength = 100.0f;
    type.m_bLoop = 1;
    CSoundPointObject point;
    CMatrix at(1.0f);
    point.Init(&at, "none");
    point.m_pZoneType = &type;
    point.m_nSound = m_manager.Lookup("SND_HUM");
    m_Scene.m_View.m_vEye = CVector{50, 0, 0};
    point.Step(0.1f);
    ASSERT_NE(point.m_iSoundSource, -1);
    point.Pause(true);
    EXPECT_EQ(point.m_iSoundSource, -1);
    EXPECT_FALSE(m_manager.IsPlaying(point.m_nSound));
    point.Step(0.1f);
    EXPECT_NE(point.m_iSoundSource, -1);
    EXPECT_TRUE(m_manager.IsPlaying(point.m_nSound));
}

// A lamp of a type with a model runs each frame, so the hum of its SOUND is
// heard near it.
TEST_F(ObjectSound, ALampsLoopIsHeard)
{
    std::ofstream("lamps.ini") << "[LAMP_HUM]\nSOUND=SND_HUM\n";
    std::ofstream("db.ini", std::ios::app) << "[Lamps]\nfilename=lamps.ini\n";
    g_ResourceDB.Done();
    ASSERT_TRUE(OpenIniDatabase());
    ASSERT_TRUE(g_LampManager.Init("Lamps"));
    SLampType* type = g_LampManager.GetKindForEdit(0);
    ASSERT_NE(type, nullptr);
    ASSERT_NE(type->GetSoundIndex(), -1);
    SObjectTypeHeader::SetId(type->Model, 0);
    auto* lamp = new CLampObject;
    CMatrix at(1.0f);
    at.SetTranslation(CVector{50, 0, 0});
    lamp->Init(at, "LAMP_HUM");
    g_ObjectList.AddObject(lamp);
    g_ObjectList.Run();
    EXPECT_NE(lamp->m_iSoundSource, -1);
}

// A pick-up (a gatherer's, a glider's) sounds the world engine's pick-up
// sound, whatever the taken thing's type loops; without one it is silent.
TEST_F(ObjectSound, APickUpPlaysTheEnginesPickUpSound)
{
    const std::int32_t hum = m_manager.Lookup("SND_HUM");
    std::int32_t& pickup = g_MMEngine.m_nSingleIds[CMMEngine::kPickupSound];
    const std::int32_t saved = pickup;
    struct SCase
    {
        std::int32_t engineSound;
        std::int32_t typeSound;
        bool heard;
    };
    for (const SCase& c : {SCase{-1, hum, false}, SCase{hum, -1, true}})
    {
        pickup = c.engineSound;
        SObjectTypeHeader::SetId(m_type.SOUND, c.typeSound);
        CMMObject o;
        o.m_pType = &m_type;
        o.m_Frame.SetPosition(CVector{50, 0, 0});
        o.PlayPickupSound();
        EXPECT_EQ(m_manager.IsPlaying(hum), c.heard) << "engine sound " << c.engineSound;
        EXPECT_EQ(o.m_iSoundSource, -1); // a one-shot: the object keeps no source
    }
    pickup = saved;
}
