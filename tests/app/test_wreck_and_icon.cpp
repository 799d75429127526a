// In the running sample game: the player's death, where the blown-up
// glider throws the pilot's capsule and the camera, standing where the
// last attacker flies, follows it with its eyes; and the depot's owner,
// whose icon model turns over the depot's sign.
#include "app/BuildingHost.h"
#include "common/GameDriver.h"

#include "foundation/Random.h"
#include "graphics/ModelManager.h"
#include "graphics/PngWriter.h"
#include "location/Environment.h"
#include "location/ViewCamera.h"
#include "units/BuildingObject.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/Camera.h"
#include "world/GameWorldState.h"
#include "world/KindManagers.h"
#include "world/Mech.h"
#include "world/ObjectList.h"
#include "world/TheThing.h"
#include "world/World.h"
#include "world/WorldSeams.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace
{
class WreckAndIcon : public apptest::CKeyFlightAppTest
{
protected:
    // The view's forward axis (the view matrix's third column).
    static CVector ViewForward()
    {
        const auto& v = g_ViewCamera.m_mView.m;
        return CVector{v[0][2], v[1][2], v[2][2]};
    }
};
} // namespace

TEST_F(WreckAndIcon, TheCameraFollowsThePilotsCapsuleFromWhereTheAttackerIs)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "wreck test"));
    ASSERT_NE(gametest::g_GameDriver.GetPlayerGlider(), nullptr);
    Fly(2);
    CGliderObject* attacker = AnotherGlider();
    ASSERT_NE(attacker, nullptr) << Tree().ErrorLog();
    // The game's groups answer a glider's clan (whose colour it wears).
    ASSERT_NE(g_pfnGroupOrganization, nullptr);
    IWorldOrganization* clan = g_pfnGroupOrganization(attacker->m_pMech->m_pGroup);
    ASSERT_NE(clan, nullptr);
    EXPECT_STREQ(clan->GetName(), attacker->m_pMech->m_szOrg);
    // A shot from the other glider, then the hull destroyed.
    Glider().Damage(1.0f, Glider().GetPosition(), 0, attacker, -1, 666);
    Glider().m_pMechanoid->m_GliderData.m_bDestroyed = 1;
    EXPECT_EQ(g_pPlayerCapsule, nullptr);
    Fly(1);
    ASSERT_TRUE(Glider().m_bDestroyed);
    ASSERT_NE(g_pPlayerCapsule, nullptr) << "the blown-up glider's pilot";
    const auto* capsule = dynamic_cast<const CTheThing*>(g_pPlayerCapsule);
    ASSERT_NE(capsule, nullptr);
    ASSERT_EQ(capsule->m_nContents, 1);
    EXPECT_EQ(capsule->m_Contents[0].kind, 2u);
    EXPECT_STREQ(capsule->m_Contents[0].name, Glider().m_pMech->m_szId);
    const CVector thrown = g_pPlayerCapsule->GetPosition();
    for (int i = 0; i < 10; ++i)
    {
        Fly(1);
        ASSERT_NE(g_pPlayerCapsule, nullptr) << "frame " << i;
        SCOPED_TRACE(testing::Message() << "frame " << i);
        // Over the attacker, looking at the capsule.
        const CVector eye = g_ViewCamera.m_vPosition;
        EXPECT_LT((eye - (attacker->GetPosition() + CVector{0.0f, 0.0f, 4.0f})).Length(), 40.0f);
        const CVector to = g_pPlayerCapsule->GetPosition() - eye;
        ASSERT_GT(to.Length(), 0.0f);
        EXPECT_GT(Dot(to * (1.0f / to.Length()), ViewForward()), 0.999f);
    }
    EXPECT_GT((g_pPlayerCapsule->GetPosition() - thrown).Length(), 1.0f) << "the capsule flies";
    app.Done();
    EXPECT_EQ(g_pPlayerCapsule, nullptr) << "forgotten with the location's objects";
}

// The depot's owner (at the start the valley's guards, "ORG_SAMPLE", whose
// "ICO_MODEL" is "MOD_ICO_02_USER") shows its icon over the depot's sign:
// the picture changes there when the owner is taken away.
TEST_F(WreckAndIcon, TheDepotShowsItsOwnersIconOverItsSign)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "icon test"));
    ASSERT_NE(g_pBuildingHost, nullptr);
    ASSERT_NE(g_pWorld, nullptr);
    EXPECT_EQ(g_pBuildingHost->GetOrgIconModel("ORG_SAMPLE"), g_pModelManager->FindName("MOD_ICO_02_USER"));
    EXPECT_EQ(g_pBuildingHost->GetOrgIconModel("ORG_NOBODY"), -1);
    SBuildingRecord* record = g_pWorld->FindBuilding("SAMPLE_DEPOT");
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->owner, "ORG_SAMPLE");
    auto* depot = dynamic_cast<CBuildingObject*>(g_ObjectList.FindByGameId("SAMPLE_DEPOT", OBJ_BUILDING));
    ASSERT_NE(depot, nullptr);
    const SBuildingType* kind = g_BuildingManager.GetKindForEdit(g_BuildingManager.FindName(depot->m_szTypeName));
    ASSERT_NE(kind, nullptr);
    CVector sign;
    VectorTransformCoord(&sign, &depot->m_Frame.m_Matrix, &kind->m_vSign);
    // The free camera 120 units south of the sign and a little above it,
    // looking north at it.
    gametest::g_GameDriver.SetFreeCamera(true);
    // A clear noon: no rain falling between the pictures.
    g_Environment.SetEnvironment(0, true);
    g_Environment.m_fTime = 12.0f;
    gametest::g_GameDriver.m_vPosition = sign + CVector{0.0f, -120.0f, 10.0f};
    gametest::g_GameDriver.m_fHeading = 0.0f;
    gametest::g_GameDriver.m_fPitch = -std::atan2(10.0f, 120.0f);
    HoldStill();
    std::uint32_t width = 0, height = 0;
    // Each picture draws the same random numbers and lights the things on
    // the ground alike.
    const auto still = [&]
    {
        g_Random.SetState(4711);
        SetThingsAge(0.3f);
        return ViewerFrame(width, height);
    };
    still(); // the view's first frame: its shadows and ground laid
    const std::vector<std::uint32_t> owned = still();
    ASSERT_EQ(owned.size(), std::size_t(width) * height);
    const std::filesystem::path picture = gfxtest::PictureDirectory() / "depot_icon.png";
    gfxtest::WritePng(picture.c_str(), owned, width, height);
    char owner[32];
    std::memcpy(owner, record->owner, sizeof owner);
    record->owner[0] = 0;
    const std::vector<std::uint32_t> unowned = still();
    std::memcpy(record->owner, owner, sizeof owner);
    // Only the middle of the picture, where the sign is, changes.
    int middle = 0, elsewhere = 0;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
        {
            const std::size_t i = std::size_t(y) * width + x;
            if ((owned[i] & 0xFFFFFF) == (unowned[i] & 0xFFFFFF)) continue;
            const bool centre = x > width / 4 && x < width * 3 / 4 && y > height / 4 && y < height * 3 / 4;
            (centre ? middle : elsewhere) += 1;
        }
    EXPECT_GT(middle, 100);
    EXPECT_EQ(elsewhere, 0) << middle;
    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}
