// The HUD's models in the running sample game, drawn through the menus'
// model painter (the one the program installs) and the real Direct3D 8
// layer: the target panel with a glider of a clan (its organisation's
// emblem, the glider itself, its level and its group's value), a damaged
// reactor in its frame, the big map's clan-owned depot with its owner's
// emblem left of its name and a clan's mechanoid there as its emblem. Each
// picture is drawn twice over a cleared frame, with the painter and without
// it: the pixels that differ are the models'. And the mission scripts'
// MARK: a group is followed, any other name marked on the maps.
#include "common/GameDriver.h"

#include "app/MissionWorld.h"
#include "foundation/Graphic.h"
#include "graphics/Font.h"
#include "graphics/Mesh.h"
#include "graphics/ModelManager.h"
#include "graphics/PngWriter.h"
#include "graphics/TexShaderManager.h"
#include "graphics/TextureManager.h"
#include "hud/CockpitMath.h"
#include "hud/HudModels.h"
#include "hud/Renderer.h"
#include "hud/radar/Radar.h"
#include "hud/radar/RadarDrawing.h"
#include "society/GroupAI.h"
#include "society/MechGroup.h"
#include "units/GliderObject.h"
#include "units/Mechanoid.h"
#include "world/Mech.h"
#include "world/ObjectList.h"
#include "world/WorldTestScene.h"

#include "SampleAppTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{

class HudModels : public apptest::CRunningAppTest
{
protected:
    HudModels() { m_StartSize = apptest::kPlaySize; }

    // One picture over a cleared frame, with the program's model painter or
    // without any; drawn until the models it asks for are loaded.
    std::vector<std::uint32_t> Picture(const std::function<void()>& draw, bool models)
    {
        IHudModelPainter* const painter = g_pHudModelPainter;
        if (!models) g_pHudModelPainter = nullptr;
        for (int pass = 0; pass < 2; ++pass)
        {
            CMesh::ResetCurrent();
            SetDefaultStates();
            graph.Clear(plat::d3d::D3DCLEAR_TARGET | plat::d3d::D3DCLEAR_ZBUFFER, 0xFF000000u);
            graph.m_lpDevice->BeginScene();
            draw();
            graph.m_lpDevice->EndScene();
            g_pModelManager->WaitLoad();
            g_pTextureManager->WaitLoad();
        }
        g_pHudModelPainter = painter;
        return gfxtest::ReadBackBuffer(&m_width, &m_height);
    }
    // The pixels inside rect where two pictures differ.
    int Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                  const plat::Rect& rect) const
    {
        int n = 0;
        for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, int(m_height)); ++y)
            for (int x = std::max(rect.left, 0); x < std::min(rect.right, int(m_width)); ++x)
            {
                const std::size_t i = std::size_t(y) * m_width + std::size_t(x);
                n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
            }
        return n;
    }
    bool Holds(const std::vector<std::uint32_t>& picture, const plat::Rect& rect, std::uint32_t colour) const
    {
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                if ((picture[std::size_t(y) * m_width + std::size_t(x)] & 0xFFFFFF) == (colour & 0xFFFFFF))
                    return true;
        return false;
    }
    void Save(const char* name, const std::vector<std::uint32_t>& picture) const
    {
        gfxtest::WritePng((gfxtest::PictureDirectory() / name).c_str(), picture, m_width, m_height);
    }

    std::uint32_t m_width = 0, m_height = 0;
};

} // namespace

TEST_F(HudModels, TheCockpitAndTheMapShowTheClansModels)
{
    // A glider of the sample's guards, a clan with an emblem.
    CMechGroup2* patrol = g_MechGroupList2.FindGroup("PATROL1");
    ASSERT_NE(patrol, nullptr);
    CGliderObject* clanGlider = nullptr;
    for (int i = 0; i < 400 && !clanGlider; ++i)
    {
        ASSERT_TRUE(Frame());
        clanGlider = GetMemberGlider(patrol->GetMember(0));
    }
    ASSERT_NE(clanGlider, nullptr);
    ASSERT_GE(OrganisationLook(patrol->m_szOrg).emblem, 0) << patrol->m_szOrg;
    CRenderer& renderer = *g_pRenderer;
    ASSERT_NE(renderer.m_pPlayerGlider, nullptr);
    const int w = graph.m_nScreenWidth, h = graph.m_nScreenHeight;
    const plat::Rect emblem{w - 58, h - 187, w - 10, h - 139}, glider{w - 180, h - 123, w - 60, h - 3};

    // The target panel: without a target no model, with the clan's glider
    // both.
    renderer.m_pTargetGlider = nullptr;
    const auto cockpit = [&] { renderer.DrawKokpit(); };
    const auto bare = Picture(cockpit, false);
    EXPECT_EQ(Differing(Picture(cockpit, true), bare, emblem), 0);
    EXPECT_EQ(Differing(Picture(cockpit, true), bare, glider), 0);
    renderer.m_pTargetGlider = clanGlider;
    const auto targeted = Picture(cockpit, true);
    const auto unpainted = Picture(cockpit, false);
    Save("hud_target_panel.png", targeted);
    EXPECT_GT(Differing(targeted, unpainted, emblem), 100) << "the organisation's emblem";
    EXPECT_GT(Differing(targeted, unpainted, glider), 400) << "the target glider";
    // Its level in white and its group's value, red unless it is above 0.
    const CGroupAI* ai = patrol->GetGroupAI();
    ASSERT_TRUE(ai && g_pPlayerGroup);
    const cockpit::SSignedValue value = cockpit::GroupValueText(int(ai->GetRelation(g_pPlayerGroup) * 10.0f));
    const int line = g_pFontSmall->GetHeight(1.0f);
    EXPECT_TRUE(Holds(targeted, plat::Rect{w - 220, h - 167, w - 190, h - 167 + line}, 0xFFFFFFFFu));
    EXPECT_FALSE(Holds(bare, plat::Rect{w - 220, h - 167, w - 190, h - 167 + line}, 0xFFFFFFFFu));
    EXPECT_TRUE(Holds(targeted, plat::Rect{w - 120, h - 167, w - 64, h - 167 + line}, value.colour))
        << value.text;
    renderer.m_pTargetGlider = nullptr;

    // A damaged reactor turns in its frame at the bottom's middle.
    CMechanoid* mech = renderer.CockpitMechanoid();
    ASSERT_TRUE(mech && mech->m_Reactor.HasRecord());
    mech->m_Reactor.m_bDamaged = 1;
    const int x = std::max(300, w / 2 - 195), base = h - 14;
    const auto damaged = Picture(cockpit, true);
    EXPECT_GT(Differing(damaged, Picture(cockpit, false), plat::Rect{x + 18, base - 83, x + 78, base - 23}), 200);
    Save("hud_damaged_reactor.png", damaged);
    mech->m_Reactor.m_bDamaged = 0;

    // The big map: the guards' depot with their emblem left of its name,
    // nothing of it right of the depot's centre.
    CMMObject* hall = g_ObjectList.FindByGameId("SAMPLE_DEPOT", OBJ_BUILDING);
    ASSERT_NE(hall, nullptr);
    CRadar& radar = *g_pRadar;
    radar.InitBigMap(w, h);
    radar.SetBMVector(hall->GetPosition());
    float sx = 0.0f, sy = 0.0f;
    radar.BigMapPixel(hall->GetPosition(), &sx, &sy);
    const auto map = [&] { radar.DrawBigMapBuilding(0, 0, hall, 0, renderer.m_iTexUI1); };
    const auto marked = Picture(map, true);
    const auto plain = Picture(map, false);
    Save("hud_map_emblem.png", marked);
    const int cx = int(sx), cy = int(sy);
    EXPECT_GT(Differing(marked, plain, plat::Rect{cx - 200, cy - 80, cx - 20, cy + 80}), 200);
    EXPECT_EQ(Differing(marked, plain, plat::Rect{cx, 0, w, h}), 0);
    // A clan's mechanoid on the big map shows as its clan's emblem, 24
    // pixels square at scale 0.75; the player's own stays an arrow.
    const CVector centre = hall->GetPosition(), north{0.0f, 1.0f, 0.0f};
    const auto arrow = [&](const CMech* mech)
    { return [&, mech] { radar.DrawBigMapArrow(0, 0, &centre, &north, renderer.m_iTexUI1, 0.75f, 0xFFFFFFFFu, mech); }; };
    const plat::Rect square{cx - 12, cy - 12, cx + 12, cy + 12};
    EXPECT_GT(Differing(Picture(arrow(clanGlider->m_pMech), true), Picture(arrow(clanGlider->m_pMech), false), square),
              20);
    const CMech* own = renderer.m_pPlayerGlider->m_pMech;
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(Differing(Picture(arrow(own), true), Picture(arrow(own), false), square), 0);
    radar.DoneBigMap();
}

// MARK in a mission script: a group's name makes the radar's target follow
// the group and marks nothing; any other name is marked and kept on the
// maps.
TEST(MissionMarks, AGroupIsFollowedAnyOtherNameMarkedOnTheMaps)
{
    worldtest::CScene scene;
    CWorld world;
    g_pWorld = &world;
    CRadar radar;
    radar.Reset();
    radar.InitLocationMap("none.lom", 4, 4);
    g_pRadar = &radar;
    CPlayerMechGroup2 player;
    g_MechGroupList2.AddGroup(&player);
    auto* caravan = new CMechGroup2;
    std::strcpy(caravan->m_szName, "CARAVAN");
    caravan->m_vCentre = CVector{500.0f, 600.0f, 0.0f};
    g_MechGroupList2.AddGroup(caravan);
    struct CDepot : CMMObject
    {
        CDepot()
        {
            m_nType = OBJ_BUILDING;
            std::strcpy(m_szGameId, "DEPOT");
            SetMatrix(CMatrix(1.0f));
            m_Frame.SetPosition(CVector{900.0f, 900.0f, 0.0f});
        }
    };
    g_ObjectList.AddObject(new CDepot);

    CGameMissionWorld missions(nullptr);
    const struct
    {
        const char* name;
        bool followsGroup;
        float targetX;
        bool marked;
    } rows[] = {{"CARAVAN", true, 500.0f, false}, {"DEPOT", false, 900.0f, true}};
    for (const auto& row : rows)
    {
        missions.Mark(row.name);
        EXPECT_EQ(radar.m_bTargetSet, 1) << row.name;
        EXPECT_EQ(radar.m_bFollowGroup != 0, row.followsGroup) << row.name;
        EXPECT_FLOAT_EQ(radar.m_vTarget.x, row.targetX) << row.name;
        EXPECT_EQ(radar.IsMarked(row.name), row.marked) << row.name;
    }
    g_pRadar = nullptr;
    g_pWorld = nullptr;
    g_MechGroupList2.Clear();
}
