// The full-screen overlays of the renderer: the killed mechanoid's screen
// mask, the play recorder's status and its rendering progress.
#include "hud/Renderer.h"
#include "hud/debug/RecorderOverlay.h"

#include "foundation/ErrorLog.h"
#include "foundation/FrameTimer.h"
#include "foundation/Graphic.h"
#include "foundation/Texture.h"
#include "graphics/Font.h"
#include "graphics/Mesh.h"
#include "graphics/ResourceEngine.h"
#include "graphics/ModelManager.h"
#include "graphics/TexShaderManager.h"
#include "graphics/TextureManager.h"

#include <cstdio>

namespace
{
using namespace plat::d3d;

// Returns the texture only when the manager exists, knows the name and the texture has a device
// texture; otherwise null, so each caller skips the step that needs it.
CTexture* FindLoadedTexture(const char* name)
{
    if (!g_pTextureManager) return nullptr;
    const int id = g_pTextureManager->FindName(name);
    CTexture* texture = id >= 0 ? g_pTextureManager->GetTexture(id) : nullptr;
    return texture && texture->m_lpTexture ? texture : nullptr;
}

// Both numbers always go to snprintf as doubles, and a format with one conversion ignores b; text
// longer than 255 characters is cut off.
std::string FormatNumbers(const char* format, double a, double b = 0.0)
{
    char text[256];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

const char kKeyHelp[] =
    "3-\xCF\xF0\xEE\xE8\xE3\xF0\xFB\xE2\xE0\xED\xE8\xE5.\n"
    "4-\xCF\xE5\xF0\xE5\xEC\xEE\xF2\xE0\xF2\xFC \xE2 \xED\xE0\xF7\xE0\xEB\xEE.\n"
    "5-\xCA\xEE\xF0\xF0\xE5\xEA\xF2\xE8\xF0\xEE\xE2\xEA\xE0 \xF2\xE5\xEA\xF3\xF9\xE5\xE3\xEE "
    "\xEE\xE1\xFA\xE5\xEA\xF2\xE0.\n"
    "6-\xCA\xEE\xF0\xF0\xE5\xEA\xF2\xE8\xF0\xEE\xE2\xEA\xE0 \xEA\xE0\xEC\xE5\xF0\xFB.\n"
    "7-\xCA\xEE\xF0\xF0\xE5\xEA\xF2\xE8\xF0\xEE\xE2\xEA\xE0 \xEF\xEE\xE3\xEE\xE4\xFB.\n"
    "8-\xD2\xEE\xED\xEA\xE0\xFF \xEA\xEE\xF0\xF0\xE5\xEA\xF2\xE8\xF0\xEE\xE2\xEA\xE0.\n"
    "9-\xC7\xE0\xEF\xE8\xF1\xFC \xEA\xEB\xE8\xEF\xE0.\n"
    "0-\xD0\xE5\xED\xE4\xE5\xF0\xE8\xED\xE3.";
const char kNotRecorded[] = "\xCD\xE5 \xE7\xE0\xEF\xE8\xF1\xE0\xED!";
} // namespace

// All four lines are cleared first, so a state outside 0..6 leaves them empty and DrawRecorderInfo
// draws none of them.
void RecorderLines(const SRecorderStatus& status, double runningTime, std::string lines[4])
{
    for (int i = 0; i < 4; ++i)
        lines[i].clear();
    // Quarter seconds are counted and their parity is taken, so the blinking word shows for a
    // quarter second, then hides: at 1.30 s the count is 5 (hidden), at 1.55 s it is 6 (shown).
    const bool blink = (static_cast<long long>(runningTime * 4.0) % 2) == 0;
    switch (status.state)
    {
    case 0:
        lines[0] = "Press 1 for start record";
        break;
    case 1:
        lines[0] = "Press 2 for stop record";
        // The buffer line gives the used share in percent: 512 bytes used of 2048 shows 25.00%.
        lines[1] = FormatNumbers("Record time = %5.2f", status.currentTime);
        // An empty buffer shows 0 rather than a division by zero.
        lines[2] = FormatNumbers("Buffer = %5.2f%%",
                                 status.bufferSize > 0 ? 100.0 * status.bytesUsed / status.bufferSize : 0.0);
        if (blink) lines[3] = "Record";
        break;
    case 2:
        // An unnamed recording shows kNotRecorded instead of an empty line.
        lines[0] = status.recording.empty() ? kNotRecorded : status.recording;
        lines[1] = FormatNumbers("Recorded time = %5.2f", status.totalTime);
        if (status.paused && blink) lines[2] = "Pause";
        lines[3] = kKeyHelp;
        break;
    case 3:
        lines[0] = "Press 2 for stop playing";
        lines[1] = FormatNumbers("Play time = %5.2f / %5.2f", status.currentTime, status.totalTime);
        if (blink) lines[2] = "Play";
        break;
    case 4:
    // States 4, 5 and 6 show the same three lines.
    case 5:
    case 6:
        lines[0] = "Press 2 for stop, but not good idea";
        lines[1] = FormatNumbers("Correct time = %5.2f / %5.2f", status.currentTime, status.totalTime);
        if (blink) lines[2] = "Correct";
        break;
    default:
        break;
    }
}

// Draws the screen quad twice. First it multiplies the frame by the texture-factor colour, through
// the interlace texture on stage 1 when that is loaded. Then it lays the screen-mask texture over
// it through the shader manager. Afterwards it restores the stage alpha, the z writes and the
// blend factors.
void CRenderer::DrawScreenMask()
{
    XTRACE("CRenderer::DrawScreenMask");
    Device* d = graph.m_lpDevice;
    if (!d || !g_pModelManager) return;
    const int rect[4] = {0, 0, graph.m_nScreenWidth, graph.m_nScreenHeight};
    CGeometryBuffer* quad = g_pModelManager->SetScreenQuad(rect, nullptr, false);
    struct SVertex
    {
        float x, y, z, rhw, u0, v0, u1, v1;
    };
    // Each vertex of the quad is read as eight floats: position, rhw and two pairs of texture
    // coordinates.
    auto* v = reinterpret_cast<SVertex*>(quad->m_pVertices);
    for (int i = 0; i < 4; ++i)
    {
        // Vertices 1 and 3 get u1 = width / 16 and vertices 2 and 3 get v1 = height / 16, so stage
        // 1 repeats once every 16 pixels; on 800 x 600, vertex 3 gets u1 50 and v1 37.5.
        v[i].u1 = float(i % 2) * float(graph.m_nScreenWidth) * 0.0625f;
        v[i].v1 = float(i / 2) * float(graph.m_nScreenHeight) * 0.0625f;
    }
    d->SetPixelShader(0);
    d->SetRenderState(D3DRS_TEXTUREFACTOR, 0x00C0C0FFu);
    // The stages' alpha as the last draw left it is put back after the
    // mask: the draws after it find it as before.
    std::uint32_t keptAlpha[2][2] = {};
    for (std::uint32_t s = 0; s < 2; ++s)
    {
        d->GetTextureStageState(s, D3DTSS_ALPHAOP, &keptAlpha[s][0]);
        d->GetTextureStageState(s, D3DTSS_ALPHAARG1, &keptAlpha[s][1]);
    }
    // Stage 0 takes its colour from the texture factor and its alpha from the vertex diffuse.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    if (CTexture* interlace = FindLoadedTexture("TEX_INT_INTERLACE"))
    {
        interlace->SetToStage(1);
        SetScreenMaskStages();
    }
    // With source ZERO and destination SRCCOLOR the result is frame times drawn colour, which only
    // darkens or tints what is already on screen.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
    if (CMesh* mesh = g_pModelManager->GetRenderSingleBufMesh(g_pModelManager->m_iScreenSlot, quad))
        mesh->Render(true);
    // Stage 1 is switched off after the first pass so the mask pass and later draws do not sample
    // the interlace texture.
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    for (std::uint32_t s = 0; s < 2; ++s)
    {
        d->SetTextureStageState(s, D3DTSS_ALPHAOP, keptAlpha[s][0]);
        d->SetTextureStageState(s, D3DTSS_ALPHAARG1, keptAlpha[s][1]);
    }
    // The second pass runs only when the mask texture is loaded and the shader manager exists.
    if (CTexture* mask = FindLoadedTexture("TEX_INT_SCREEN_MASK"); mask && g_pTexShaderManager)
    {
        if (CMesh* mesh = g_pModelManager->GetRenderSingleBufMesh(g_pModelManager->m_iScreenSlot, quad))
            g_pTexShaderManager->ApplyStateBlock(kTechniqueScreenTexture, mesh, mask);
    }
    // Z writes and the ONE / ZERO blend factors are set back for the draws that follow.
    d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    CMesh::ResetCurrent();
}

// Draws nothing without a recorder, in recorder state 9 or without the small font. Status lines
// start at (2, 150), 15 px apart, and only non-empty ones are drawn. The camera help sits 200 px
// from the right edge at y 165, with the speed line above it at y 150.
void CRenderer::DrawRecorderInfo()
{
    XTRACE("CRenderer::DrawRecorderInfo");
    if (!m_pRecorder || m_pRecorder->state == 9 || !g_pFontSmall) return;
    const SRecorderStatus& status = *m_pRecorder;
    std::string lines[4];
    RecorderLines(status, g_FrameTimer.GetElapsed(), lines);
    for (int i = 0; i < 4; ++i)
        if (!lines[i].empty())
            g_pFontSmall->RenderText(2.0f, 150.0f + 15.0f * float(i), lines[i].c_str(), 0xE0FFFFFFu);
    const float right = float(graph.m_nScreenWidth - 200);
    g_pFontSmall->RenderText(
        right, 165.0f,
        "\xD0\xE5\xE6\xE8\xEC\xFB \xEA\xE0\xEC\xE5\xF0\xFB:\n"
        "F1-\xE2\xED\xF3\xF2\xF0\xFC \xE3\xEB\xE0\xE9\xE4\xE5\xF0\xE0\n"
        "F2-\xE7\xE0 \xE3\xEB\xE0\xE9\xE4\xE5\xF0\xEE\xEC\n"
        "F3-\xF1\xE2\xEE\xE1\xEE\xE4\xED\xE0\xFF \xEA\xE0\xEC\xE5\xF0\xE0\n"
        "F4-\xF1\xE2\xEE\xE1\xEE\xE4\xED\xEE\xE5 \xF1\xEB\xE5\xE6\xE5\xED\xE8\xE5\n"
        "F5-\xF4\xE8\xEA\xF1\xE8\xF0\xEE\xE2\xE0\xED\xED\xEE\xE5 \xF1\xEB\xE5\xE6\xE5\xED\xE8\xE5\n"
        "F6-\xEF\xF0\xE8\xE2\xFF\xE7\xEA\xE0 \xEA \xEE\xE1\xFA\xE5\xEA\xF2\xF3",
        0xE000FF80u);
    // A camera without a speed shows 0 rather than a division by zero.
    const std::string speed =
        FormatNumbers("\xD1\xEA\xEE\xF0\xEE\xF1\xF2\xFC \xEA\xE0\xEC\xE5\xF0\xFB: %5.2f%%",
                      status.cameraSpeed != 0.0f ? 3.0 / status.cameraSpeed : 0.0);
    // The speed value is 3 divided by the camera speed: a speed of 1.5 shows 2.00.
    g_pFontSmall->RenderText(right, 150.0f, speed.c_str(), 0xE0FFFF80u);
    char mech[256];
    std::snprintf(mech, sizeof(mech),
                  "\xCC\xE5\xF5\xE0\xED\xEE\xE8\xE4: %s \n\xC3\xEB\xE0\xE9\xE4\xE5\xF0:%s",
                  status.mechName.c_str(), status.gliderKey.c_str());
    // Starts 100 px left of the screen centre: x 300 on an 800-wide screen.
    g_pFontSmall->RenderText(float((graph.m_nScreenWidth >> 1) - 100), 40.0f, mech, 0xFF00FF00u);
    CMesh::ResetCurrent();
}

// Centres the line by its measured width, and vertically with 14 px taken as its height: on 800 x
// 600 with a 200 px wide text it is drawn at (300, 293).
void CRenderer::DrawRenderingProgress(int frame, int total)
{
    XTRACE("CRenderer::DrawRenderingProgress");
    if (!g_pFontSmall) return;
    char line[64];
    std::snprintf(line, sizeof line, "RENDERING %d OF %d FRAMES", frame, total);
    const float x = float((graph.m_nScreenWidth - g_pFontSmall->TextWidth(line)) / 2);
    g_pFontSmall->RenderText(x, float((graph.m_nScreenHeight - 14) / 2), line, 0xE0FFFFFFu);
    CMesh::ResetCurrent();
}
