/*
 * Creates GL storage for surfaces and textures, and moves pixels between that storage and memory.
 * Depth surfaces become renderbuffers. Colour surfaces become an RGBA8 texture, plus a
 * renderbuffer when multisampled. Textures upload their CPU levels only when their version moves
 * past the last one uploaded. While drawing to a multisampled surface, its renderbuffer holds the
 * newest pixels. Resolve copies them into the texture before a read, and SpreadToSamples copies
 * the texture back out after a write; the resolved flag records whether the texture is current.
 * The functions share three caches: m_boundNames is zeroed when unit bindings change,
 * m_bTargetsBound is cleared when another framebuffer is bound, and the raster cache is
 * invalidated when masks are changed here.
 */
#include "platform/d3d8/gl/GlBackend.h"

#include "platform/d3d8/Format.h"
#include "platform/d3d8/gl/GlBackendInternal.h"

#include <algorithm>
#include <vector>

namespace plat::d3d::detail
{

using gl::g;

namespace
{

// Holds the TexImage2D internal format, format and type for one Direct3D format. swizzle is
// applied at sampling time, so missing channels read as 0 or 1.
struct SGlFormat
{
    GLint internal;
    GLenum format, type;
    GLint swizzle[4];
    bool compressed;
    bool floatBump; // converted to float (du, dv, l, 1) on upload
};

SGlFormat GlFormat(Format f)
{
    const GLint rgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    // The default is 32-bit BGRA with an identity swizzle. A8R8G8B8 and every unlisted format
    // upload this way.
    SGlFormat r{GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {rgba[0], rgba[1], rgba[2], rgba[3]},
                false,    false};
    switch (f)
    {
    case D3DFMT_X8R8G8B8:
        // The X byte is still uploaded, but the swizzle makes alpha read as 1.
        r.swizzle[3] = GL_ONE;
        break;
    case D3DFMT_R8G8B8:
        r = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false, false};
        break;
    case D3DFMT_R5G6B5:
        r = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false, false};
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        r = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA},
             false,      false};
        if (f == D3DFMT_X1R5G5B5) r.swizzle[3] = GL_ONE;
        break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        r = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA},
             false,    false};
        if (f == D3DFMT_X4R4G4B4) r.swizzle[3] = GL_ONE;
        break;
    case D3DFMT_A8:
        // A8 is stored in the red channel and swizzled, so sampling gives (0, 0, 0, a).
        r = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, false, false};
        break;
    case D3DFMT_L8:
        // Luminance is replicated into red, green and blue, with alpha 1.
        r = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}, false, false};
        break;
    case D3DFMT_A8L8:
        // The first byte of each texel is luminance and the second is alpha.
        r = {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_GREEN}, false, false};
        break;
    case D3DFMT_DXT1:
        // For compressed formats, format and type are unused: EnsureTexture passes the raw blocks
        // to CompressedTexImage2D.
        r = {gl::kCompressedDxt1, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true, false};
        break;
    case D3DFMT_DXT3:
        r = {gl::kCompressedDxt3, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true, false};
        break;
    case D3DFMT_DXT5:
        r = {gl::kCompressedDxt5, 0, 0, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true, false};
        break;
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8:
        // Every bump format is uploaded as four floats per texel, built by BumpToFloat.
        r = {GL_RGBA32F, GL_RGBA, GL_FLOAT, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false, true};
        break;
    default:
        break;
    }
    return r;
}

// Signed bump texels to floats (du, dv, luminance, 1).
void BumpToFloat(Format f, const std::uint8_t* src, std::uint32_t w, std::uint32_t h, std::vector<float>& out)
{
    // Texels are read back to back with no row pitch, so src must hold exactly w*h texels of bpp
    // bytes each.
    out.resize(std::size_t(w) * h * 4);
    const std::uint32_t bpp = GetFormatInfo(f).bytes;
    for (std::uint32_t i = 0; i < w * h; ++i)
    {
        const std::uint8_t* p = src + std::size_t(i) * bpp;
        float du = 0, dv = 0, l = 1, q = 1;
        if (f == D3DFMT_V8U8 || f == D3DFMT_X8L8V8U8 || f == D3DFMT_Q8W8V8U8)
        {
            // Signed bytes are divided by 127, and -128 is clamped to -1. For example, 0x7F gives
            // 1.0 and 0x80 gives about -1.008, which is clamped to -1.
            du = std::max(-1.0f, float(std::int8_t(p[0])) / 127.0f);
            dv = std::max(-1.0f, float(std::int8_t(p[1])) / 127.0f);
            // In X8L8V8U8 the third byte is unsigned luminance. In Q8W8V8U8 the third and fourth
            // bytes are signed like du and dv.
            if (f == D3DFMT_X8L8V8U8) l = float(p[2]) / 255.0f;
            if (f == D3DFMT_Q8W8V8U8)
                l = float(std::int8_t(p[2])) / 127.0f, q = float(std::int8_t(p[3])) / 127.0f;
        }
        else
        {
            // The two bytes are read as a little-endian 16-bit value: bits 0-4 are U, bits 5-9 are
            // V, and bits 10-15 are luminance.
            const std::uint32_t v = std::uint32_t(p[0] | p[1] << 8);
            // Sign-extends a 5-bit field: 31 gives (15 - 16) = -1, 16 gives -16, and 15 gives 15.
            // After dividing by 15, the -16 case is clamped to -1.
            auto s5 = [](std::uint32_t x) { return int((x ^ 16u) - 16u); };
            du = std::max(-1.0f, float(s5(v & 31)) / 15.0f);
            dv = std::max(-1.0f, float(s5((v >> 5) & 31)) / 15.0f);
            l = float((v >> 10) & 63) / 63.0f;
        }
        out[i * 4 + 0] = du;
        out[i * 4 + 1] = dv;
        out[i * 4 + 2] = l;
        out[i * 4 + 3] = q;
    }
}
} // namespace

void CGlBackend::CreateSurfaceStorage(Surface* s)
{
    if (!s->m_pGl) s->m_pGl = std::make_unique<SGlSurface>();
    SGlSurface& gs = *s->m_pGl;
    const SFormatInfo info = GetFormatInfo(s->GetFormat());
    if (info.depth)
    {
        g.GenRenderbuffers(1, &gs.renderbuffer);
        g.BindRenderbuffer(GL_RENDERBUFFER, gs.renderbuffer);
        // All three stencil formats get GL_DEPTH24_STENCIL8, whatever their own stencil width. The
        // D16 formats get 16 bits, and every other depth format gets 24.
        const bool stencil = s->GetFormat() == D3DFMT_D24S8 || s->GetFormat() == D3DFMT_D24X4S4 ||
                             s->GetFormat() == D3DFMT_D15S1;
        const GLenum internal = stencil ? GL_DEPTH24_STENCIL8
                                : (s->GetFormat() == D3DFMT_D16 || s->GetFormat() == D3DFMT_D16_LOCKABLE)
                                    ? GL_DEPTH_COMPONENT16
                                    : GL_DEPTH_COMPONENT24;
        // A sample count of 0 makes an ordinary single-sample renderbuffer.
        g.RenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(s->Samples()), internal,
                                         GLsizei(s->Width()), GLsizei(s->Height()));
    }
    else
    {
        g.GenTextures(1, &gs.texture);
        g.BindTexture(GL_TEXTURE_2D, gs.texture);
        // Every colour surface is stored as RGBA8, whatever its Direct3D format. ReadSurface and
        // WriteSurface convert through ARGB.
        g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(s->Width()), GLsizei(s->Height()), 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        // A single level with nearest filtering keeps the texture complete, even though it has no
        // mipmaps.
        g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (s->Samples())
        {
            // This renderbuffer receives the draws. The texture only gets its pixels through
            // Resolve.
            g.GenRenderbuffers(1, &gs.multisampled);
            g.BindRenderbuffer(GL_RENDERBUFFER, gs.multisampled);
            g.RenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(s->Samples()), GL_RGBA8,
                                             GLsizei(s->Width()), GLsizei(s->Height()));
        }
        if (!info.alpha)
        {
            // The stored alpha of a target without alpha starts (and stays) 1.
            g.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
            // Detaching any depth-stencil renderbuffer left on m_fbo makes the clear touch only
            // this colour storage.
            g.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            // The last COLORWRITEENABLE may have masked alpha off, and the 1 must be written.
            g.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            g.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gs.texture, 0);
            g.Clear(GL_COLOR_BUFFER_BIT);
            if (gs.multisampled)
            {
                // The multisampled copy gets the same alpha of 1, so its later resolves keep it.
                g.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                          gs.multisampled);
                g.Clear(GL_COLOR_BUFFER_BIT);
            }
            // Both the framebuffer and the colour mask were changed here, so the next draw must
            // rebind its targets and resend all raster state.
            m_bTargetsBound = false;
            m_pRaster->valid = false;
        }
    }
    // The BindTexture above replaced the active unit's binding, so no cached unit entry can be
    // relied on.
    for (auto& t : m_boundNames)
        t = 0;
}

void CGlBackend::EnsureTexture(Texture* t)
{
    // Creation and upload for one texture happen under its own mutex.
    std::lock_guard lock(t->m_mutex);
    const bool renderTarget = (t->GetUsage() & D3DUSAGE_RENDERTARGET) != 0;
    const SGlFormat f = GlFormat(t->GetFormat());
    if (!t->m_nGlName)
    {
        GLuint name = 0;
        g.GenTextures(1, &name);
        t->m_nGlName = name;
        // Uploads go through unit 0, which then no longer holds what the
        // bind cache says.
        g.ActiveTexture(GL_TEXTURE0);
        m_boundNames[0] = 0;
        g.BindTexture(GL_TEXTURE_2D, name);
        // The highest level is the level count minus one; for example, 3 levels give a maximum
        // level of 2.
        g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(t->GetLevelCount() - 1));
        g.TexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
        // Render-target textures get empty RGBA8 levels and are marked uploaded. Because of the
        // check below, their CPU data is never uploaded.
        if (renderTarget)
        {
            for (std::uint32_t l = 0; l < t->GetLevelCount(); ++l)
            {
                Surface* s = t->LevelSurface(l);
                g.TexImage2D(GL_TEXTURE_2D, GLint(l), GL_RGBA8, GLsizei(s->Width()), GLsizei(s->Height()), 0,
                             GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
            }
            t->m_nUploaded = t->m_nVersion;
        }
    }
    // Uploads happen only when the version differs from the one last uploaded, and then every
    // level is sent in full.
    if (t->m_nUploaded == t->m_nVersion || renderTarget) return;
    g.ActiveTexture(GL_TEXTURE0);
    m_boundNames[0] = 0;
    g.BindTexture(GL_TEXTURE_2D, t->m_nGlName);
    // Any cached unit entry naming this texture is dropped, so the next draw binds it again.
    for (auto& b : m_boundNames)
        if (b == t->m_nGlName) b = 0;
    // One float buffer is reused across all levels of a bump texture.
    std::vector<float> floats;
    for (std::uint32_t l = 0; l < t->GetLevelCount(); ++l)
    {
        Surface* s = t->LevelSurface(l);
        const auto& cpu = s->Cpu();
        if (f.compressed)
            g.CompressedTexImage2D(GL_TEXTURE_2D, GLint(l), GLenum(f.internal), GLsizei(s->Width()),
                                   GLsizei(s->Height()), 0, GLsizei(cpu.size()), cpu.data());
        else if (f.floatBump)
        {
            BumpToFloat(t->GetFormat(), cpu.data(), s->Width(), s->Height(), floats);
            g.TexImage2D(GL_TEXTURE_2D, GLint(l), f.internal, GLsizei(s->Width()), GLsizei(s->Height()), 0,
                         f.format, f.type, floats.data());
        }
        else
            g.TexImage2D(GL_TEXTURE_2D, GLint(l), f.internal, GLsizei(s->Width()), GLsizei(s->Height()), 0,
                         f.format, f.type, cpu.data());
    }
    t->m_nUploaded = t->m_nVersion;
}

bool CGlBackend::ReadSurface(Surface* s, const Rect& r, std::uint8_t* dst, std::size_t pitch)
{
    GLuint tex = 0;
    GLint level = 0;
    if (s->m_pGl && s->m_pGl->texture)
        tex = s->m_pGl->texture;
    else if (s->GetContainer() && s->GetContainer()->m_nGlName)
        tex = s->GetContainer()->m_nGlName, level = GLint(s->Level());
    // Returns false when the surface has no GL colour storage yet, either of its own or through
    // its container.
    if (!tex) return false;
    // For a multisampled surface, the newest pixels are copied into the texture before reading.
    Resolve(s);
    g.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, level);
    g.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    const std::uint32_t w = std::uint32_t(r.right - r.left), h = std::uint32_t(r.bottom - r.top);
    std::vector<std::uint32_t> argb(std::size_t(w) * h);
    // Rows are stored top first, so r.top is used directly as the first row read.
    g.ReadPixels(r.left, r.top, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
    // m_fbo now has this texture attached instead of the targets.
    m_bTargetsBound = false;
    const Format fmt = s->GetFormat();
    // Formats with no alpha get alpha forced to 0xFF before encoding, whatever the texture holds.
    if (fmt == D3DFMT_X8R8G8B8 || fmt == D3DFMT_R5G6B5 || fmt == D3DFMT_X1R5G5B5 || fmt == D3DFMT_R8G8B8)
        for (auto& p : argb)
            p |= 0xFF000000u;
    // Returns false if the surface format can't be encoded.
    return EncodeFromArgb(fmt, argb.data(), w, h, dst, pitch);
}

bool CGlBackend::WriteSurface(Surface* s, const std::uint8_t* src, std::size_t pitch)
{
    GLint level = 0;
    // This can create the container texture and upload it first, through EnsureTexture.
    const GLuint tex = ColourStorage(s, &level);
    if (!tex) return false;
    std::vector<std::uint32_t> argb(std::size_t(s->Width()) * s->Height());
    // The whole surface is always rewritten. A format that can't be decoded returns false before
    // GL is touched.
    if (!DecodeToArgb(s->GetFormat(), src, pitch, s->Width(), s->Height(), argb.data())) return false;
    g.ActiveTexture(GL_TEXTURE0);
    g.BindTexture(GL_TEXTURE_2D, tex);
    g.TexSubImage2D(GL_TEXTURE_2D, level, 0, 0, GLsizei(s->Width()), GLsizei(s->Height()), GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
    // The active unit's binding changed, so the bind cache is reset.
    for (auto& t : m_boundNames)
        t = 0;
    // A multisampled surface also gets the new pixels in every sample; otherwise the next draw
    // would start from stale samples.
    SpreadToSamples(s);
    return true;
}

// Copies colour between two same-sized storages through the two copy framebuffers, with no
// scaling. On each side, a nonzero texture name takes precedence over the renderbuffer name.
void CGlBackend::BlitColour(unsigned srcTexture, unsigned srcRenderbuffer, unsigned dstTexture,
                            unsigned dstRenderbuffer, int width, int height)
{
    auto attach = [](GLenum target, GLuint fbo, GLuint texture, GLuint renderbuffer)
    {
        g.BindFramebuffer(target, fbo);
        if (texture)
            g.FramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        else
            g.FramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    };
    attach(GL_READ_FRAMEBUFFER, m_copyFbo[0], srcTexture, srcRenderbuffer);
    attach(GL_DRAW_FRAMEBUFFER, m_copyFbo[1], dstTexture, dstRenderbuffer);
    g.BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Framebuffer 0 is left bound, so the target framebuffer must be rebound before the next draw.
    g.BindFramebuffer(GL_FRAMEBUFFER, 0);
    m_bTargetsBound = false;
}

void CGlBackend::Resolve(Surface* s)
{
    SGlSurface* gs = s->m_pGl.get();
    // Nothing is done for single-sample surfaces, or when the texture already matches the samples.
    if (!gs || !gs->multisampled || gs->resolved) return;
    BlitColour(0, gs->multisampled, gs->texture, 0, int(s->Width()), int(s->Height()));
    gs->resolved = true;
}

void CGlBackend::SpreadToSamples(Surface* s)
{
    SGlSurface* gs = s->m_pGl.get();
    if (!gs || !gs->multisampled) return;
    // Every sample of a pixel gets the pixel's value.
    BlitColour(gs->texture, 0, 0, gs->multisampled, int(s->Width()), int(s->Height()));
    // After the copy, the samples and the texture hold the same pixels, so no resolve is needed.
    gs->resolved = true;
}

// Returns the surface's own texture at level 0. Otherwise it returns the container's texture at
// the surface's level, making sure that texture exists and is uploaded first. With neither, it
// returns 0 and level 0.
unsigned CGlBackend::ColourStorage(Surface* s, int* level)
{
    *level = 0;
    if (s->m_pGl && s->m_pGl->texture) return s->m_pGl->texture;
    Texture* c = s->GetContainer();
    if (!c) return 0;
    EnsureTexture(c);
    *level = int(s->Level());
    return c->m_nGlName;
}

void CGlBackend::SetTargets(Surface* color, Surface* depth)
{
    m_pColor = color;
    m_pDepth = depth;
    m_bTargetsBound = false;
    // Binding is deferred to BindTargetFbo. The depth enable and colour mask in ApplyRaster depend
    // on the targets, so the raster cache is invalidated.
    m_pRaster->valid = false;
}

void CGlBackend::BindTargetFbo()
{
    // Whatever binds another framebuffer clears m_bTargetsBound.
    SGlSurface* colourGl = m_pColor ? m_pColor->m_pGl.get() : nullptr;
    // What is drawn now is newer than the resolved pixels.
    if (colourGl) colourGl->resolved = !colourGl->multisampled;
    if (m_bTargetsBound) return;
    g.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    if (colourGl && colourGl->multisampled)
        g.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  colourGl->multisampled);
    else
    {
        GLint level = 0;
        // With no colour target, texture 0 detaches the colour attachment.
        const GLuint tex = m_pColor ? ColourStorage(m_pColor, &level) : 0;
        g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, level);
    }
    GLuint rb = m_pDepth && m_pDepth->m_pGl ? m_pDepth->m_pGl->renderbuffer : 0;
    const bool stencil =
        m_pDepth && (m_pDepth->GetFormat() == D3DFMT_D24S8 || m_pDepth->GetFormat() == D3DFMT_D24X4S4 ||
                     m_pDepth->GetFormat() == D3DFMT_D15S1);
    // Detaching the combined point first clears both depth and stencil. Without this, a stencil
    // renderbuffer from an earlier target would stay attached after a depth-only surface is bound.
    g.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (rb)
        g.FramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, rb);
    m_bTargetsBound = true;
    // A texture that is now a target must not stay bound for sampling.
    for (auto& t : m_boundNames)
        t = 0;
}

void CGlBackend::Clear(const SStateData& st, std::uint32_t count, const SRect* rects, std::uint32_t flags,
                       Color color, float z, std::uint32_t stencil)
{
    // BindTargetFbo runs first, so the clear goes to the current targets.
    FlushGraveyard();
    BindTargetFbo();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET)
    {
        float c[4];
        ColorToFloats(color, c);
        // Clearing with alpha 1 keeps the stored alpha of 1 for a target without alpha.
        if (m_pColor && !GetFormatInfo(m_pColor->GetFormat()).alpha) c[3] = 1.0f; // see ApplyRaster
        g.ClearColor(c[0], c[1], c[2], c[3]);
        // The colour, depth and stencil write masks are opened fully, so the clear ignores the
        // current write states.
        g.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    // Depth and stencil clears are skipped when there is no depth surface.
    if ((flags & D3DCLEAR_ZBUFFER) && m_pDepth)
    {
        g.ClearDepth(z);
        g.DepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & D3DCLEAR_STENCIL) && m_pDepth)
    {
        g.ClearStencil(GLint(stencil));
        g.StencilMask(0xFFFFFFFFu);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Direct3D clears the viewport, or the given rectangles inside it.
    const SViewport& vp = st.viewport;
    // The full-target test uses the colour target's size, or the depth surface's when there is no
    // colour target.
    Surface* sized = m_pColor ? m_pColor : m_pDepth;
    const std::int32_t width = sized ? std::int32_t(sized->Width()) : 0;
    const std::int32_t height = sized ? std::int32_t(sized->Height()) : 0;
    auto clearRect = [&](std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
    {
        // The rectangle is clamped to the viewport. With viewport (0, 0, 640, 480) on a 640x480
        // target, no list gives (0, 0, 640, 480), which counts as whole; the rectangle (10, 10,
        // 50, 50) gives scissor (10, 10, 40, 40).
        x1 = std::max<std::int32_t>(x1, std::int32_t(vp.X));
        y1 = std::max<std::int32_t>(y1, std::int32_t(vp.Y));
        x2 = std::min<std::int32_t>(x2, std::int32_t(vp.X + vp.Width));
        y2 = std::min<std::int32_t>(y2, std::int32_t(vp.Y + vp.Height));
        // A rectangle left empty by clamping, such as one ending at x 50 in a viewport starting at
        // x 100, clears nothing.
        if (x2 <= x1 || y2 <= y1) return;
        // A clear of the whole target goes without the scissor, which the
        // software rasterizer clears far faster.
        const bool whole = x1 <= 0 && y1 <= 0 && x2 >= width && y2 >= height;
        if (whole)
            g.Disable(GL_SCISSOR_TEST);
        else
        {
            g.Enable(GL_SCISSOR_TEST);
            g.Scissor(x1, y1, x2 - x1, y2 - y1);
        }
        g.Clear(mask);
    };
    // No list clears the whole viewport whatever the count; a list clears
    // its first count rectangles, so a count of 0 clears nothing.
    if (!rects)
        clearRect(0, 0, 0x7FFFFFFF, 0x7FFFFFFF);
    else
        for (std::uint32_t i = 0; i < count; ++i)
            clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    // The scissor is left off, so later draws are not clipped by the last rectangle.
    g.Disable(GL_SCISSOR_TEST);
    // The masks were changed for the clear: the next draw sends them again.
    m_pRaster->valid = false;
    m_nDirty |= kDirtyRaster;
}

} // namespace plat::d3d::detail
