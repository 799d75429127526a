// The player's glider's shadow in the sample application, read back from
// the real Direct3D 8 layer and seen from above: the picture rendered into
// the shadow atlas and the same tile kept in the next frame give the same
// pixels (once the glider turns about the vertical, the tile kept and read
// turned gives those of a picture drawn turned but where the shadow's edge
// falls between texels otherwise; once it pitches, the tile drawn again
// gives exactly those of the new picture), the patch cut to the part of
// the picture the hull can cover gives those of the whole square (a level apart on a few edge
// pixels), and the picture rendered and laid at once without the atlases,
// in the middle of the scene right after the hull set its own texture
// factor, gives the very same pixels (the picture's alpha is the hull
// texture's, whatever factor was set before it); and the shadow darkens
// the ground only inside the square its picture covers (read clamped: the
// picture no longer repeats around the glider). Seen from its own cockpit,
// nose down, the glider's shadow lies on the ground though its hull is
// not drawn ("shadow_pass_cockpit.png"). From the same point and
// from above it, the glowing spot beside the lamp lights only the disc of
// its picture, not the rest of the ground patch it is laid on.
// "shadow_pass.png" is the frame with the shadow, "shadow_pass_turned.png"
// the turned glider's, read from its kept tile, "ground_cover.png" the spot
// seen from above.
#include "common/GameDriver.h"
#include "foundation/Random.h"

#include "graphics/PngWriter.h"
#include "location/EffectRenderManager.h"
#include "location/Environment.h"
#include "location/Location.h"
#include "location/ShadowPass.h"
#include "location/ViewCamera.h"
#include "units/GliderObject.h"
#include "world/ModelDraw.h"
#include "world/ObjectList.h"

#include "SampleAppTest.h"
#include "tools/mksample/SampleLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace
{

class ShadowPass : public apptest::CKeyFlightAppTest
{
protected:
    // Screen point of a world point (row-vector convention of the camera's
    // view-projection).
    static bool ToScreen(const CVector& p, std::uint32_t w, std::uint32_t h, float* x, float* y)
    {
        const auto& m = g_ViewCamera.m_mViewProjection.m;
        const float cx = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
        const float cy = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
        const float cw = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
        if (cw <= 0.0f) return false;
        *x = (cx / cw * 0.5f + 0.5f) * float(w);
        *y = (0.5f - cy / cw * 0.5f) * float(h);
        return true;
    }
};

TEST_F(ShadowPass, OnePictureByEveryPathAndOnlyInsideItsSquare)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "shadow pass test"));
    ASSERT_NE(gametest::g_GameDriver.GetPlayerGlider(), nullptr) << Tree().ErrorLog();
    g_Environment.SetEnvironment(0, true);
    g_Environment.m_fTime = 12.0f;
    CGliderObject& glider = Glider();
    // On the open ground east of the hall, turned away from the noon sun in
    // the south: its shadow falls ahead of it, in the view from behind and
    // above. (Facing the sun, the shadow fell behind the glider, under that
    // view.)
    const CVector open = SampleSpot(1280.0f, 1260.0f);
    glider.SetPosition(CVector{open.x, open.y, g_Location.GetHeight(open) + 10.0f});
    glider.m_Frame.SetForward(CVector{-std::sin(0.3f), -std::cos(0.3f), 0.0f});
    glider.m_Frame.UpdateAxes();
    Fly(40);

    // Seen from above and behind, the world held still.
    HoldStill();
    const float viewAngle = app.m_fViewAngleState;
    gametest::g_GameDriver.LookFromBehindAndAbove(glider);
    const CVector at = glider.GetPosition();
    std::uint32_t w = 0, h = 0;
    auto still = [&]
    {
        glider.m_Dust.Restart(glider.GetPosition());
        glider.m_bDustRestart = 1;
        app.m_fViewAngleState = viewAngle;
        // Every frame draws the same random numbers and the things on the
        // ground light alike: the effects (the engine's flame, dust) and a
        // thing's glow up the view look the same in each.
        g_Random.SetState(4711);
        SetThingsAge(0.3f);
        return ViewerFrame(w, h);
    };
    CShadowPass& pass = g_EffectRenderManager.Shadows();
    // The atlases made again: the first picture is drawn, not kept from the
    // flight (turned since).
    pass.InvalidateResources();
    const std::vector<std::uint32_t> fresh = still();
    const std::uint64_t kept = pass.GetKept();
    const std::vector<std::uint32_t> again = still();
    EXPECT_EQ(pass.GetKept(), kept + 1) << "the glider at rest keeps its tile";
    pass.SetAtlasesUsed(false);
    const std::vector<std::uint32_t> alone = still();
    pass.SetAtlasesUsed(true);
    pass.SetCoverUsed(false);
    const std::vector<std::uint32_t> square = still();
    pass.SetCoverUsed(true);
    // Pitched: the tile is drawn again, and the patch reads the new picture.
    const CMatrix level = glider.m_Frame.m_Matrix;
    glider.m_Frame.RotateX(0.3f);
    glider.m_Frame.UpdateAxes();
    std::uint64_t before = pass.GetKept();
    const std::vector<std::uint32_t> pitched = still();
    EXPECT_EQ(pass.GetKept(), before) << "the pitched glider's picture was kept";
    pass.SetAtlasesUsed(false);
    const std::vector<std::uint32_t> pitchedAlone = still();
    pass.SetAtlasesUsed(true);
    // Turned about the vertical: the tile is kept and read turned.
    glider.m_Frame.SetMatrix(level, false);
    glider.m_Frame.UpdateAxes();
    still();
    glider.m_Frame.RotateZ(0.6f);
    glider.m_Frame.UpdateAxes();
    before = pass.GetKept();
    const std::vector<std::uint32_t> turned = still();
    EXPECT_EQ(pass.GetKept(), before + 1) << "the turned glider's picture was drawn again";
    pass.SetAtlasesUsed(false);
    const std::vector<std::uint32_t> turnedAlone = still();
    pass.SetAtlasesUsed(true);
    g_Environment.m_bShadowsOff = true;
    const std::vector<std::uint32_t> turnedNone = still();
    g_Environment.m_bShadowsOff = false;
    glider.m_Frame.SetMatrix(level, false);
    glider.m_Frame.UpdateAxes();
    g_Environment.m_bShadowsOff = true;
    const std::vector<std::uint32_t> none = still();
    g_Environment.m_bShadowsOff = false;
    gametest::g_GameDriver.SetFreeCamera(false);
    ASSERT_EQ(fresh.size(), std::size_t(w) * h);
    gfxtest::WritePng((gfxtest::PictureDirectory() / "shadow_pass.png").c_str(), fresh, w, h);

    // The square the picture covers on the ground (as the glider lays it:
    // displaced along the light by its height), on the screen.
    const CVector sun = g_Environment.m_vSunDir;
    ASSERT_GT(sun.z, 0.05f);
    const float height = glider.m_Sphere.m_bUsed ? std::max(0.0f, at.z - glider.m_Sphere.m_vCentre.z) : 0.0f;
    const float size = std::max(glider.m_fGliderRadius * 0.5f, 0.1f);
    const float extent = 4.0f * 1.44f * size / 0.98f;
    const CVector centre{at.x - sun.x / sun.z * height, at.y - sun.y / sun.z * height, 0.0f};
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const float dx : {-extent, extent})
        for (const float dy : {-extent, extent})
        {
            CVector corner{centre.x + dx, centre.y + dy, 0.0f};
            corner.z = g_Location.GetHeight(corner);
            float x = 0, y = 0;
            ASSERT_TRUE(ToScreen(corner, w, h, &x, &y));
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }

    int darker = 0, outside = 0, moved = 0, differs = 0, maxDiff = 0, uncovered = 0, cutDiff = 0, cutOff = 0;
    int turnedMoved = 0, pitchedDiffers = 0;
    float darkest = 1.0f; // the least light the shadow leaves the ground, of its own
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
        {
            const std::size_t i = std::size_t(y) * w + x;
            const bool inside = float(x) >= left - 2.0f && float(x) <= right + 2.0f &&
                                float(y) >= top - 2.0f && float(y) <= bottom + 2.0f;
            const int shaded = int(fresh[i] >> 8 & 0xFF), bare = int(none[i] >> 8 & 0xFF);
            if (shaded + 4 < bare) (inside ? darker : outside) += 1;
            if (inside && bare > 40) darkest = std::min(darkest, float(shaded) / float(bare));
            // The patch, whole or cut, lies inside the square; what changes
            // outside it between the frames is the world's own (from the
            // valley's middle a thing far up the view fades frame by frame).
            if (inside)
            {
                int cut = 0;
                for (int c = 0; c < 24; c += 8)
                    cut = std::max(cut, std::abs(int(square[i] >> c & 0xFF) - int(fresh[i] >> c & 0xFF)));
                cutDiff = std::max(cutDiff, cut);
                cutOff += cut > 1;
                uncovered += (square[i] & 0xFFFFFF) != (fresh[i] & 0xFFFFFF);
                moved += (again[i] & 0xFFFFFF) != (fresh[i] & 0xFFFFFF);
                turnedMoved += (turned[i] & 0xFFFFFF) != (fresh[i] & 0xFFFFFF);
                pitchedDiffers += (pitched[i] & 0xFFFFFF) != (pitchedAlone[i] & 0xFFFFFF);
                const bool shadowHere = (fresh[i] & 0xFFFFFF) != (none[i] & 0xFFFFFF);
                const bool shadowAlone = (alone[i] & 0xFFFFFF) != (none[i] & 0xFFFFFF);
                differs += shadowHere != shadowAlone;
                if (shadowHere && shadowAlone)
                    for (int c = 0; c < 24; c += 8)
                        maxDiff = std::max(maxDiff,
                                           std::abs(int(alone[i] >> c & 0xFF) - int(fresh[i] >> c & 0xFF)));
            }
        }
    EXPECT_GT(darker, 200) << "the shadow darkens the ground under the glider";
    // Near the ground the shadow takes about half the ground's light (its
    // factor alpha 0x7D), never all of it.
    EXPECT_GT(darkest, 0.4f) << "the shadow under the hull is black";
    EXPECT_LT(darkest, 0.6f) << "the shadow under the hull is faint";
    EXPECT_EQ(outside, 0) << "darkened outside the picture's square";
    EXPECT_EQ(moved, 0) << "the kept tile shows another shadow";
    EXPECT_GT(turnedMoved, 0) << "the turned glider's shadow did not turn";
    EXPECT_EQ(pitchedDiffers, 0) << "the pitched glider's patch reads another picture than its own";
    // The kept picture read turned against one drawn turned: the hull's
    // edges fall elsewhere between the picture's texels, so a pixel on the
    // shadow's filtered edge (shadow and bare ground within two pixels) can
    // go either way; elsewhere the reads between the texels of the hull's
    // fainter parts differ by a few levels, none by more than 12; and the
    // shadow's area is the same within 2 %.
    auto shaded = [&](std::uint32_t x, std::uint32_t y)
    {
        const std::size_t i = std::size_t(y) * w + x;
        return (turnedAlone[i] & 0xFFFFFF) != (turnedNone[i] & 0xFFFFFF);
    };
    int turnedArea = 0, aloneArea = 0, offEdge = 0, onEdge = 0;
    for (std::uint32_t y = 2; y + 2 < h; ++y)
        for (std::uint32_t x = 2; x + 2 < w; ++x)
        {
            const std::size_t i = std::size_t(y) * w + x;
            turnedArea += (turned[i] & 0xFFFFFF) != (turnedNone[i] & 0xFFFFFF);
            aloneArea += shaded(x, y);
            int most = 0;
            for (int c = 0; c < 24; c += 8)
                most = std::max(most, std::abs(int(turned[i] >> c & 0xFF) - int(turnedAlone[i] >> c & 0xFF)));
            if (most <= 2) continue;
            int around = 0;
            for (std::uint32_t v = y - 2; v <= y + 2; ++v)
                for (std::uint32_t u = x - 2; u <= x + 2; ++u)
                    around += shaded(u, v);
            if (around > 0 && around < 25)
                ++onEdge;
            else
                offEdge += most > 12;
        }
    gfxtest::WritePng((gfxtest::PictureDirectory() / "shadow_pass_turned.png").c_str(), turned, w, h);
    EXPECT_GT(aloneArea, 200) << "no shadow under the turned glider";
    // The sample glider's thin wing tips, a texel or two wide in the
    // picture, are the exception: read turned, a few of their pixels go
    // either way (at most 8).
    EXPECT_LE(offEdge, 8) << "the kept picture read turned shades other pixels than the shadow's edge ("
                          << onEdge << " on it)";
    EXPECT_LE(std::abs(turnedArea - aloneArea), aloneArea / 50)
        << "the kept picture read turned shades " << turnedArea << " pixels, drawn turned " << aloneArea;
    // Cut further, the patch's triangles interpolate the same texture
    // coordinates with other rounding: a level apart on a few pixels of the
    // shadow's filtered edge, nowhere else.
    // A wing tip's last texels, thinner than the filter's reach, may fall
    // outside the cut on a few pixels (3 on the sample's glider).
    EXPECT_LE(cutOff, 8) << "the patch cut to what the hull covers shades differently (by up to " << cutDiff << ")";
    EXPECT_LE(uncovered, darker / 100) << "the patch cut to what the hull covers shades other pixels";
    EXPECT_EQ(differs, 0) << "the picture rendered at once shades other pixels";
    EXPECT_EQ(maxDiff, 0) << "the picture rendered at once shades differently";

    // From the cockpit (the view a game starts in) the own hull is left
    // out, not its shadow: with the nose pitched down the pilot sees it on
    // the ground.
    {
        CCamera* camera = gametest::g_GameDriver.GetCamera();
        ASSERT_NE(camera, nullptr);
        const CVector ahead = glider.ForwardAxis();
        glider.m_Frame.SetForward(Normalize(CVector{ahead.x, ahead.y, -3.0f}));
        glider.m_Frame.UpdateAxes();
        camera->SetMode6(&glider);
        const std::vector<std::uint32_t> cockpit = still();
        g_Environment.m_bShadowsOff = true;
        const std::vector<std::uint32_t> cockpitBare = still();
        g_Environment.m_bShadowsOff = false;
        ASSERT_EQ(cockpit.size(), cockpitBare.size());
        gfxtest::WritePng((gfxtest::PictureDirectory() / "shadow_pass_cockpit.png").c_str(), cockpit, w, h);
        int seen = 0;
        for (std::size_t i = 0; i < cockpit.size(); ++i)
            seen += int(cockpit[i] >> 8 & 0xFF) + 4 < int(cockpitBare[i] >> 8 & 0xFF);
        EXPECT_GT(seen, 200) << "the glider seen from its cockpit lays no shadow";
        glider.m_Frame.SetMatrix(level, false);
        glider.m_Frame.UpdateAxes();
        gametest::g_GameDriver.SetFreeCamera(false);
    }

    // The glowing spot beside the lamp (a map cover) seen from the same
    // point, and from above it, each with and without it. Its picture is a
    // disc as wide as the cover's radius, laid on a patch of whole ground
    // tiles that reaches up to a tile past the disc: the spot lights the
    // ground inside the disc, and the patch's rim past it reads as the
    // ground without the cover (the picture read repeated there lit a pale
    // band with the patch's straight edges). The ground is walked a unit at
    // a time round the cover; a point just past the disc's edge may still
    // share a filtered texel with it.
    SPointerArray<CMMObject> covers;
    g_ObjectList.GetObjectList(OBJ_MAPCOVER, covers);
    ASSERT_EQ(covers.count, 1);
    CMMObject& cover = *covers.items[0];
    const CVector spot = cover.GetPosition();
    const float reach = cover.m_fRadius;
    g_Environment.m_bShadowsOff = true;
    auto coverLight = [&](const char* view, bool discInView)
    {
        const std::vector<std::uint32_t> covered = still();
        cover.m_bShown = 0;
        const std::vector<std::uint32_t> bare = still();
        cover.m_bShown = 1;
        int inside = 0, outside = 0, most = 0;
        float atX = 0, atY = 0;
        for (float dy = -reach - 25.0f; dy <= reach + 25.0f; dy += 1.0f)
            for (float dx = -reach - 25.0f; dx <= reach + 25.0f; dx += 1.0f)
            {
                const float d = std::sqrt(dx * dx + dy * dy);
                if (d > 0.9f * reach && d < 1.15f * reach) continue;
                CVector ground{spot.x + dx, spot.y + dy, 0.0f};
                ground.z = g_Location.GetHeight(ground);
                float sx = 0, sy = 0;
                if (!ToScreen(ground, w, h, &sx, &sy) || sx < 0.0f || sy < 0.0f || sx >= float(w) ||
                    sy >= float(h))
                    continue;
                const std::size_t i = std::size_t(sy) * w + std::size_t(sx);
                int lighter = 0;
                for (int c = 0; c < 24; c += 8)
                    lighter = std::max(lighter, int(covered[i] >> c & 0xFF) - int(bare[i] >> c & 0xFF));
                if (d <= 0.9f * reach)
                    inside += lighter > 4;
                else if (lighter > 2)
                {
                    ++outside;
                    if (lighter > most) most = lighter, atX = sx, atY = sy;
                }
            }
        if (discInView)
        {
            EXPECT_GT(inside, 100) << view << ": the glowing spot lights no ground round it";
        }
        EXPECT_EQ(outside, 0) << view << ": the glowing spot lights the ground past its disc, up to " << most
                              << " levels at (" << atX << ", " << atY << ")";
        return covered;
    };
    gametest::g_GameDriver.LookFromBehindAndAbove(glider);
    coverLight("behind the glider", false);
    gametest::g_GameDriver.m_vPosition = spot + SampleOffset(0.0f, -70.0f, 90.0f);
    gametest::g_GameDriver.m_fHeading = SampleHeading(0.0f);
    gametest::g_GameDriver.m_fPitch = -0.9f;
    gfxtest::WritePng((gfxtest::PictureDirectory() / "ground_cover.png").c_str(),
                      coverLight("above the spot", true), w, h);
    g_Environment.m_bShadowsOff = false;
    gametest::g_GameDriver.SetFreeCamera(false);

    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

// Gliders at rest: a kept tile is drawn again once in every kKeepPasses
// of the passes that ask for pictures, whatever other visibility passes
// (water reflections, frames without shadows) come between.
TEST_F(ShadowPass, KeptTilesAgeOnlyInPassesThatAskForPictures)
{
    apptest::CSampleApp app;
    ASSERT_TRUE(StartGame(app, "shadow pass test"));
    ASSERT_NE(gametest::g_GameDriver.GetPlayerGlider(), nullptr) << Tree().ErrorLog();
    CGliderObject& glider = Glider();
    Fly(10);
    HoldStill();
    gametest::g_GameDriver.LookFromBehindAndAbove(glider);
    std::uint32_t w = 0, h = 0;
    ViewerFrame(w, h);
    CComplexObject* model = GetComplexModel(glider.GetModelId());
    ASSERT_NE(model, nullptr);

    constexpr int kShadows = 8;
    constexpr std::uint32_t kKeep = CShadowPass::kKeepPasses;
    CShadowPass& pass = g_EffectRenderManager.Shadows();
    CShadowPass::SShadow s;
    s.model = model;
    s.centre = glider.GetPosition();
    // Every visibility pass's number, as the water's reflection takes every
    // other one.
    std::uint32_t visibility = 1000;
    auto askAll = [&]
    {
        visibility += 2;
        const std::uint64_t before = pass.GetPictures();
        for (int i = 0; i < kShadows; ++i)
            EXPECT_EQ(pass.RenderPicture(s, visibility), i) << "shadow " << i;
        return int(pass.GetPictures() - before);
    };
    EXPECT_EQ(askAll(), kShadows) << "new pictures";
    int renewed = 0;
    for (std::uint32_t p = 0; p < 3 * kKeep; ++p)
        renewed += askAll();
    EXPECT_EQ(renewed, 3 * kShadows) << "each tile drawn again once every " << kKeep << " passes that asked";

    app.Done();
    EXPECT_EQ(Tree().ErrorLog(), "");
}

} // namespace
