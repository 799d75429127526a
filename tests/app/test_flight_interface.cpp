// The cockpit in flight as the game feeds it, read back from the real
// Direct3D 8 layer offscreen ("flight_interface.png" next to the test
// program): the gun column shows the weapon icon of the gun's type, the
// anomaly overlay pulses round the centre while the player takes anomaly
// damage (its picture's four pieces of a ring, no block), the centre-fire
// option adds the heading sight, and none of the cockpit is drawn while the
// play recorder hides the interface. Each vital
// script result in flight opens the message-box screen over the game, in
// turn, which stays until the player's key closes it; then the game flies
// on. The box shows from its first frame, over the game with its cockpit
// as it was, not dimmed ("vital_box.png"). The
// cockpit's warnings and the pause have names in the sample's texts, which
// the cockpit shows (their keys stood there before).
#include "app/MMAppEvent.h"
#include "app/InputConfig.h"
#include "app/VideoStudio.h"
#include "common/GameDriver.h"

#include "foundation/Graphic.h"
#include "graphics/PngWriter.h"
#include "graphics/ResourceEngine.h"
#include "graphics/TextureManager.h"
#include "hud/CockpitMath.h"
#include "hud/messages/Messager.h"
#include "hud/Renderer.h"
#include "hud/radar/Radar.h"
#include "menus/SimpleMessageBox.h"
#include "script/TextDB.h"
#include "script/game/ScriptManager.h"
#include "script/game/TextDatabase.h"
#include "ui/markup/HTMLObject.h"
#include "ui/markup/HTMLWnd.h"
#include "society/EqpTrade.h"
#include "units/GliderObject.h"
#include "units/GunManager.h"
#include "units/Mechanoid.h"
#include "world/World.h"
#include "units/HitIndicators.h"
#include "world/GameWorldState.h"
#include "world/ObjectList.h"

#include "SampleAppTest.h"
#include "graphics/GraphicTestDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int kEnter = 28;
constexpr int kKeyPause = 0xC5;

class FlightInterface : public apptest::CRunningAppTest
{
protected:
    std::vector<std::uint32_t> Picture()
    {
        const std::vector<std::uint32_t> pixels = ViewerFrame(m_nWidth, m_nHeight);
        EXPECT_EQ(pixels.size(), std::size_t(m_nWidth) * m_nHeight);
        return pixels;
    }
    // The mean of channel (0 blue, 8 green, 16 red) over a rectangle.
    double Mean(const std::vector<std::uint32_t>& pixels, const plat::Rect& r, int shift) const
    {
        double sum = 0.0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                sum += double(pixels[std::size_t(y) * m_nWidth + std::size_t(x)] >> shift & 0xFF);
        return sum / double((r.right - r.left) * (r.bottom - r.top));
    }

    std::uint32_t m_nWidth = 0, m_nHeight = 0;
};

TEST_F(FlightInterface, TheCockpitShowsIconsAnomalyAndHeadingSightAndHidesForTheRecorder)
{
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Frame());
    CRenderer* renderer = g_pRenderer;
    ASSERT_NE(renderer, nullptr);
    // The sample's icon sheet and anomaly picture, loaded before they are
    // drawn (the game's loads are asynchronous).
    ASSERT_GE(renderer->m_iTexWeaponIcons, 0);
    ASSERT_GE(renderer->m_iTexAnomaly, 0);
    ASSERT_NE(g_pTextureManager->GetTextureForce(renderer->m_iTexWeaponIcons), nullptr);
    ASSERT_NE(g_pTextureManager->GetTextureForce(renderer->m_iTexAnomaly), nullptr);
    HoldStill();
    // The overlay pulses with the cockpit's clock: both pictures at the
    // pulse's middle (white at 3/4 alpha), wherever the frames before left
    // the clock. Near the pulse's faintest its strokes hardly part from
    // the grey sky.
    g_ResourceEngine.SetEngineTime(std::ceil(g_ResourceEngine.GetEngineTime() * 4.0) / 4.0 + 0.25);

    // The first gun's icon (14, 144)-(78, 176): the sheet's pictogram,
    // against the same frame drawn without the sheet.
    const plat::Rect icon{24, 150, 68, 172};
    const std::int32_t icons = renderer->m_iTexWeaponIcons;
    renderer->m_iTexWeaponIcons = -1;
    std::fill(std::begin(g_PlayerAnomalyLevels), std::end(g_PlayerAnomalyLevels), 0.0f);
    const std::vector<std::uint32_t> plain = Picture();
    renderer->m_iTexWeaponIcons = icons;
    EXPECT_FALSE(renderer->m_bHeadingSight);

    // Anomaly damage and the centre-fire option.
    g_PlayerAnomalyLevels[1] = 50.0f;
    g_InputConfig.m_Options.CenterFire = 1;
    const std::vector<std::uint32_t> shown = Picture();
    const std::filesystem::path picture = gfxtest::PictureDirectory() / "flight_interface.png";
    gfxtest::WritePng(picture.c_str(), shown, m_nWidth, m_nHeight);
    std::printf("flight interface: %s\n", picture.c_str());
    EXPECT_TRUE(renderer->m_bHeadingSight);
    EXPECT_GT(renderer->m_fAnomalyLevel[1], 1.0f);
    // The pictogram's light strokes and dark outline: a good share of the
    // icon's pixels far from the frame without it.
    int drawn = 0;
    for (int y = icon.top; y < icon.bottom; ++y)
        for (int x = icon.left; x < icon.right; ++x)
        {
            const std::size_t i = std::size_t(y) * m_nWidth + std::size_t(x);
            int most = 0;
            for (int c = 0; c < 24; c += 8)
                most = std::max(most, std::abs(int(shown[i] >> c & 0xFF) - int(plain[i] >> c & 0xFF)));
            drawn += most > 40;
        }
    EXPECT_GT(drawn, (icon.right - icon.left) * (icon.bottom - icon.top) / 10) << "the gun's icon is not drawn";
    // The overlay: four pieces of a ring round the centre, each its cell of
    // the picture (the upper and the left one mirrored), strokes over the
    // scene and no block: in each quad some pixels turned yellow and most
    // kept the scene.
    const int w = int(m_nWidth), h = int(m_nHeight);
    const plat::Rect quads[4] = {{w / 2 - 96, 3 * h / 4 - 32, w / 2 + 97, 3 * h / 4 + 34},
                                 {w / 2 - 96, h / 4 - 34, w / 2 + 97, h / 4 + 32},
                                 {3 * w / 4 - 32, h / 2 - 96, 3 * w / 4 + 34, h / 2 + 97},
                                 {w / 4 - 34, h / 2 - 96, w / 4 + 32, h / 2 + 97}};
    const auto changed = [&](const std::vector<std::uint32_t>& p, int x, int y)
    {
        const std::size_t i = std::size_t(y) * m_nWidth + std::size_t(x);
        int most = 0;
        for (int c = 0; c < 24; c += 8)
            most = std::max(most, std::abs(int(p[i] >> c & 0xFF) - int(plain[i] >> c & 0xFF)));
        return most > 40;
    };
    const auto yellowish = [&](const std::vector<std::uint32_t>& p, int x, int y)
    {
        const std::uint32_t c = p[std::size_t(y) * m_nWidth + std::size_t(x)];
        return int(c >> 16 & 0xFF) > int(c & 0xFF) + 60 && int(c >> 8 & 0xFF) > int(c & 0xFF) + 20;
    };
    for (const plat::Rect& q : quads)
    {
        int drawn = 0, yellow = 0;
        for (int y = q.top; y < q.bottom; ++y)
            for (int x = q.left; x < q.right; ++x)
                if (changed(shown, x, y))
                {
                    ++drawn;
                    yellow += yellowish(shown, x, y);
                }
        const int all = (q.right - q.left) * (q.bottom - q.top);
        EXPECT_GT(drawn, all / 10) << "the overlay's piece at " << q.left << "," << q.top << " is missing";
        EXPECT_LT(drawn, all * 6 / 10)
            << "the overlay's piece at " << q.left << "," << q.top << " is a block";
        EXPECT_GT(yellow, drawn / 2) << "the overlay's piece at " << q.left << "," << q.top
                                     << " is not yellow";
    }
    // The upper piece is the lower one mirrored about the centre's row, the
    // left one the right one mirrored about its column.
    const auto mirrored = [&](const plat::Rect& a, bool vertical)
    {
        int same = 0, all = 0;
        for (int y = a.top + 2; y < a.bottom - 2; ++y)
            for (int x = a.left + 2; x < a.right - 2; ++x)
            {
                const int mx = vertical ? x : w - x, my = vertical ? h - y : y;
                same += changed(shown, x, y) == changed(shown, mx, my);
                ++all;
            }
        return double(same) / double(all);
    };
    EXPECT_GT(mirrored(quads[0], true), 0.9);
    EXPECT_GT(mirrored(quads[2], false), 0.9);
    const plat::Rect below = quads[0];
    const auto yellow = [&](const std::vector<std::uint32_t>& p)
    { return (Mean(p, below, 16) + Mean(p, below, 8)) / 2.0 - Mean(p, below, 0); };
    EXPECT_GT(yellow(shown), yellow(plain) + 5.0) << yellow(shown) << " " << yellow(plain);

    // The recorder hides the interface: no icon, no overlay, no bars.
    g_VideoStudio.m_bInterfaceHidden = 1;
    const std::vector<std::uint32_t> hidden = Picture();
    g_VideoStudio.m_bInterfaceHidden = 0;
    EXPECT_LT(yellow(hidden), yellow(plain) + 10.0);
    const plat::Rect energy{40, 32, 160, 42};
    EXPECT_GT(Mean(plain, energy, 8), 200.0) << "the energy bar's green";
    EXPECT_LT(Mean(hidden, energy, 8), Mean(plain, energy, 8) - 40.0);
    const unsigned before = renderer->m_nCockpitFrames;
    Picture();
    EXPECT_EQ(renderer->m_nCockpitFrames, before + 1) << "shown again";

    g_InputConfig.m_Options.CenterFire = 0;
    std::fill(std::begin(g_PlayerAnomalyLevels), std::end(g_PlayerAnomalyLevels), 0.0f);
    Resume();
}

// A target beyond the radar's reach (the sample's tunnel, marked from a new
// game's start) shows as an arrow at the rim of the cockpit's radar, on the
// side where the target lies and pointing out at it, whichever way it lies
// from the glider: ahead, behind, to either side ("radar_arrow.png" next
// to the test program, the last of them). The arrow is told from what
// differs when the target is unset; where it lies the radar's own turn
// with the glider's heading says. Before, the sample's sheet held nothing
// at the arrow's cell, and the radar turned its arrows against the way the
// headings it is given turn.
TEST_F(FlightInterface, ATargetBeyondTheRadarsReachShowsAnArrowAtTheRimPointingAtIt)
{
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Frame());
    ASSERT_NE(g_pRadar, nullptr);
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    ASSERT_NE(glider, nullptr);
    HoldStill();
    CRadar& radar = *g_pRadar;
    radar.m_bFollowGroup = radar.m_bFollowMech = 0;
    radar.m_bTargetSet = 0;
    const std::vector<std::uint32_t> unset = Picture();
    const int cx = int(m_nWidth) - 98, cy = 102;
    glider->m_Frame.UpdateAxes();
    const CVector ahead = Normalize(CVector{glider->ForwardAxis().x, glider->ForwardAxis().y, 0.0f});
    const CVector side{ahead.y, -ahead.x, 0.0f};
    struct SCase
    {
        const char* where;
        CVector offset;
    };
    for (const SCase& c : {SCase{"ahead", ahead * 1500.0f}, SCase{"behind", ahead * -1500.0f},
                           SCase{"to one side", side * 1500.0f}, SCase{"to the other side", side * -1500.0f},
                           SCase{"ahead to one side", (ahead + side) * 1200.0f}})
    {
        radar.m_bTargetSet = 1;
        radar.m_vTarget = glider->GetPosition() + c.offset;
        const std::vector<std::uint32_t> shown = Picture();
        radar.m_bTargetSet = 0;
        if (c.where == std::string("ahead to one side"))
            gfxtest::WritePng((gfxtest::PictureDirectory() / "radar_arrow.png").c_str(), shown, m_nWidth,
                              m_nHeight);
        // Where the radar puts the target: its offset turned with the
        // glider's heading, drawn mirrored about the radar's centre.
        const float a = radar.m_fPlayerHeading;
        const float rx = std::cos(a) * c.offset.x - std::sin(a) * c.offset.y;
        const float ry = std::sin(a) * c.offset.x + std::cos(a) * c.offset.y;
        const float length = std::hypot(rx, ry);
        const float ox = -rx / length, oy = -ry / length;
        // The arrow's pixels round the radar's square (under its bottom
        // left the plate that reads the target's distance changes too).
        double sx = 0.0, sy = 0.0;
        std::vector<float> along;
        for (int y = 0; y < 230; ++y)
            for (int x = int(m_nWidth) - 210; x < int(m_nWidth); ++x)
            {
                if (y > cy + 88 && x < cx - 10) continue;
                const std::uint32_t p = shown[std::size_t(y) * m_nWidth + std::size_t(x)];
                const std::uint32_t q = unset[std::size_t(y) * m_nWidth + std::size_t(x)];
                int most = 0;
                for (int k = 0; k < 24; k += 8)
                    most = std::max(most, std::abs(int(p >> k & 0xFF) - int(q >> k & 0xFF)));
                if (most < 60) continue;
                sx += x;
                sy += y;
                along.push_back(float(x - cx) * ox + float(y - cy) * oy);
            }
        ASSERT_GE(along.size(), 20u) << "no arrow for a target " << c.where;
        const float mx = float(sx / double(along.size())) - float(cx);
        const float my = float(sy / double(along.size())) - float(cy);
        // At the rim on the target's side.
        EXPECT_GT((mx * ox + my * oy) / std::hypot(mx, my), 0.8f)
            << "the arrow for a target " << c.where << " stands off its side: (" << mx << ", " << my << ")";
        EXPECT_GT(std::hypot(mx, my), 70.0f) << "the arrow for a target " << c.where << " is not at the rim";
        // Its tip the far end: a point's mass lies nearer its base.
        const auto [low, high] = std::minmax_element(along.begin(), along.end());
        float mean = 0.0f;
        for (float v : along) mean += v / float(along.size());
        EXPECT_GT(*high - mean, mean - *low) << "the arrow for a target " << c.where << " points away from it";
    }
    Resume();
}

// The heavy gun the sample's garage sells, fitted beside the start's light
// gun, shows its own icon in the gun column: the light gun's, the heavy
// gun's, the bombs' and the rockets' cells differ ("gun_column.png" next
// to the test program).
TEST_F(FlightInterface, EachGunOfTheColumnShowsItsOwnIcon)
{
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Frame());
    CRenderer* renderer = g_pRenderer;
    ASSERT_NE(renderer, nullptr);
    ASSERT_GE(renderer->m_iTexWeaponIcons, 0);
    ASSERT_NE(g_pTextureManager->GetTextureForce(renderer->m_iTexWeaponIcons), nullptr);
    CGliderObject* glider = gametest::g_GameDriver.GetPlayerGlider();
    ASSERT_TRUE(glider && glider->m_pMechanoid);
    auto* stock = dynamic_cast<CEqpTrade*>(g_pWorld ? g_pWorld->m_pEqpTrade : nullptr);
    CEqpTrade::SBuilding* garage = stock ? stock->FindBuilding("SAMPLE_GARAGE") : nullptr;
    ASSERT_NE(garage, nullptr);
    std::string heavy;
    for (const SEqpItem& item : garage->m_Items)
    {
        const std::int32_t gun = g_GunManager.FindName(item.m_szName);
        if (gun >= 0 && g_GunManager.GetGun(gun)->m_nType != 0) heavy = item.m_szName;
    }
    ASSERT_FALSE(heavy.empty()) << "the garage sells no heavy gun";
    char name[32] = {};
    std::snprintf(name, sizeof name, "%s", heavy.c_str());
    ASSERT_GE(glider->m_pMechanoid->AddToConfig(name, "", 1, 0, true), 0.0f);
    glider->UpdateGliderConfig();
    // The light and the heavy gun, the rockets and the bomb launcher that
    // every glider carries.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(glider->m_Guns[i].m_bMounted) << "gun " << i;
    HoldStill();
    const std::vector<std::uint32_t> shown = Picture();
    const std::filesystem::path picture = gfxtest::PictureDirectory() / "gun_column.png";
    gfxtest::WritePng(picture.c_str(), shown, m_nWidth, m_nHeight);
    std::printf("gun column: %s\n", picture.c_str());
    // Entry k's icon (14, 144 + 62 k)-(78, 176 + 62 k).
    auto differ = [&](int a, int b)
    {
        int n = 0;
        for (int y = 144; y < 176; ++y)
            for (int x = 14; x < 78; ++x)
            {
                const std::uint32_t p = shown[std::size_t(y + 62 * a) * m_nWidth + std::size_t(x)];
                const std::uint32_t q = shown[std::size_t(y + 62 * b) * m_nWidth + std::size_t(x)];
                int most = 0;
                for (int c = 0; c < 24; c += 8)
                    most = std::max(most, std::abs(int(p >> c & 0xFF) - int(q >> c & 0xFF)));
                n += most > 40;
            }
        return n;
    };
    const int area = 64 * 32;
    // Entries: the light gun, the heavy gun, the bombs, the rockets.
    EXPECT_GT(differ(0, 1), area / 10) << "the heavy gun shows the light gun's icon";
    EXPECT_GT(differ(1, 3), area / 10) << "the heavy gun " << heavy << " shows the rockets' icon";
    for (const auto& [a, b] : {std::pair{0, 2}, std::pair{0, 3}, std::pair{1, 2}, std::pair{2, 3}})
        EXPECT_GT(differ(a, b), area / 10) << "entries " << a << " and " << b;
    Resume();
}

// A batch of script results with two vital ones, raised in flight, opens
// one box once the frame is drawn, showing the whole batch (both texts), and
// staying until Enter. (The box showed the key alone, the rest of the batch
// lost, and a second box followed for the second vital result.)
TEST_F(FlightInterface, VitalResultsInFlightOpenOneBoxWithTheWholeBatchUntilThePlayersKey)
{
    ASSERT_TRUE(Frame());
    const std::vector<std::uint32_t> flight = Picture();
    auto* sink = dynamic_cast<CMMAppEvent*>(g_pAppEvent);
    ASSERT_NE(sink, nullptr);
    ASSERT_NE(g_pScriptManager, nullptr);
    // Two vital results (type 2) of one batch, whose keys are the sample's
    // autosave and quicksave captions.
    const std::vector<std::string> keys = {"OTH_AUTOSAVE", "OTH_QUICKSAVE"};
    SScriptResults* results = g_pScriptManager->GetResults();
    ASSERT_NE(results, nullptr);
    for (const std::string& key : keys)
    {
        SScriptResult& vital = results->m_Results[results->m_iResultCount++];
        vital = SScriptResult{};
        vital.type = 2;
        std::snprintf(vital.text, sizeof vital.text, "%s", key.c_str());
    }
    sink->UpdateRuntimeScriptMessages(1);
    ASSERT_EQ(m_App.m_VitalBoxes.size(), 1u);
    EXPECT_EQ(m_App.m_VitalBoxes[0].batch.size(), keys.size());

    // The box opens when the frame is drawn and stays until Enter.
    const int menus = m_Menus.m_nMenus;
    bool whole = false;             // the first one showed both texts
    int passes = 0;                 // its passes
    std::vector<std::uint32_t> firstFrame; // the box's first frame
    plat::Rect boxRect{};
    m_Menus.m_Script = [&](IUI& screen, int pass)
    {
        auto* box = dynamic_cast<CBoxUI*>(&screen);
        if (box && box->m_pBox && firstFrame.empty())
        {
            firstFrame = gfxtest::ReadFrontBuffer();
            boxRect = box->m_pBox->m_Rect;
            const CHTMLObject* text = box->m_pBox->m_pText ? box->m_pBox->m_pText->GetDocument() : nullptr;
            whole = text != nullptr;
            for (const std::string& k : keys)
                whole = whole && text->FindBlock(k.c_str()) >= 0;
        }
        passes = pass + 1;
        if (pass == 5) m_Menus.Press(kEnter);
        if (pass == 6) m_Menus.Release(kEnter);
    };
    ASSERT_TRUE(Frame());
    m_Menus.m_Script = nullptr;
    EXPECT_TRUE(whole) << "the box does not show the whole batch";
    EXPECT_GE(passes, 6) << "the box waited for the key";
    EXPECT_LT(passes, 40) << "and ended on it (after its fade), with no second box";
    EXPECT_TRUE(m_App.m_VitalBoxes.empty());

    // The first frame of the box against the flight before it: the box's
    // frame at its rectangle's left and right edges; outside it the game as
    // it was, its cockpit drawn and nothing dimmed (the world stood still
    // one step later).
    ASSERT_EQ(firstFrame.size(), flight.size());
    gfxtest::WritePng((gfxtest::PictureDirectory() / "vital_box.png").c_str(), firstFrame, m_nWidth, m_nHeight);
    ASSERT_TRUE(boxRect.left >= 0 && boxRect.right <= int(m_nWidth) && boxRect.top >= 0 &&
                boxRect.bottom <= int(m_nHeight) && boxRect.top < boxRect.bottom)
        << "the box has no rectangle on the screen";
    int edge = 0;
    for (int y = boxRect.top; y < boxRect.bottom; ++y)
        for (const int x : {boxRect.left, boxRect.right - 1})
        {
            const std::uint32_t p = firstFrame[std::size_t(y) * m_nWidth + std::size_t(x)];
            int most = 0;
            for (int c = 0; c < 24; c += 8)
                most = std::max(most, std::abs(int(p >> c & 0xFF) - int(CSimpleMessageBox::kBorder >> c & 0xFF)));
            edge += most <= 12;
        }
    EXPECT_GT(edge, boxRect.bottom - boxRect.top) << "the box is not drawn in its first frame";
    int outside = 0, outsideKept = 0;
    double flightLight = 0.0, boxLight = 0.0;
    for (std::uint32_t y = 0; y < m_nHeight; ++y)
        for (std::uint32_t x = 0; x < m_nWidth; ++x)
        {
            const std::size_t at = std::size_t(y) * m_nWidth + x;
            int most = 0;
            for (int c = 0; c < 24; c += 8)
            {
                most = std::max(most, std::abs(int(flight[at] >> c & 0xFF) - int(firstFrame[at] >> c & 0xFF)));
                flightLight += double(flight[at] >> c & 0xFF);
                boxLight += double(firstFrame[at] >> c & 0xFF);
            }
            if (int(x) < boxRect.left || int(x) >= boxRect.right || int(y) < boxRect.top || int(y) >= boxRect.bottom)
                ++outside, outsideKept += most <= 24;
        }
    EXPECT_GT(outsideKept, outside * 9 / 10) << "the game around the box is not drawn as it was";
    EXPECT_GT(boxLight, flightLight * 0.8) << "the game behind the box is dimmed";
    const int after = m_Menus.m_nMenus;
    EXPECT_GT(after, menus);

    // The game flies on, with no box again.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Frame());
    EXPECT_EQ(m_Menus.m_nMenus, after);
    EXPECT_FALSE(g_MMEngine.m_bLeaveCycle);
}
// The Pause key freezes the game and opens the message panel over it, 384
// pixels high and framed, with the messages it still holds (with none it is
// empty); its fill, a grid line every 16 pixels, leaves the game to be seen
// between its lines rather than washing the whole panel pale.
TEST_F(FlightInterface, ThePauseKeyShowsTheMessagesOverTheGameAndEveryWarningAndThePauseHaveAName)
{
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Frame());
    HoldStill();
    ASSERT_NE(g_pMessager, nullptr);
    // The grid, loaded before it is drawn (the game's loads are asynchronous).
    ASSERT_NE(g_pTextureManager->GetTextureForce(g_pTextureManager->FindName("TEX_KT_SETKA")), nullptr);
    g_pMessager->AddMessage(CXAnsiString("WWWWWWWWWWWW"), 1, nullptr);
    const std::vector<std::uint32_t> flying = Picture();
    PressInOneInputStep(kKeyPause);
    ASSERT_EQ(m_App.m_bPause, 1);
    const std::vector<std::uint32_t> paused = Picture();
    const std::filesystem::path picture = gfxtest::PictureDirectory() / "pause_panel.png";
    gfxtest::WritePng(picture.c_str(), paused, m_nWidth, m_nHeight);
    std::printf("pause panel: %s\n", picture.c_str());
    const auto at = [&](const std::vector<std::uint32_t>& p, int x, int y, int c)
    { return int(p[std::size_t(y) * m_nWidth + std::size_t(x)] >> c & 0xFF); };
    // The message's green letters on the panel's first line.
    int green = 0;
    for (int y = 12; y < 32; ++y)
        for (int x = 202; x < 400; ++x)
            green += at(paused, x, y, 8) > 180 && at(paused, x, y, 16) < 140;
    EXPECT_GT(green, 40) << "the message is not shown in the paused panel";
    // Below it, the panel's fill over the frozen game: a grid with a line
    // every 16 pixels, plainly seen, and between its lines the game as it
    // was.
    int cells = 0, kept = 0, lines = 0;
    for (int y = 64; y < 380; ++y)
        for (int x = 210; x < int(m_nWidth) - 230; ++x)
        {
            int most = 0;
            for (int c = 0; c < 24; c += 8)
                most = std::max(most, std::abs(at(paused, x, y, c) - at(flying, x, y, c)));
            ++cells;
            kept += most <= 6;
            lines += most > 16;
        }
    EXPECT_GT(kept, cells * 3 / 4) << "the panel's fill hides the game";
    EXPECT_GT(lines, cells / 20) << "the panel's grid is not seen";
    // The paused world does not run: a run would take up again at once the
    // objects' loops that the pause released.
    struct CRunProbe : CMMObject
    {
        CRunProbe() { m_bMoving = m_bAlwaysRun = 1; }
        void Run() override { ++m_nRuns; }
        int m_nRuns = 0;
    };
    auto* probe = new CRunProbe;
    g_ObjectList.AddObject(probe);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(probe->m_nRuns, 0) << "an object ran under the pause";
    PressInOneInputStep(kKeyPause);
    EXPECT_EQ(m_App.m_bPause, 0);
    ASSERT_TRUE(Frame());
    EXPECT_GT(probe->m_nRuns, 0);
    g_ObjectList.DeleteObject(probe);

    ASSERT_NE(g_pTextDB, nullptr);
    for (int w = 0; w <= 8; ++w)
    {
        const char* key = cockpit::WarningKey(w == 8 ? 0 : w, w == 8);
        CXAnsiString name;
        g_pTextDB->GetName(STextKey(key), name);
        const std::string shown = name.GetData() ? name.GetData() : "";
        EXPECT_FALSE(shown.empty() || shown == key) << key;
    }
}

} // namespace
