// The scanner strip with the units' answers installed (as the game starts
// them, RegisterUnitManagers), through the Direct3D 8 layer offscreen: the
// player's own glider is left out, a strong pilot and a firing glider get
// their own colours, a building of a radiating kind shows and one of a
// quiet kind does not, a mechmind lying about shows and money and a thing
// of another player's does not.
#include "CombatFixture.h"
#include "graphics/GraphicTestDevice.h"

#include "location/EffectRenderManager.h"
#include "location/ScannerSubjects.h"
#include "location/ViewCamera.h"
#include "units/BuildingObject.h"
#include "units/GliderObject.h"
#include "world/GameWorldState.h"
#include "world/KindManagers.h"
#include "world/TheThing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

namespace unittest
{
namespace
{
using namespace plat::d3d;

class ScannerSubjects : public CCombatTest
{
protected:
    void SetUp() override
    {
        CCombatTest::SetUp();
        Write("buildings.ini", "[LOUD]\nTYPE=0\n[QUIET]\nTYPE=0\nNORADIATE=1\n");
        std::ofstream("main.ini", std::ios::app) << "[Buildings]\nfilename=buildings.ini\n";
        g_ResourceDB.Done();
        ASSERT_TRUE(g_ResourceDB.Init("main.ini", ResourceDBManager::kModeIni));
        ASSERT_TRUE(g_BuildingManager.Init("Buildings"));
        m_Scene.m_Cells.ShowAllCells();
        m_pWindow = gfxtest::HiddenWindow(64, 48);
        ASSERT_TRUE(m_pWindow && graph.CreateDirect3D());
        ASSERT_TRUE(graph.CreateDevice(gfxtest::WindowedParameters(), m_pWindow));
        g_EffectRenderManager.Init(1);
        m_savedCamera = g_ViewCamera;
        g_ViewCamera.m_Matrix = CMatrix(1.0f);
        g_ViewCamera.SetForward(CVector{0, 1, 0});
        g_ViewCamera.SetPosition(kEye);
    }
    void TearDown() override
    {
        g_pPlayerGlider = nullptr;
        g_ViewCamera = m_savedCamera;
        g_ObjectList.Clear();
        g_EffectRenderManager.Done();
        graph.Release();
        if (m_pWindow) plat::DestroyWindow(m_pWindow);
        CCombatTest::TearDown();
    }
    // A point d units from the eye, turned a radians right of the view.
    static CVector At(float a, float d) { return kEye + CVector{d * std::sin(a), d * std::cos(a), 0.0f}; }
    static int Column(const CVector& p)
    {
        const float heading = CEffectRenderManager::ScannerHeading(0.0f, 1.0f);
        return CEffectRenderManager::ScannerColumn(heading, p.x - kEye.x, p.y - kEye.y);
    }
    CGliderObject* Glider(const CVector& at, int level)
    {
        m_Mechs.push_back(Fitted());
        auto* g = new CGliderObject;
        g->m_pMechanoid = m_Mechs.back().get();
        g->m_pMechanoid->m_nLevel = level;
        g->m_fRadius = 5.0f;
        g_ObjectList.AddObject(g);
        g->SetPosition(at);
        return g;
    }
    CMMObject* Building(const char* kind, const CVector& at)
    {
        CMatrix m(1.0f);
        m.SetTranslation(at);
        return g_BuildingManager.CreateObject(kind, &m, kind);
    }
    CTheThing* Thing(const CVector& at, std::uint32_t kind)
    {
        CMatrix m(1.0f);
        m.SetTranslation(at);
        auto* t = new CTheThing;
        t->Init(&m, "NO_SUCH_THING", nullptr);
        t->m_nKind = kind;
        g_ObjectList.AddObject(t);
        return t;
    }
    // The colour (its red, green and blue nibbles) of the strip's middle
    // row in every column.
    std::vector<std::uint16_t> MiddleRow()
    {
        std::vector<std::uint16_t> row;
        Texture* t = g_EffectRenderManager.GetScannerSystemTexture();
        SLockedRect locked{};
        if (!t || t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return row;
        const auto* pixels = reinterpret_cast<const std::uint16_t*>(
            static_cast<const std::uint8_t*>(locked.pBits) + CEffectRenderManager::kScannerMiddle * locked.Pitch);
        for (int c = 0; c < CEffectRenderManager::kScannerColumns; ++c)
            row.push_back(pixels[c] & 0x0FFF);
        t->UnlockRect(0);
        return row;
    }

    static inline const CVector kEye{2000.0f, 2000.0f, 50.0f};
    plat::Window* m_pWindow = nullptr;
    CViewCamera m_savedCamera;
    std::vector<std::unique_ptr<CMechanoid>> m_Mechs;
};
} // namespace

TEST_F(ScannerSubjects, ThePlayerIsLeftOutAndEachSubjectShowsInItsColour)
{
    ASSERT_NE(g_pScannerSubjects, nullptr);
    CGliderObject* player = Glider(At(0.0f, 100.0f), 1);
    g_pPlayerGlider = player;
    CGliderObject* firing = Glider(At(1.0f, 300.0f), 1);
    firing->m_Guns[3].m_nBurstFrames = 1;
    ASSERT_TRUE(firing->IsFiring());
    struct SSubject
    {
        const char* what;
        CVector at;
        std::uint16_t colour; // the middle row's red, green and blue
    };
    const SSubject subjects[] = {
        {"the player's own glider (only the any-object bar)", player->GetPosition(), 0xFE0},
        {"a firing glider", firing->GetPosition(), 0xF01},
        {"a pilot of level 8", Glider(At(-1.0f, 300.0f), 8)->GetPosition(), 0x0FE},
        {"a radiating building", Building("LOUD", At(2.2f, 600.0f))->GetPosition(), 0x0D3},
        {"a quiet building", Building("QUIET", At(-2.5f, 600.0f))->GetPosition(), 0xFE0},
        {"a mechmind", Thing(At(0.4f, 200.0f), CTheThing::kKindMechmind)->GetPosition(), 0x85F},
        {"money", Thing(At(-0.4f, 200.0f), CTheThing::kKindMoney)->GetPosition(), 0xFE0},
    };
    CTheThing* copy = Thing(At(-1.8f, 200.0f), CTheThing::kKindMechmind);
    copy->m_bLocal = 1; // another player's, driven here

    g_EffectRenderManager.RenderScanner();
    const std::vector<std::uint16_t> row = MiddleRow();
    ASSERT_EQ(row.size(), 225u);
    for (const SSubject& s : subjects)
        EXPECT_EQ(row[std::size_t(Column(s.at))], s.colour) << s.what << std::hex << ": " << row[Column(s.at)];
    EXPECT_EQ(row[std::size_t(Column(copy->GetPosition()))], 0xFE0) << "another player's thing";
    // Columns by colour: no plain glider anywhere (the player's is left
    // out), the one radiating building in its own column, the strong pilot
    // and the firing glider each spread over a bar about theirs.
    std::map<std::uint16_t, int> columns;
    for (std::uint16_t c : row)
        ++columns[c];
    EXPECT_EQ(columns[0xFFF], 0);
    EXPECT_EQ(columns[0x0D3], 1);
    EXPECT_EQ(columns[0x0FE], 25); // level 8: four times as high, 12 each side
    EXPECT_EQ(columns[0xF01], 7);  // 3 each side
    EXPECT_EQ(columns[0xE0F], 0);  // nobody of level 5
}

} // namespace unittest
