#include "platform/d3d8/gl/GlBackend.h"

#include "platform/d3d8/gl/GlBackendInternal.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace plat::d3d::detail
{

using gl::g;

namespace
{

// The copy of the front picture (rows top first) to the window (rows bottom
// first) through the gamma ramp, in the one pass that copies anyway.
const char* kPresentFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uImage;
uniform vec4 uRamp[256]; // what each 8-bit value becomes, per channel
out vec4 oColor;
void main()
{
    // Point sampled, pixel for pixel; a table of uniforms costs the software
    // rasteriser less than a texture fetch per channel, and a fetch by
    // normalised coordinate less than one by integer texel.
    vec4 c = texture(uImage, vUv);
    ivec3 i = ivec3(clamp(c.rgb, 0.0, 1.0) * 255.0 + 0.5);
    oColor = vec4(uRamp[i.r].r, uRamp[i.g].g, uRamp[i.b].b, 1.0);
}
)";

// What the ramp makes of an 8-bit value on the 8-bit window.
std::uint32_t ThroughRamp(const std::uint16_t* channel, std::uint32_t value)
{
    return (std::uint32_t(channel[value]) * 255u + 32767u) / 65535u;
}

// A ramp that maps every 8-bit value to itself once the pass rounds its
// 16-bit entries to the 8-bit front buffer.
bool IsIdentityRamp(const SGammaRamp& ramp)
{
    for (int i = 0; i < 256; ++i)
        for (const std::uint16_t* channel : {ramp.red, ramp.green, ramp.blue})
            if (ThroughRamp(channel, std::uint32_t(i)) != std::uint32_t(i)) return false;
    return true;
}

} // namespace

bool CGlBackend::InitPresent(std::string* error)
{
    std::string log;
    m_presentProgram = CompileProgram(plat::d3d::gl::kFullScreenVertexShader, kPresentFs, &log);
    if (!m_presentProgram)
    {
        *error = "present program: " + log;
        return false;
    }
    g.UseProgram(m_presentProgram);
    g.Uniform1i(g.GetUniformLocation(m_presentProgram, "uImage"), 0);
    m_nRampLocation = g.GetUniformLocation(m_presentProgram, "uRamp");
    g.UseProgram(0);
    g.GenTextures(1, &m_frontTexture);
    g.GenFramebuffers(1, &m_frontFbo);
    return true;
}

void CGlBackend::Present(Surface* back, const SGammaRamp& ramp, bool backBufferFree)
{
    FlushGraveyard();
    int w = 0, h = 0;
    FrontBufferSize(&w, &h);
    // Blits and the gamma pass write every channel.
    g.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (w != m_nFrontWidth || h != m_nFrontHeight)
    {
        g.BindTexture(GL_TEXTURE_2D, m_frontTexture);
        m_boundNames[0] = 0;
        g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        // As a colour surface's storage: the two may trade places.
        g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        g.BindFramebuffer(GL_FRAMEBUFFER, m_frontFbo);
        g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_frontTexture, 0);
        g.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        g.Clear(GL_COLOR_BUFFER_BIT);
        m_nFrontWidth = w;
        m_nFrontHeight = h;
    }
    SGlSurface* backGl = back ? back->m_pGl.get() : nullptr;
    const GLuint backTexture = backGl ? backGl->texture : 0;
    // The front picture is kept before the ramp, which the copy to the
    // window applies (and a read-back of the front buffer).
    const bool identity = IsIdentityRamp(ramp);
    m_bFrontRamped = !identity;
    if (!identity) m_frontRamp = ramp;
    const bool sameSize = back && back->Width() == std::uint32_t(w) && back->Height() == std::uint32_t(h);
    if (backGl && backGl->multisampled && sameSize)
    {
        // The samples are resolved straight into the front picture; the
        // back buffer's own resolved copy is left as it was.
        BlitColour(0, backGl->multisampled, m_frontTexture, 0, w, h);
    }
    else if (backTexture && backBufferFree && sameSize)
    {
        // Nothing to compute and the back buffer's contents are free: its
        // storage becomes the front buffer and the old front the next back
        // buffer. The target binding is made again at the next draw.
        std::swap(backGl->texture, m_frontTexture);
    }
    else if (backTexture)
    {
        Resolve(back);
        // Not the target framebuffer: its depth surface may be multisampled.
        g.BindFramebuffer(GL_READ_FRAMEBUFFER, m_copyFbo[0]);
        g.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backTexture, 0);
        g.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_frontFbo);
        g.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_frontTexture, 0);
        g.BlitFramebuffer(0, 0, GLint(back->Width()), GLint(back->Height()), 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    // Front rows run top first; the window's bottom first.
    if (identity)
    {
        g.BindFramebuffer(GL_READ_FRAMEBUFFER, m_frontFbo);
        g.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_frontTexture, 0);
        g.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        g.BlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    else
        RampToWindow(ramp, w, h);
    g.BindFramebuffer(GL_FRAMEBUFFER, 0);
    SDL_GL_SwapWindow(m_pWindow);
    // The framebuffer binding and the colour mask bypassed the caches.
    m_bTargetsBound = false;
    m_pRaster->colorMask = ~0u;
    m_nDirty |= kDirtyRaster;
}

void CGlBackend::RampToWindow(const SGammaRamp& ramp, int w, int h)
{
    g.BindFramebuffer(GL_FRAMEBUFFER, 0);
    g.Viewport(0, 0, w, h);
    m_bViewportSent = false;
    g.Disable(GL_BLEND);
    g.Disable(GL_DEPTH_TEST);
    g.Disable(GL_CULL_FACE);
    g.Disable(GL_STENCIL_TEST);
    g.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    g.ActiveTexture(GL_TEXTURE0);
    g.BindTexture(GL_TEXTURE_2D, m_frontTexture);
    g.BindSampler(0, 0);
    g.UseProgram(m_presentProgram);
    if (!m_bRampUploaded || std::memcmp(&m_uploadedRamp, &ramp, sizeof(ramp)) != 0)
    {
        // The 8-bit values the window gets, as the read-back computes them.
        float table[256][4] = {};
        for (std::uint32_t i = 0; i < 256; ++i)
        {
            table[i][0] = float(ThroughRamp(ramp.red, i)) / 255.0f;
            table[i][1] = float(ThroughRamp(ramp.green, i)) / 255.0f;
            table[i][2] = float(ThroughRamp(ramp.blue, i)) / 255.0f;
        }
        g.Uniform4fv(m_nRampLocation, 256, &table[0][0]);
        m_uploadedRamp = ramp;
        m_bRampUploaded = true;
    }
    g.BindVertexArray(m_emptyVao);
    m_bVaoBound = false;
    g.DrawArrays(GL_TRIANGLES, 0, 3);
    // Everything here bypassed the caches.
    m_pCurrent = nullptr;
    m_pRaster->valid = false;
    for (auto& t : m_boundNames)
        t = 0;
    m_pLastStream = nullptr;
    m_nDirty = kDirtyAll;
}

void CGlBackend::FrontBufferSize(int* width, int* height) const
{
    *width = *height = 0;
    SDL_GL_GetDrawableSize(m_pWindow, width, height);
    *width = std::max(*width, 1);
    *height = std::max(*height, 1);
}

void CGlBackend::ReadFrontBuffer(std::uint8_t* dst, std::size_t pitch, int width, int height)
{
    const std::size_t row = std::size_t(width) * 4;
    if (width != m_nFrontWidth || height != m_nFrontHeight)
    {
        // Nothing presented at this size yet: the screen is black.
        for (int y = 0; y < height; ++y)
            for (std::size_t x = 0; x < row; x += 4)
            {
                const std::uint32_t black = 0xFF000000u;
                std::memcpy(dst + std::size_t(y) * pitch + x, &black, 4);
            }
        return;
    }
    std::vector<std::uint8_t> pixels(row * std::size_t(height));
    g.BindFramebuffer(GL_FRAMEBUFFER, m_frontFbo);
    g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_frontTexture, 0);
    g.ReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    g.BindFramebuffer(GL_FRAMEBUFFER, 0);
    m_bTargetsBound = false;
    for (int y = 0; y < height; ++y)
    {
        std::uint8_t* out = dst + std::size_t(y) * pitch;
        std::memcpy(out, &pixels[std::size_t(y) * row], row);
        for (std::size_t x = 0; x < row; x += 4)
        {
            if (m_bFrontRamped)
            {
                // B, G, R, A in memory.
                out[x] = std::uint8_t(ThroughRamp(m_frontRamp.blue, out[x]));
                out[x + 1] = std::uint8_t(ThroughRamp(m_frontRamp.green, out[x + 1]));
                out[x + 2] = std::uint8_t(ThroughRamp(m_frontRamp.red, out[x + 2]));
            }
            out[x + 3] = 0xFF;
        }
    }
}

} // namespace plat::d3d::detail
