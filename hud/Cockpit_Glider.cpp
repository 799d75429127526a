// The cockpit panels of the player's glider itself: the sights and the
// centre reticle, the guns column, the special-equipment column and the
// speed and clock panel.
#include "hud/CockpitMath.h"
#include "hud/Renderer.h"

#include "foundation/ErrorLog.h"
#include "foundation/Graphic.h"
#include "foundation/Texture.h"
#include "graphics/Font.h"
#include "graphics/ResourceEngine.h"
#include "graphics/TextureManager.h"
#include "location/EffectRenderManager.h"
#include "location/Environment.h"
#include "location/Location.h"
#include "world/ObjectList.h"
#include "world/ObjectTypes.h"
#include "location/ViewCamera.h"
#include "units/GliderObject.h"
#include "units/Gun.h"
#include "units/GunManager.h"
#include "units/Mechanoid.h"
#include "world/Camera.h"
#include "world/Mech.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Used only for the sin(4 pi t) pulses in the guns and equipment columns, which complete two
// cycles a second.
constexpr double kPi = 3.14159265358979;

// The view-projection of a world point: x, y, w.
void Project(const CVector& p, float* x, float* y, float* w)
{
    // This is the row-vector convention, with the translation in row 3. The z column is skipped
    // because callers only need the clip x, y and w, and they divide x and y by w themselves.
    const CMatrix& m = g_ViewCamera.m_mViewProjection;
    *x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    *y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    *w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
}

// Rounds halves away from zero: 2.5 gives 3, -2.5 gives -3, and -1.2 gives -1.
int RoundAway(float v)
{
    return int(v > 0.0f ? v + 0.5f : v - 0.5f);
}

// Whether additional item i (0-based) is a device that is switched on.
bool IsItemOn(const CMechanoid& mech, int i)
{
    // Device indices are 1-based, so item i matches m_nIndex i + 1, and the first matching device
    // decides.
    for (const SDeviceState& device : mech.m_Devices)
        if (device.m_nIndex == std::uint32_t(i + 1)) return device.m_bOn != 0;
    // An item with no device entry counts as off.
    return false;
}

// The scanner strip's texture, lent to the drawing operations for a frame.
class CBorrowedTexture : public CTexture
{
public:
    // This body runs before CTexture's destructor, so the base destructor sees a null pointer
    // rather than the lent scanner strip.
    ~CBorrowedTexture() override { m_lpTexture = nullptr; }
};

plat::Rect IconCell(int n)
{
    // The icon sheet is filled column by column, 16 cells of 64 x 32 to a column. For example, n =
    // 17 gives x = 64, y = 32 and the rect {64, 32, 320, 544}.
    const int x = (n / 16) * 64, y = (n % 16) * 32;
    return plat::Rect{x, y, x + 256, y + 512};
}
} // namespace

void CRenderer::DrawCockpitCursor()
{
    XTRACE("CRenderer::DrawCockpitCursor");
    if (!m_pSheet || !m_pPlayerGlider) return;
    const int w = graph.m_nScreenWidth, h = graph.m_nScreenHeight;
    const CVector origin = m_pPlayerGlider->GetPosition();
    // The passes: along the glider's heading when that sight is wanted,
    // then along the guns' sighting direction.
    struct SPass
    {
        CVector direction;
        bool heading;
    };
    // When the heading sight is on it takes pass 0, so the coloured overlay at pass 0 goes on the
    // heading cursor; otherwise it goes on the gun sight.
    SPass passes[2];
    int count = 0;
    if (m_bHeadingSight) passes[count++] = SPass{m_pPlayerGlider->ForwardAxis(), true};
    passes[count++] = SPass{m_pPlayerGlider->m_vSight, false};
    for (int pass = 0; pass < count; ++pass)
    {
        CVector direction = passes[pass].direction;
        const float length = direction.Length();
        // A zero sight vector would divide by zero in the normalisation, so that pass draws
        // nothing.
        if (length <= 0.0f) continue;
        direction = direction * (1.0f / length);
        // The nearer of the ground and the objects within 1000 units.
        float d = 10000.0f;
        bool hostile = false;
        CVector hit;
        // The ground is tested only once the location has cells.
        if (g_Location.m_nCellsX > 0 && g_Location.GetRayIntersection(origin, direction, 1000.0f, &hit))
            d = std::min(d, (hit - origin).Length());
        CMMObject* object = nullptr;
        // The player's own glider is excluded, so the ray cannot stop at its own hull.
        if (g_ObjectList.GetRayIntersection(&origin, &direction, 1000.0f, &hit, m_pPlayerGlider, &object))
        {
            const float distance = (hit - origin).Length();
            if (distance < d)
            {
                d = distance;
                if (object && object->m_nType == OBJ_GLIDER)
                {
                    const CMech* them = static_cast<CGliderObject*>(object)->m_pMech;
                    const CMech* us = m_pPlayerGlider->m_pMech;
                    // Hostile means the two organisation strings differ within 32 characters. A
                    // glider without a mech on either side is never hostile.
                    hostile = them && us && std::strncmp(them->m_szOrg, us->m_szOrg, 32) != 0;
                }
            }
        }
        // The hit distance moves the cursor only on the sight pass in camera mode 1. Hostility is
        // still taken from the ray.
        if (g_CameraMode != 1 || passes[pass].heading) d = 10000.0f;
        float x, y, pw;
        Project(origin + direction * d, &x, &y, &pw);
        // A point at or behind the eye plane has no screen position.
        if (pw <= 0.0f) continue;
        // A point far off the screen (or nearly in the eye's plane) has no
        // cursor, and its screen position would not fit the pixel type.
        if (std::fabs(x / pw) > 2.0f || std::fabs(y / pw) > 2.0f) continue;
        // This maps clip x and y to pixels, with y flipped. With w = 1024 and x / pw = 0.5, sx =
        // RoundAway(0.75 * 1024) = 768.
        const int sx = RoundAway((x / pw + 1.0f) * 0.5f * float(w));
        const int sy = RoundAway((0.5f - 0.5f * y / pw) * float(h));
        // A 33 x 33 sheet part centred on the point.
        DrawSheet(plat::Rect{sx - 17, sy - 17, sx + 16, sy + 16}, 72, 324, 0);
        if (pass == 0)
            DrawSheet(plat::Rect{sx - 17, sy - 18, sx + 18, sy + 16}, 106, 323,
                      hostile ? 0xFFEE6881u : 0xFFABD1DBu);
    }
    // These are reused below for the target glider's projection.
    float x, y, pw;
    // The centre reticle: the inner and outer frames close in on a target
    // near the screen's centre.
    int inner = 0, outer = 0;
    bool insideInner = false, insideOuter = false;
    if (m_pTargetGlider)
    {
        Project(m_pTargetGlider->GetPosition(), &x, &y, &pw);
        float depth = pw;
        // A depth nearer than 50 is pushed out to plus or minus 50, which shrinks the offsets: pw
        // = 20 and x = 5 give ox = 0.1, not 0.25. Any pw with a zero integer part becomes 0 and
        // skips the reticle.
        if (std::fabs(depth) < 50.0f) depth = int(pw) == 0 ? 0.0f : (pw < 0.0f ? -50.0f : 50.0f);
        if (depth > 0.0f)
        {
            const float ox = std::fabs(x / depth), oy = std::fabs(y / depth);
            insideInner = ox < 0.15f && oy < 0.15f;
            insideOuter = ox < 0.3f && oy < 0.3f;
            const CMech* a = m_pTargetGlider->m_pMech;
            const CMech* b = m_pPlayerGlider->m_pMech;
            // r is 2 for the same organisation and 1 otherwise. The inner frame gets sheet row 3 -
            // r and the outer frame gets row r. Row 0 means the target is outside that frame.
            const int r = a && b && std::strncmp(a->m_szOrg, b->m_szOrg, 32) == 0 ? 2 : 1;
            inner = insideInner ? 3 - r : 0;
            outer = insideOuter ? r : 0;
        }
    }
    const plat::Point centre{w / 2, h / 2};
    // Each frame is drawn four times, mirrored into the four quadrants by these sign pairs.
    const int scales[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    // These origins grow with the screen but never drop below 73 and 111. At 1280 x 1024 the inner
    // origin is {128, 136} and the outer is {213, 227}.
    const plat::Point innerOrigin{std::max(73, w / 10), std::max(73, 4 * h / 30)};
    const plat::Point outerOrigin{std::max(111, w / 6), std::max(111, 4 * h / 18)};
    for (const auto& scale : scales)
    {
        // Inside a frame the tint is 0, as in the plain DrawSheet calls; outside it, the frame
        // gets quarter-alpha white.
        DrawSprite(plat::Rect{centre.x, centre.y, centre.x + 73, centre.y + 73}, &innerOrigin,
                   plat::Rect{191, 249 - 73 * inner, 191 + 1024, 249 - 73 * inner + 1024}, m_iTexUI1,
                   scale[0], scale[1], insideInner ? 0 : 0x40FFFFFFu);
        DrawSprite(plat::Rect{centre.x, centre.y, centre.x + 38, centre.y + 38}, &outerOrigin,
                   plat::Rect{273, 38 * outer, 273 + 1024, 38 * outer + 1024}, m_iTexUI1, scale[0], scale[1],
                   insideOuter ? 0 : 0x40FFFFFFu);
    }
}

void CRenderer::DrawCockpitGuns()
{
    XTRACE("CRenderer::DrawCockpitGuns");
    if (!m_pSheet || !m_pPlayerGlider) return;
    // With no texture manager or a negative index, the icons are simply not drawn.
    CTexture* icons = g_pTextureManager && m_iTexWeaponIcons >= 0
                          ? g_pTextureManager->GetTexture(m_iTexWeaponIcons)
                          : nullptr;
    const double t = CockpitClock();
    // Slots are drawn in the order 0, 1, 3, 2. k counts only drawn guns, so an unmounted slot
    // leaves no gap.
    static const int kOrder[4] = {0, 1, 3, 2};
    int k = 0;
    for (int slot : kOrder)
    {
        if (slot >= CGliderObject::kGunCount) continue;
        const CGun& gun = m_pPlayerGlider->m_Guns[slot];
        const SGunParameters* type = gun.GetGunDesc();
        if (!gun.m_bMounted || !type) continue;
        // The gun's roles: ammunition (A), charge (B: a continuous gun's
        // heat up to its firing time), reload counter and rate.
        const bool a = type->m_bTypeArms != 0, b = type->m_bVType != 0;
        // Ammunition is truncated to whole rounds.
        const int n = int(gun.m_fAmmo);
        const bool charged = gun.m_bOverheated != 0;
        // Only ammunition guns of types 0 and 1 warn of low ammunition, below 5 % of m_fSpare. For
        // example, a spare of 200 warns below 10 rounds.
        bool low = a && (type->m_nType == 0 || type->m_nType == 1) && float(n) < 0.05f * type->m_fSpare;
        float f = 1.0f;
        if (b && !a)
        {
            low = charged;
            // f is the charge left. Heat 3 against a firing time of 4 gives f = 0.25. A zero
            // firing time counts as fully charged.
            f = type->m_fFireTime > 0.0f ? 1.0f - gun.m_fHeat / type->m_fFireTime : 1.0f;
        }
        else if (!b && type->m_fRateOfFire < 0.5f)
            f = 1.0f - gun.m_fReload * type->m_fRateOfFire;
        const bool active1 = gun.m_bFiring != 0, active2 = gun.m_fShotFlash > 0.0f;
        const bool cannotFire = (a && n == 0) || (b && !a && charged) || (!b && f != 1.0f);

        // Each gun row is 62 pixels below the previous one.
        const int top = 62 * k;
        DrawSheet(plat::Rect{10, 137 + top, 103, 199 + top}, 70, 239, 0);
        std::uint32_t tint = 0;
        if (cannotFire)
            tint = 0x40FFFFFFu;
        else if (active1 || low || active2)
            tint = std::uint32_t(255.0 * (0.25 * std::sin(4.0 * kPi * t) + 0.75)) << 24 | 0xFFFFFFu;
        if (icons && icons->m_lpTexture)
        {
            const plat::Rect cell = IconCell(type->m_nIcon);
            DrawQuad(plat::Rect{14, 144 + top, 78, 176 + top}, &cell, icons, tint);
        }
        // The blinking backing appears while firing with under 10 rounds or under 10 % charge.
        if (active1 && ((a && n < 10) || (b && !a && f < 0.1f)))
            FillQuad(plat::Rect{42, 181 + top, 100, 197 + top}, cockpit::BlinkColour(t));
        if (!b && f < 1.0f && type->m_fRateOfFire < 120.0f)
        {
            // The bar grows from the left while f runs 0 to 0.5, then shrinks from the left. f =
            // 0.25 gives 43..71, f = 0.5 gives the full 43..99, and f = 0.75 gives 71..99.
            const int offset = int(56.0f * std::max(0.0f, 2.0f * f - 1.0f));
            const int length = int(std::min(float(56 - offset), 112.0f * f));
            DrawBar(plat::Rect{43 + offset, 182 + top, 43 + offset + length, 196 + top},
                    cockpit::kEnergyColour);
        }
        if (b && !a)
            DrawBar(plat::Rect{43, 182 + top, 43 + int(56.0f * std::clamp(f, 0.0f, 1.0f)), 196 + top},
                    charged ? cockpit::kEnergyColour : cockpit::kArmourColour);
        if (a && g_pFontSmall)
        {
            char text[16];
            std::snprintf(text, sizeof(text), "%d", n);
            // The count is centred on x = 71 and turns red at zero.
            g_pFontSmall->RenderText(float(71 - g_pFontSmall->TextWidth(text) / 2), float(180 + top), text,
                                     n == 0 ? 0xFFFF0000u : 0xFFFFFFFFu);
        }
        // At most four gun rows are drawn.
        if (++k == 4) break;
    }
}

void CRenderer::DrawCockpitEquipment()
{
    if (!m_pSheet || !m_pPlayerGlider) return;
    // Without a mechanoid only the jump entry is listed.
    CMechanoid* mech = CockpitMechanoid();
    CTexture* icons = g_pTextureManager && m_iTexWeaponIcons >= 0
                          ? g_pTextureManager->GetTexture(m_iTexWeaponIcons)
                          : nullptr;
    const int w = graph.m_nScreenWidth;
    const double t = CockpitClock();
    struct SEntry
    {
        int icon;
        bool active;
    };
    SEntry entries[4];
    int count = 0;
    // The first entry is always icon 14, lit once the jump charge exceeds 1.1.
    entries[count++] = SEntry{14, m_pPlayerGlider->m_fJumpCharge > 1.1f};
    if (mech)
        for (int i = 0; i < mech->m_nAddCount && count < 4; ++i)
        {
            const CEquipment* item = mech->GetAddEquipment(i);
            const SEquipmentParameters* type = item ? item->GetParams() : nullptr;
            // Hidden items are skipped, but i still counts them, so IsItemOn looks up the right
            // device index.
            if (!type || !type->m_bShowOnCockpit) continue;
            entries[count++] = SEntry{type->m_nIcon, IsItemOn(*mech, i)};
        }
    // Only four entries have timers: the column shows no more than that.
    for (int k = 0; k < count; ++k)
    {
        const SEntry& e = entries[k];
        // Each equipment row is 47 pixels below the previous one.
        const int top = 47 * k;
        DrawSheet(plat::Rect{w - 78, 199 + top, w - 8, 244 + top}, 0, 239, 0);
        float alpha = 0.25f;
        if (e.active)
        {
            // The timer runs while the entry is on and resets when it goes off, so the highlight
            // flickers for the first two seconds after switching on.
            m_fEquipTime[k] += m_fFrameTime;
            alpha = float(0.25 * std::sin(4.0 * kPi * t) + 0.75);
        }
        else
            m_fEquipTime[k] = 0.0f;
        if (icons && icons->m_lpTexture)
        {
            const plat::Rect cell = IconCell(e.icon);
            DrawQuad(plat::Rect{w - 70, 207 + top, w - 6, 239 + top}, &cell, icons,
                     std::uint32_t(255.0f * alpha) << 24 | 0xFFFFFFu);
        }
        if (m_fEquipTime[k] > 0.0f && m_fEquipTime[k] < 2.0f)
            DrawSheet(plat::Rect{w - 75, 202 + top, w - 11, 241 + top}, 196, 983, cockpit::EquipHighlight(t));
    }
    // Only the first unused slot is cleared, so an entry that later appears there starts a fresh
    // timer.
    if (count < 4) m_fEquipTime[count] = 0.0f;
    m_nEquipEntries = count;
}

void CRenderer::DrawCockpitSpeed()
{
    if (!m_pSheet || !m_pPlayerGlider) return;
    const int h = graph.m_nScreenHeight;
    DrawSheet(plat::Rect{0, h - 104, 238, h - 1}, 34, 0, 0);
    if (plat::d3d::Texture* strip = g_EffectRenderManager.GetScannerTexture())
    {
        // This stack object lends the strip for this draw only; its destructor drops the pointer.
        CBorrowedTexture scanner;
        scanner.m_lpTexture = strip;
        scanner.m_nWidth = CEffectRenderManager::kScannerWidth;
        scanner.m_nHeight = CEffectRenderManager::kScannerHeight;
        const plat::Rect cell{0, 0, 256, 64};
        DrawQuadWith(kTechniqueScreenAlphaTested, plat::Rect{10, h - 75, 235, h - 11}, &cell, &scanner);
    }
    if (!g_pFontSmall) return;
    const CVector& v = m_pPlayerGlider->m_vVelocity;
    // The speed shown is either GetMiddleSpeed's value or the plain velocity magnitude.
    const float speed = m_bMiddleSpeedKey ? m_pPlayerGlider->GetMiddleSpeed(1.0f, true)
                                          : std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    char text[16];
    // The speed is multiplied by 1/3.6 and right-aligned in four digits: 36 shows as "  10".
    std::snprintf(text, sizeof(text), "%4d", int(speed * 0.27777779f));
    g_pFontSmall->RenderText(float(108 - g_pFontSmall->TextWidth(text)), float(h - 98), text, 0xFFFFFFFFu);
    // The clock is right-aligned at x = 55, on the speed's line.
    const std::string clock = cockpit::ClockText(g_Environment.m_fTime);
    g_pFontSmall->RenderText(float(55 - g_pFontSmall->TextWidth(clock.c_str())), float(h - 98), clock.c_str(),
                             0xFFFFFFFFu);
}
