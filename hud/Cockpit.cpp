// The cockpit: the panels CRenderer::DrawKokpit draws in order over the
// scene while the player flies. Each panel reads the live game state and
// keeps nothing but the warning and equipment timers of CRenderer.
// The panels of the glider itself (sights, guns, speed, equipment) are in
// Cockpit_Glider.cpp.
#include "hud/CockpitMath.h"
#include "hud/HudModels.h"
#include "hud/Renderer.h"
#include "hud/messages/Messager.h"
#include "hud/radar/Radar.h"

#include "foundation/ErrorLog.h"
#include "foundation/Graphic.h"
#include "foundation/Texture.h"
#include "foundation/XString.h"
#include "graphics/Font.h"
#include "graphics/Mesh.h"
#include "graphics/ResourceEngine.h"
#include "graphics/Shaders.h"
#include "graphics/TexShaderManager.h"
#include "graphics/TextureManager.h"
#include "location/Environment.h"
#include "location/ViewCamera.h"
#include "script/TextDB.h"
#include "script/game/QuestLog.h"
#include "script/game/ScriptManager.h"
#include "script/game/TextDatabase.h"
#include "society/GroupAI.h"
#include "society/MechGroup.h"
#include "units/EquipmentManager.h"
#include "units/GliderObject.h"
#include "units/HitIndicators.h"
#include "units/Mechanoid.h"
#include "world/Mech.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
using namespace plat::d3d;

// The sheet cell at texel (x, y) of the 1024 x 1024 cockpit sheet.
plat::Rect Cell(int x, int y)
{
    // Every cell spans 1024 texels on each axis from its corner, so panels differ only in the
    // corner they pass; Cell(310, 0), for example, gives {310, 0, 1334, 1024}.
    return plat::Rect{x, y, x + 1024, y + 1024};
}

std::string TextName(const char* key)
{
    // Without a text database, or when the lookup leaves the name with no data, the key itself is
    // shown. A missing entry then appears as its key on screen instead of as nothing.
    if (!g_pTextDB) return key;
    CXAnsiString name;
    g_pTextDB->GetName(STextKey(key), name);
    return name.GetData() ? name.GetData() : key;
}

// Shadowed text: black one pixel right (and down when asked), then colour.
void ShadowText(CFont* font, float x, float y, const char* text, std::uint32_t colour, bool down)
{
    // A null font draws nothing. The black copy is drawn first so that the coloured text lies on
    // top of it.
    if (!font) return;
    font->RenderText(x + 1.0f, y + (down ? 1.0f : 0.0f), text, 0xFF000000u);
    font->RenderText(x, y, text, colour);
}

// The panel's name joins the call-path trace when an exception leaves it.
template <class F> void Guarded(const char* name, F&& draw)
{
    // The trace entry is made before the panel runs, so it is in place for anything thrown while
    // drawing.
    XTRACE(name);
    draw();
}
} // namespace

double CRenderer::CockpitClock()
{
    // The engine's own double: its float copy steps by a whole frame after
    // a day and a half of play, and the blinks and pulses would stutter.
    return g_ResourceEngine.GetEngineTime();
}

CMechanoid* CRenderer::CockpitMechanoid() const
{
    // Null when there is no player glider; every panel that needs the player's mechanoid returns
    // early on null.
    return m_pPlayerGlider ? m_pPlayerGlider->m_pMechanoid : nullptr;
}

void CRenderer::DrawKokpit()
{
    Guarded("CRenderer::DrawKokpit",
            [this]
            {
                // The sheet is looked up again every frame. It stays null when there is no texture
                // manager, the index is negative, or the texture has no device texture, and the
                // panels that need it test m_pSheet before drawing.
                m_pSheet =
                    g_pTextureManager && m_iTexUI1 >= 0 ? g_pTextureManager->GetTexture(m_iTexUI1) : nullptr;
                if (m_pSheet && !m_pSheet->m_lpTexture) m_pSheet = nullptr;
                // The calls run in draw order, so a later panel is drawn over an earlier one; the
                // messages come last, over all of them.
                DrawCockpitCursor();
                DrawCockpitHP();
                DrawCockpitGuns();
                DrawCockpitMap();
                DrawCockpitEquipment();
                DrawCockpitSpeed();
                DrawCockpitTargetInfo();
                DrawCockpiTarget();
                DrawCockpitCommands();
                DrawCockpitDamage();
                DrawCockpitAnomaly();
                DrawCockpitInfo();
                DrawQuest();
                if (g_pMessager) g_pMessager->Draw();
                // Runs once, after every panel and the messages, so that drawing after the cockpit
                // starts from a reset current mesh.
                CMesh::ResetCurrent();
            });
}

void CRenderer::DrawBar(const plat::Rect& rect, std::uint32_t colour)
{
    // A bar of zero or negative width draws nothing. A value clamped to 0 gives right == left, so
    // the bar is skipped rather than drawn inverted.
    if (rect.right <= rect.left) return;
    // Every bar uses the same sheet cell at (1, 1010); only the tint passed as colour tells the
    // bars apart.
    const plat::Rect cell = Cell(1, 1010);
    DrawQuad(rect, &cell, m_pSheet, colour);
}

void CRenderer::DrawSheet(const plat::Rect& screen, int x, int y, std::uint32_t colour)
{
    const plat::Rect cell = Cell(x, y);
    DrawQuad(screen, &cell, m_pSheet, colour);
}

void CRenderer::DrawCockpitHP()
{
    Guarded("CRenderer::DrawCockpitHP",
            [this]
            {
                CMechanoid* mech = CockpitMechanoid();
                if (!m_pSheet || !mech) return;
                // The panel's background, 190 x 136 pixels in the top-left corner, is drawn first
                // so the rows lie over it.
                DrawSheet(plat::Rect{0, 0, 190, 136}, 0, 103, 0);
                const double t = CockpitClock();
                struct SRow
                {
                    int y;
                    float v;
                    std::uint32_t colour;
                };
                // The rows sit at y 30, 72 and 114; each value is read at index 0, and the loop
                // index i picks the special shield case.
                const SRow rows[3] = {{30, mech->GetEnergy(0), cockpit::kEnergyColour},
                                      {72, mech->GetShield(0), cockpit::kShieldColour},
                                      {114, mech->GetArmor(0), cockpit::kArmourColour}};
                for (int i = 0; i < 3; ++i)
                {
                    const SRow& row = rows[i];
                    if (i == 1)
                    {
                        // A mechanoid with no shield record gets no shield row at all. With the
                        // record but its flag off, a fixed strip from the sheet replaces the bar.
                        if (!mech->m_Shield.HasRecord()) continue;
                        if (!mech->m_Shield.m_bFlag)
                        {
                            DrawSheet(plat::Rect{34, 74, 171, 84}, 495, 1013, 0);
                            continue;
                        }
                    }
                    // Under a quarter, a blinking fill is drawn behind the bar, one pixel larger
                    // on each side, so the short bar shows against it.
                    if (row.v < 0.25f)
                        FillQuad(plat::Rect{18, row.y, 187, row.y + 15}, cockpit::BlinkColour(t));
                    // A value of 0 or less draws no bar, only the blink. A positive value draws a
                    // bar from x 19 whose length comes from BarLength.
                    if (row.v > 0.0f)
                        DrawBar(plat::Rect{19, row.y + 1, 19 + cockpit::BarLength(row.v), row.y + 14},
                                row.colour);
                }
            });
}

void CRenderer::DrawCockpitMap()
{
    Guarded("CRenderer::DrawCockpitMap",
            [this]
            {
                if (!m_pSheet) return;
                const int w = graph.m_nScreenWidth;
                if (g_pRadar)
                {
                    // The radar is given the player's position, heading and object before the
                    // minimap is drawn, so the map is centred on this frame's position.
                    if (m_pPlayerGlider)
                    {
                        g_pRadar->m_vPlayer = m_pPlayerGlider->GetPosition();
                        g_pRadar->m_fPlayerHeading = RadarHeadingOf(m_pPlayerGlider->m_Frame.m_vForward);
                        g_pRadar->m_pPlayerObject = m_pPlayerGlider;
                    }
                    g_pRadar->DrawMinimap();
                }
                // The frame goes over the minimap and under the radar's objects; its right edge at
                // w + 2 runs past the screen edge.
                DrawSheet(plat::Rect{w - 192, 0, w + 2, 198}, 1, 812, 0);
                if (g_pRadar) g_pRadar->RenderObjects();
                for (int i = 0; i < cockpit::kRingCells; ++i)
                {
                    const std::uint32_t colour = cockpit::RingColour(g_PlayerHitRing[i]);
                    // A ring cell whose colour comes out as 0 is skipped, so only the struck
                    // sectors are filled.
                    if (colour) FillQuad(cockpit::RingCell(i, w), colour);
                }
                if (g_pRadar && g_pRadar->m_bTargetSet && m_pPlayerGlider)
                {
                    DrawSheet(plat::Rect{w - 180, 195, w - 117, 215}, 3, 285, 0);
                    const CVector d = g_pRadar->m_vTarget - m_pPlayerGlider->GetPosition();
                    char text[32];
                    // Straight-line distance to the radar target, truncated and padded to four
                    // characters. An offset of (3, 4, 0) gives "   5", right-aligned so that it
                    // ends at w - 120.
                    std::snprintf(text, sizeof(text), "%4d",
                                  int(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)));
                    if (g_pFontSmall)
                        g_pFontSmall->RenderText(float(w - 120 - g_pFontSmall->TextWidth(text)), 198.0f, text,
                                                 0xFFFFFFFFu);
                }
            });
}

void CRenderer::DrawCockpitTargetInfo()
{
    Guarded("CRenderer::DrawCockpitTargetInfo",
            [this]
            {
                if (!m_pSheet) return;
                const int w = graph.m_nScreenWidth, h = graph.m_nScreenHeight;
                // The background is drawn even when there is no target, so the panel's frame is
                // always on screen.
                DrawSheet(plat::Rect{w - 228, h - 195, w - 1, h - 1}, 264, 158, 0);
                CMechanoid* target = m_pTargetGlider ? m_pTargetGlider->m_pMechanoid : nullptr;
                CMechanoid* player = CockpitMechanoid();
                if (!target || !player) return;
                // A target without a mech record, or whose record has no group, leaves group null.
                // It then gets no emblem and no turning model, but still gets its bars and name.
                const CMech* record = m_pTargetGlider->m_pMech;
                const CMechGroup2* group =
                    record && record->m_pGroup ? g_MechGroupList2.FindByPointer(record->m_pGroup) : nullptr;
                const float clock = float(CockpitClock());
                if (group)
                {
                    // The organisation's emblem in its colour, and the target
                    // glider itself, both turning.
                    const SOrgLook look = OrganisationLook(group->m_szOrg);
                    // A negative emblem index means the organisation has none, and only the glider
                    // model is drawn.
                    if (look.emblem >= 0)
                        DrawHudModel(SHudModel::FromIndex(look.emblem), clock,
                                     plat::Rect{w - 58, h - 187, w - 10, h - 139}, look.colour);
                    DrawHudModel(SHudModel::FromIndex(m_pTargetGlider->GetModelId()), clock,
                                 plat::Rect{w - 180, h - 123, w - 60, h - 3});
                }
                // Shield and armour of the target, 80 pixels at full.
                const float shield = target->GetShield(0), armour = target->GetArmor(0);
                const int x = w - 157;
                DrawBar(plat::Rect{x, h - 60, x + 80, h - 54}, 0xFF394854u);
                DrawBar(plat::Rect{x, h - 52, x + 80, h - 46}, 0xFF394854u);
                // Values are clamped to 0..1 before scaling, so a shield of 0.5 fills 40 of the 80
                // pixels. A value at or below 0 leaves only the grey background bar.
                DrawBar(plat::Rect{x, h - 60, x + int(80.0f * std::clamp(shield, 0.0f, 1.0f)), h - 54},
                        0xFF58F6FFu);
                DrawBar(plat::Rect{x, h - 52, x + int(80.0f * std::clamp(armour, 0.0f, 1.0f)), h - 46},
                        armour < 0.25f ? 0xFFEE6881u : 0xFF40FFCCu);
                // The name centred over the panel; the mech's level and its
                // group's feeling for the player's group (times 10, red
                // when it is not friendly) below it.
                if (g_pFontSmall)
                {
                    // A world mechanoid's own name field is empty: its
                    // record's name, through the text database when it is
                    // one of its keys (a generated pilot's name is not).
                    const std::string name = target->m_szName[0] || !record ? std::string(target->m_szName)
                                             : g_pTextDB && g_pTextDB->HasKey(STextKey(record->m_szName))
                                                 ? TextName(record->m_szName)
                                                 : std::string(record->m_szName);
                    // Centred on x = w - 144: half the text width is taken with integer division,
                    // so a 51-pixel name starts at w - 169.
                    ShadowText(g_pFontSmall, float(w - 144 - g_pFontSmall->TextWidth(name.c_str()) / 2),
                               float(h - 187), name.c_str(), 0xFFFFFFFFu, false);
                    if (record)
                    {
                        char text[32];
                        std::snprintf(text, sizeof(text), "%d", int(record->m_nLevel));
                        ShadowText(g_pFontSmall, float(w - 220), float(h - 167), text, 0xFFFFFFFFu, false);
                    }
                    const CGroupAI* ai = group ? group->GetGroupAI() : nullptr;
                    if (ai && g_pPlayerGroup)
                    {
                        // The relation times 10 is truncated toward zero, so 0.57 shows as 5 and
                        // -0.57 as -5; GroupValueText picks the text and the colour.
                        const int value = int(ai->GetRelation(g_pPlayerGroup) * 10.0f);
                        const cockpit::SSignedValue shown = cockpit::GroupValueText(value);
                        ShadowText(g_pFontSmall, float(w - 68 - g_pFontSmall->TextWidth(shown.text)),
                                   float(h - 167), shown.text, shown.colour, false);
                    }
                }
                // The war-power gauge: segments 11 pixels wide from the centre.
                const float g = cockpit::WarPowerGauge(player->GetWarPower(), target->GetWarPower());
                static const std::uint32_t kStronger[3] = {0xFF99FF00u, 0xFF00FFCCu, 0xFF0099FFu};
                static const std::uint32_t kWeaker[3] = {0xFFFFFF00u, 0xFFFF9900u, 0xFFF00101u};
                // A gauge at or above 0 uses the stronger colours and grows downward; below 0 it
                // uses the weaker colours and grows upward.
                for (int s = 0; s < cockpit::GaugeSegments(g); ++s)
                {
                    // Segments step 15 pixels apart: segment 1 sits at h - 46 when the gauge is
                    // positive and at h - 91 when it is negative. The sheet cell moves down by the
                    // same 15 per segment.
                    const int top = g >= 0.0f ? h - 61 + 15 * s : h - 76 - 15 * s;
                    DrawSheet(plat::Rect{w - 29, top, w - 18, top + 14}, 179, 300 + 15 * s,
                              g >= 0.0f ? kStronger[s] : kWeaker[s]);
                }
            });
}

void CRenderer::DrawCockpiTarget()
{
    Guarded("CRenderer::DrawCockpiTarget",
            [this]
            {
                if (!m_pSheet || !m_pTargetGlider) return;
                const int w = graph.m_nScreenWidth, h = graph.m_nScreenHeight;
                const CMatrix& m = g_ViewCamera.m_mViewProjection;
                // The group AI's colour: the target in it, the rest of its
                // group at half its alpha.
                const std::uint32_t colour =
                    m_pfnTargetColour ? m_pfnTargetColour(m_pTargetGlider) : 0xFFFFFFFFu;
                // The alpha is halved by shifting it down one bit while the colour bits are kept,
                // so 0xFF20C040 becomes 0x7F20C040 for the rest of the group.
                const std::uint32_t memberColour = ((colour >> 25) << 24) | (colour & 0x00FFFFFFu);
                const auto mark = [&](const CGliderObject* glider, std::uint32_t tint)
                {
                    const CVector p = glider->GetPosition();
                    const float radius = glider->m_fRadius;
                    // A glider outside the view gets no marker and makes mark return false, which
                    // the target's call uses to switch to the arrow.
                    if (!g_ViewCamera.IsSphereVisible(p, radius)) return false;
                    // The position is run through the view-projection matrix as a row vector,
                    // keeping only clip x, y and w.
                    const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
                    const float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
                    float pw = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
                    // A w near zero, of either sign, becomes +0.001 so that the divisions below
                    // stay finite.
                    if (std::fabs(pw) < 0.001f) pw = 0.001f;
                    // Clip x of -1..1 maps to 0..w; y is flipped so that clip y of +1 is the top
                    // row of the screen.
                    const int sx = int((x / pw + 1.0f) * float(w) / 2.0f);
                    const int sy = int(float(h) / 2.0f - float(h) / 2.0f * y / pw);
                    // The bracket half-size grows with the projected radius plus 16 pixels, kept
                    // within 16..152, so distant gliders still get a visible bracket.
                    const int s = std::clamp(int(float(w) * radius / pw * 0.5f + 16.0f), 16, 152);
                    const plat::Point origin{s, s};
                    // The same corner sprite is drawn four times, once for each pair of scale
                    // signs, so it appears mirrored into the bracket's four corners around the
                    // glider.
                    const int scales[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
                    for (const auto& scale : scales)
                        DrawSprite(plat::Rect{sx, sy, sx + 8, sy + 8}, &origin, Cell(310, 0), m_iTexUI1, scale[0],
                                   scale[1], tint);
                    if (CMechanoid* mechanoid = glider->m_pMechanoid)
                    {
                        const float shield = mechanoid->GetShield(0), armour = mechanoid->GetArmor(0);
                        // Two 80-pixel bars centred on the glider sit just above its bracket:
                        // shield on top, armour below, each over a grey background of full length.
                        DrawBar(plat::Rect{sx - 40, sy - s - 12, sx + 40, sy - s - 7}, 0xFF394854u);
                        DrawBar(plat::Rect{sx - 40, sy - s - 12,
                                           sx - 40 + int(80.0f * std::clamp(shield, 0.0f, 1.0f)), sy - s - 7},
                                0xFF58F6FFu);
                        DrawBar(plat::Rect{sx - 40, sy - s - 6, sx + 40, sy - s - 1}, 0xFF394854u);
                        DrawBar(plat::Rect{sx - 40, sy - s - 6,
                                           sx - 40 + int(80.0f * std::clamp(armour, 0.0f, 1.0f)), sy - s - 1},
                                armour < 0.25f ? 0xFFEE6881u : 0xFF40FFCCu);
                    }
                    // True tells the caller the glider was on screen and marked.
                    return true;
                };
                // The markers are those of the target's group: a glider in
                // none (no mech record, or a record left without its group)
                // gets no marker and no arrow.
                const CMech* record = m_pTargetGlider->m_pMech;
                const CMechGroup2* group =
                    record && record->m_pGroup ? g_MechGroupList2.FindByPointer(record->m_pGroup) : nullptr;
                // Without a group the function returns before even the target is marked.
                if (!group) return;
                for (int i = 0; i < group->GetMemberCount(); ++i)
                {
                    const CMech* member = group->GetMember(i);
                    const auto* glider = member ? dynamic_cast<const CGliderObject*>(member->m_pObject) : nullptr;
                    // The target itself is skipped here and marked last in its full colour.
                    // Members that are dead, inside a building, not alive or not shown get no
                    // marker.
                    if (!glider || glider == m_pTargetGlider || member->m_bDead || member->m_bInBuilding ||
                        !glider->m_bAlive || !glider->m_bShown)
                        continue;
                    mark(glider, memberColour);
                }
                // Marking the target after its group puts its bracket over any member's that
                // overlaps it.
                if (mark(m_pTargetGlider, colour)) return;
                // The target is off the screen: an arrow to the side where
                // it lies.
                const CVector p = m_pTargetGlider->GetPosition();
                const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
                const float pw = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
                // Depth is pushed out to at least 50 in size with its sign kept, and a depth of
                // exactly 0 becomes +50. Only the sign of x / depth is used, so a target behind
                // the camera (negative w) flips sides: x = -10 with w = -3 gives 0.2 and the arrow
                // goes right.
                const float depth = std::fabs(pw) < 50.0f ? (pw < 0.0f ? -50.0f : 50.0f) : pw;
                const bool left = x / depth < 0.0f;
                // The arrow is 16 x 48 pixels, 84 pixels in from the chosen edge, centred
                // vertically.
                const plat::Rect arrow = left ? plat::Rect{84, h / 2 - 24, 100, h / 2 + 24}
                                              : plat::Rect{w - 100, h / 2 - 24, w - 84, h / 2 + 24};
                DrawSheet(arrow, left ? 310 : 326, 8, 0xFFFFFFFFu);
            });
}

void CRenderer::DrawCockpitCommands()
{
    // Text only, and shown without the cockpit sheet: the menu's digit
    // keys give orders whether or not it is drawn, and hidden with a
    // missing sheet they would order the escort about unseen.
    if (m_nCommandLevel < 0 || m_nCommandLevel > 3 || !g_pFontSmall) return;
    static const char* const kLevel0[] = {"MSG_PLAYER_COMMAND_1", "MSG_PLAYER_COMMAND_2",
                                          "MSG_PLAYER_COMMAND_3"};
    static const char* const kLevel1[] = {"MSG_PLAYER_COMMAND_11", "MSG_PLAYER_COMMAND_12",
                                          "MSG_PLAYER_COMMAND_13", "MSG_PLAYER_COMMAND_14",
                                          "MSG_PLAYER_COMMAND_15", "MSG_PLAYER_COMMAND_16"};
    static const char* const kLevel2[] = {"MSG_PLAYER_COMMAND_21", "MSG_PLAYER_COMMAND_22",
                                          "MSG_PLAYER_COMMAND_23"};
    static const char* const kLevel3[] = {"MSG_PLAYER_COMMAND_31", "MSG_PLAYER_COMMAND_32",
                                          "MSG_PLAYER_COMMAND_33", "MSG_PLAYER_COMMAND_34",
                                          "MSG_PLAYER_COMMAND_35"};
    struct SList
    {
        const char* const* keys;
        int count;
    };
    // The counts must match the lengths of the key arrays above: 3, 6, 3 and 5.
    const SList lists[4] = {{kLevel0, 3}, {kLevel1, 6}, {kLevel2, 3}, {kLevel3, 5}};
    // Safe to index, since the level was checked to lie in 0..3 on entry.
    const SList& list = lists[m_nCommandLevel];
    const CMech* targetMech = m_pTargetGlider ? m_pTargetGlider->m_pMech : nullptr;
    const int line = g_pFontSmall->GetHeight(1.0f);
    for (int i = 0; i < list.count; ++i)
    {
        // Lit are the items whose key acts now, as the player input
        // decides it.
        const bool enabled = m_bCommandLit[i];
        std::string text = TextName(list.keys[i]);
        // Only the second item of level 3 gets a price, and only when the target has a mech
        // record.
        if (m_nCommandLevel == 3 && i == 1 && targetMech)
        {
            // The buy-out's price.
            char suffix[32];
            std::snprintf(suffix, sizeof(suffix), ": (%d)",
                          int(const_cast<CMech*>(targetMech)->GetConvictPrice(0, true)));
            text += suffix;
        }
        // Items stack one font height apart from y 156 at x 120: green when lit, grey otherwise.
        ShadowText(g_pFontSmall, 120.0f, float(156 + i * line), text.c_str(),
                   enabled ? 0xFF00FF00u : 0xFF808080u, false);
    }
}

void CRenderer::DrawCockpitDamage()
{
    CMechanoid* mech = CockpitMechanoid();
    if (!m_pSheet || !mech) return;
    const int w = graph.m_nScreenWidth, h = graph.m_nScreenHeight;
    // Frames start at x 300 or 195 left of the centre, whichever is further right.
    const int x0 = std::max(300, w / 2 - 195);
    int x = x0, base = h - 14;
    // The four items are checked in a fixed order: reactor, second reactor, engine, second engine.
    const CEquipment* items[4] = {&mech->m_Reactor, &mech->m_Reactor2, &mech->m_Engine, &mech->m_Engine2};
    const double t = CockpitClock();
    for (const CEquipment* item : items)
    {
        // An item without a record, or one not damaged, takes no frame and does not advance x.
        if (!item->HasRecord() || !item->m_bDamaged) continue;
        DrawSheet(plat::Rect{x, base - 86, x + 87, base + 3}, 772, 434, 0);
        // The damaged item itself, turning in its frame.
        if (const SEquipmentParameters* params = item->GetParams())
            DrawHudModel(SHudModel::FromField(params->m_Model), float(t),
                         plat::Rect{x + 18, base - 83, x + 78, base - 23});
        // A blinking fill lies under the damage bar, so the part the bar does not reach blinks.
        FillQuad(plat::Rect{x + 4, base - 14, x + 84, base - 1}, cockpit::BlinkColour(t));
        const float durability = item->GetDurability();
        // A durability of 0 or less counts as fully damaged. Otherwise the share is clamped, so
        // damage 30 of durability 120 fills 20 of the 80 pixels.
        const float share = durability > 0.0f ? std::clamp(item->m_fDamage / durability, 0.0f, 1.0f) : 1.0f;
        DrawBar(plat::Rect{x + 4, base - 14, x + 4 + int(80.0f * share), base - 1}, cockpit::kEnergyColour);
        // Frames step 100 pixels and wrap to a new row 100 pixels higher once x passes w - 350. At
        // w = 1024 all four fit in one row; at w = 800 (x0 = 300) two fit per row.
        x += 100;
        if (x > w - 350)
        {
            x = x0;
            base -= 100;
        }
    }
}

void CRenderer::DrawCockpitAnomaly()
{
    // The strongest of the three levels, capped at 1. The negated test also turns away a NaN
    // level.
    const float m = std::min(1.0f, std::max({m_fAnomalyLevel[0], m_fAnomalyLevel[1], m_fAnomalyLevel[2]}));
    if (!(m > 0.0f) || !g_pTextureManager || m_iTexAnomaly < 0) return;
    CTexture* texture = g_pTextureManager->GetTexture(m_iTexAnomaly);
    if (!texture || !texture->m_lpTexture) return;
    const std::uint32_t colour = cockpit::AnomalyColour(cockpit::AnomalyAlpha(m, CockpitClock()));
    const int w = graph.m_nScreenWidth, h = graph.m_nScreenHeight;
    // The cell at texel (u, v) of the 512 x 512 picture, a texel to a
    // pixel. A quad given from its far corner (its top below its bottom,
    // or its left right of its right) shows the same cell mirrored: the
    // cell's origin and the picture's size are negated on that axis, so
    // that its first texels stay at the quad's first corner, the one
    // towards the screen's centre.
    const auto quad = [&](const plat::Rect& screen, int u, int v)
    {
        const int su = screen.right < screen.left ? -1 : 1, sv = screen.bottom < screen.top ? -1 : 1;
        const plat::Rect cell{su * u, sv * v, su * (u + 512), sv * (v + 512)};
        DrawQuad(screen, &cell, texture, colour);
    };
    // The four quads sit below, above, right of and left of the centre; the upper and left ones
    // are given from their far corner, so they mirror the lower and right ones.
    quad(plat::Rect{w / 2 - 96, 3 * h / 4 - 32, w / 2 + 97, 3 * h / 4 + 34}, 319, 367);
    quad(plat::Rect{w / 2 - 96, h / 4 + 32, w / 2 + 97, h / 4 - 34}, 319, 367);
    quad(plat::Rect{3 * w / 4 - 32, h / 2 - 96, 3 * w / 4 + 34, h / 2 + 97}, 448, 174);
    quad(plat::Rect{w / 4 + 32, h / 2 - 96, w / 4 - 34, h / 2 + 97}, 448, 174);
}

void CRenderer::DrawCockpitInfo()
{
    Guarded("CRenderer::DrawCockpitInfo",
            [this]
            {
                const int w = graph.m_nScreenWidth, h = graph.m_nScreenHeight;
                const double t = CockpitClock();
                const float p = cockpit::Pulse(t);
                // A warning is cleared once its own timer has passed 5 seconds. That timer is
                // updated further down, so the test here sees the time reached at the end of the
                // previous frame.
                if (m_iWarning >= 0 && m_iWarning <= 3 && m_fWarningTime[m_iWarning] > 5.0f) m_iWarning = -1;
                // Height is capped at 768 for scaling, so k is 0.75 at 768 and above and 0.5859 at
                // 600.
                const int screen = std::min(h, 768);
                const float k = float(screen) / 1024.0f;
                // The warning text needs no sheet and is shown without it:
                // hidden with a missing sheet, a zone that eats the hull
                // (radiation, heat) or a critical hull would go unannounced
                // until the glider is lost, and the pause would say nothing.
                if (m_iWarning != -1 && g_pFontBig)
                {
                    const std::uint32_t colour = cockpit::WarningColour(m_iWarning, p, m_bPaused);
                    // The texture factor is set to the warning colour before the text is drawn.
                    SetTextureFactor(colour, kFactorRenderState | kFactorPixelShader);
                    const std::string text = TextName(cockpit::WarningKey(m_iWarning, m_bPaused));
                    // The text is centred in a band 512 * k wide around the screen's centre, at y
                    // 220 * k: 165 at k = 0.75.
                    const int left = int(float(w) / 2.0f - 256.0f * k),
                              right = int(float(w) / 2.0f + 256.0f * k);
                    const int width = g_pFontBig->TextWidth(text.c_str());
                    const float x = float(left + (right - left - width) / 2);
                    ShadowText(g_pFontBig, x, float(int(220.0f * k)), text.c_str(), colour, true);
                }
                // The warning icons: the set flags in a row, each timed.
                static const int kColumn[4] = {0, 3, 1, 2};
                const float frame = m_fFrameTime;
                int count = 0;
                // The timers run before the sheet is tested, so a warning still times out and
                // clears even when its icons cannot be drawn.
                for (int i = 0; i < 4; ++i)
                {
                    if (m_bWarningFlags[i])
                    {
                        m_fWarningTime[i] += frame;
                        ++count;
                    }
                    else
                        m_fWarningTime[i] = 0.0f;
                }
                if (!m_pSheet || count == 0) return;
                // The row of icons is centred, 32 pixels each: three icons at w = 1024 start at
                // 464.
                int x = (w - 32 * count) / 2;
                // The row sits at 0.16796875 of the capped height, which is row 129 at 768.
                const int y = int(0.16796875f * float(screen));
                const std::uint32_t tint = cockpit::WarningIconTint(p);
                for (int i = 0; i < 4; ++i)
                {
                    if (!m_bWarningFlags[i]) continue;
                    // kColumn maps each flag to its icon on the sheet; icons sit 33 texels apart,
                    // starting at x 236.
                    DrawSheet(plat::Rect{x, y, x + 32, y + 32}, 236 + 33 * kColumn[i], 816, tint);
                    x += 32;
                }
            });
}

void CRenderer::DrawQuest()
{
    Guarded("CRenderer::DrawQuest",
            [this]
            {
                if (!g_pQuestLog || !g_pScriptManager || !g_pFontSmall) return;
                // The concrete manager is needed for FindTimer; any other implementation draws no
                // quest lines.
                auto* scripts = dynamic_cast<CScriptManager*>(g_pScriptManager);
                if (!scripts) return;
                CTexture* icon =
                    g_pTextureManager && m_iTexUII >= 0 ? g_pTextureManager->GetTexture(m_iTexUII) : nullptr;
                const int line = g_pFontSmall->GetHeight(1.0f);
                const int x = 30;
                // Lines stack upward from line + 140 pixels above the bottom of the screen, one
                // line height each.
                int y = graph.m_nScreenHeight - line - 140;
                const float p = cockpit::Pulse(CockpitClock());
                const auto& quests = g_pQuestLog->GetQuests();
                for (std::uint32_t i = 0; i < quests.count; ++i)
                {
                    const SQuestRecord& quest = quests[i];
                    // Only open quests with a named timer are listed, and only when that timer is
                    // found.
                    if (!quest.IsOpen() || !quest.timer[0]) continue;
                    const SScriptTimer* timer = scripts->FindTimer(quest.timer);
                    if (!timer) continue;
                    float hours = 0.0f;
                    const std::string text =
                        TextName(quest.titleKey) +
                        cockpit::QuestTimeText(timer->fireDay, g_Environment.m_fDays, &hours);
                    const std::uint32_t colour =
                        hours >= 1.0f ? 0xFFFFFFFFu : cockpit::WarningColour(6, p, false);
                    ShadowText(g_pFontSmall, float(x), float(y), text.c_str(), colour, false);
                    // Without its icon a timer line is still drawn: hidden,
                    // a quest's time would run out, and the quest fail,
                    // with nothing on the screen.
                    if (icon && icon->m_lpTexture)
                    {
                        SetTextureFactorAlpha(1.0f, kFactorRenderState | kFactorPixelShader);
                        // The 21-pixel icon is centred on a 25-pixel band around the line: with a
                        // line height of 15, its top is 5 above y.
                        const int top = y - (25 - line) / 2;
                        DrawQuad(plat::Rect{x - 24, top, x - 3, top + 21}, nullptr, icon, 0xFFFFFFFFu);
                    }
                    y -= line;
                }
            });
}
