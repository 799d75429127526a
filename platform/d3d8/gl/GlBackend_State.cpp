/*
 * Translates Direct3D 8 render states and texture stage states into GL calls. ApplyRaster compares
 * each group of render states with the values last sent, which it keeps in the raster cache, and
 * calls GL only for groups that changed. When caching is off or the cache has been marked invalid,
 * it sends every group. ApplySamplers sends every sampler parameter for each stage on each call,
 * then binds that stage's sampler object to the texture unit of the same number. The file-local
 * helpers map enum values and fall back to a fixed default for any value they don't list.
 */
#include "platform/d3d8/gl/GlBackend.h"

#include "platform/d3d8/Format.h"
#include "platform/d3d8/gl/GlBackendInternal.h"

#include <algorithm>

namespace plat::d3d::detail
{

using gl::g;

namespace
{

// The src flag picks which side of the blend is being mapped. BOTHSRCALPHA gives SRC_ALPHA as the
// source factor and ONE_MINUS_SRC_ALPHA as the destination factor, so that one state sets both. An
// unknown value gives ONE for the source and ZERO for the destination, which is plain replacement.
GLenum BlendFactor(std::uint32_t b, bool src)
{
    switch (b)
    {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BOTHSRCALPHA:
        return src ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_BOTHINVSRCALPHA:
        return src ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    default:
        return src ? GL_ONE : GL_ZERO;
    }
}

// ALWAYS itself and any unlisted value both give GL_ALWAYS.
GLenum CompareFunc(std::uint32_t c)
{
    switch (c)
    {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// Maps the stencil operation codes 2 through 8. Any other code, 1 included, keeps the stored
// stencil value.
GLenum StencilOp(std::uint32_t op)
{
    switch (op)
    {
    case 2:
        return GL_ZERO;
    case 3:
        return GL_REPLACE;
    case 4:
        return GL_INCR;
    case 5:
        return GL_DECR;
    case 6:
        return GL_INVERT;
    case 7:
        return GL_INCR_WRAP;
    case 8:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

// MIRRORONCE is treated as clamp to edge, so it does not mirror. WRAP and any unlisted value
// repeat.
GLenum AddressMode(std::uint32_t a)
{
    switch (a)
    {
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
        return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
        return GL_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}
} // namespace

void CGlBackend::ApplyRaster(const SStateData& st)
{
    const std::uint32_t* rs = st.rs;
    SRasterCache& c = *m_pRaster;
    // Set whenever the cache can't be trusted. SetTargets, Clear and CreateSurfaceStorage clear
    // c.valid, so the next call resends every group.
    const bool force = !m_bCache || !c.valid;
    // Booleans are reduced to 0 or 1 before comparing, so changing between two nonzero values
    // sends nothing.
    const std::uint32_t blendEnable = rs[D3DRS_ALPHABLENDENABLE] != 0;
    if (force || blendEnable != c.blendEnable)
    {
        blendEnable ? g.Enable(GL_BLEND) : g.Disable(GL_BLEND);
        c.blendEnable = blendEnable;
    }
    // Source and destination factors go out together in one BlendFunc, so a change in either one
    // resends both.
    if (force || rs[D3DRS_SRCBLEND] != c.src || rs[D3DRS_DESTBLEND] != c.dst)
    {
        g.BlendFunc(BlendFactor(rs[D3DRS_SRCBLEND], true), BlendFactor(rs[D3DRS_DESTBLEND], false));
        c.src = rs[D3DRS_SRCBLEND];
        c.dst = rs[D3DRS_DESTBLEND];
    }
    if (force || rs[D3DRS_BLENDOP] != c.op)
    {
        static const GLenum kOps[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
                                      GL_MIN,      GL_MAX};
        // The table is indexed by the blend op value. Index 0 and any value above 5 use entry 1,
        // which is add. For example, 3 gives GL_FUNC_REVERSE_SUBTRACT.
        g.BlendEquation(kOps[rs[D3DRS_BLENDOP] <= 5 ? rs[D3DRS_BLENDOP] : 1]);
        c.op = rs[D3DRS_BLENDOP];
    }
    // Without a depth surface the depth test is off whatever ZENABLE says.
    const std::uint32_t zEnable = rs[D3DRS_ZENABLE] != D3DZB_FALSE && m_pDepth != nullptr;
    // The cache holds the effective enable. Attaching or removing a depth surface therefore
    // changes it even when ZENABLE stays the same.
    if (force || zEnable != c.zEnable)
    {
        zEnable ? g.Enable(GL_DEPTH_TEST) : g.Disable(GL_DEPTH_TEST);
        c.zEnable = zEnable;
    }
    if (force || rs[D3DRS_ZWRITEENABLE] != c.zWrite)
    {
        g.DepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        c.zWrite = rs[D3DRS_ZWRITEENABLE];
    }
    if (force || rs[D3DRS_ZFUNC] != c.zFunc)
    {
        g.DepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
        c.zFunc = rs[D3DRS_ZFUNC];
    }
    if (force || rs[D3DRS_CULLMODE] != c.cull)
    {
        // Rows are stored top first, so a triangle Direct3D sees clockwise
        // is counter-clockwise to GL.
        if (rs[D3DRS_CULLMODE] == D3DCULL_NONE)
            g.Disable(GL_CULL_FACE);
        else
        {
            g.Enable(GL_CULL_FACE);
            g.CullFace(rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK);
        }
        c.cull = rs[D3DRS_CULLMODE];
    }
    if (force || rs[D3DRS_FILLMODE] != c.fill)
    {
        // POINT and WIREFRAME pick point and line rasterization. Every other value, including
        // unknown ones, fills.
        g.PolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                                         : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                                   : GL_FILL);
        c.fill = rs[D3DRS_FILLMODE];
    }
    // A target without alpha keeps 1 in its stored alpha (cleared so, never
    // written), so that blending by destination alpha reads 1.
    const bool targetAlpha = !m_pColor || GetFormatInfo(m_pColor->GetFormat()).alpha;
    // For a target without alpha, the alpha write bit is masked off. For example, COLORWRITEENABLE
    // 0xF on X8R8G8B8 gives 0x7, so the stored 1 is kept. With no colour target, all four bits
    // pass.
    const std::uint32_t colorMask = rs[D3DRS_COLORWRITEENABLE] & (targetAlpha ? 0xFu : 0x7u);
    if (force || colorMask != c.colorMask)
    {
        const std::uint32_t m = colorMask;
        g.ColorMask((m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
        c.colorMask = m;
    }
    if (force || rs[D3DRS_ZBIAS] != c.zbias)
    {
        if (rs[D3DRS_ZBIAS])
        {
            g.Enable(GL_POLYGON_OFFSET_FILL);
            // The bias is negated as polygon offset units with a zero slope factor. A ZBIAS of 2
            // gives PolygonOffset(0, -2), which pulls filled polygons two units toward the near
            // plane. Lines and points are not offset.
            g.PolygonOffset(0.0f, -float(rs[D3DRS_ZBIAS]));
        }
        else
            g.Disable(GL_POLYGON_OFFSET_FILL);
        c.zbias = rs[D3DRS_ZBIAS];
    }
    const std::uint32_t stencil = rs[D3DRS_STENCILENABLE] != 0;
    // The stencil states are sent as one group. A change in any of the eight values resends the
    // enable, the function, the write mask and the operations.
    if (force || stencil != c.stencilEnable || rs[D3DRS_STENCILFUNC] != c.stencilFunc ||
        rs[D3DRS_STENCILREF] != c.stencilRef || rs[D3DRS_STENCILMASK] != c.stencilMask ||
        rs[D3DRS_STENCILWRITEMASK] != c.stencilWrite || rs[D3DRS_STENCILFAIL] != c.sFail ||
        rs[D3DRS_STENCILZFAIL] != c.sZFail || rs[D3DRS_STENCILPASS] != c.sPass)
    {
        stencil ? g.Enable(GL_STENCIL_TEST) : g.Disable(GL_STENCIL_TEST);
        g.StencilFunc(CompareFunc(rs[D3DRS_STENCILFUNC]), GLint(rs[D3DRS_STENCILREF]), rs[D3DRS_STENCILMASK]);
        g.StencilMask(rs[D3DRS_STENCILWRITEMASK]);
        g.StencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                    StencilOp(rs[D3DRS_STENCILPASS]));
        c.stencilEnable = stencil;
        c.stencilFunc = rs[D3DRS_STENCILFUNC];
        c.stencilRef = rs[D3DRS_STENCILREF];
        c.stencilMask = rs[D3DRS_STENCILMASK];
        c.stencilWrite = rs[D3DRS_STENCILWRITEMASK];
        c.sFail = rs[D3DRS_STENCILFAIL];
        c.sZFail = rs[D3DRS_STENCILZFAIL];
        c.sPass = rs[D3DRS_STENCILPASS];
    }
    // Only the low six bits are used. Bit i drives GL_CLIP_DISTANCE0 + i, so 0x5 enables distances
    // 0 and 2, and bits above 5 are dropped before comparing.
    const std::uint32_t clip = rs[D3DRS_CLIPPLANEENABLE] & 0x3F;
    if (force || clip != c.clipMask)
    {
        for (int i = 0; i < 6; ++i)
            (clip & (1u << i)) ? g.Enable(GL_CLIP_DISTANCE0 + i) : g.Disable(GL_CLIP_DISTANCE0 + i);
        c.clipMask = clip;
    }
    // Off, a multisampled target takes one sample's value in all of a
    // pixel's samples: the edges come out as without multisampling.
    const std::uint32_t multisample = rs[D3DRS_MULTISAMPLEANTIALIAS] != 0;
    if (force || multisample != c.multisample)
    {
        multisample ? g.Enable(GL_MULTISAMPLE) : g.Disable(GL_MULTISAMPLE);
        c.multisample = multisample;
    }
    // From now on, unchanged groups are skipped until something invalidates the cache again.
    c.valid = true;
}

void CGlBackend::ApplySamplers(const SStateData& st)
{
    // This function has no cache: every stage's sampler is fully respecified on each call.
    for (std::uint32_t s = 0; s < kMaxStages; ++s)
    {
        const std::uint32_t* t = st.tss[s];
        const GLuint sm = m_samplers[s];
        g.SamplerParameteri(sm, GL_TEXTURE_WRAP_S, GLint(AddressMode(t[D3DTSS_ADDRESSU])));
        g.SamplerParameteri(sm, GL_TEXTURE_WRAP_T, GLint(AddressMode(t[D3DTSS_ADDRESSV])));
        float border[4];
        ColorToFloats(t[D3DTSS_BORDERCOLOR], border);
        g.SamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
        const std::uint32_t mag = t[D3DTSS_MAGFILTER], min = t[D3DTSS_MINFILTER], mip = t[D3DTSS_MIPFILTER];
        // Every magnification filter except POINT samples linearly, NONE and ANISOTROPIC included.
        g.SamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, mag == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
        GLenum minf;
        // Any minification filter at or above LINEAR, anisotropic included, counts as linear.
        const bool minLinear = min >= D3DTEXF_LINEAR;
        // With mip NONE, no mipmap is used. With POINT, the nearest level is used. Any other value
        // blends between levels.
        if (mip == D3DTEXF_NONE)
            minf = minLinear ? GL_LINEAR : GL_NEAREST;
        else if (mip == D3DTEXF_POINT)
            minf = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else
            minf = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        g.SamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, GLint(minf));
        const bool aniso = min == D3DTEXF_ANISOTROPIC || mag == D3DTEXF_ANISOTROPIC;
        g.SamplerParameterf(sm, gl::kTextureMaxAnisotropy,
                            aniso ? float(std::clamp<std::uint32_t>(t[D3DTSS_MAXANISOTROPY], 1, 16)) : 1.0f);
        g.SamplerParameterf(sm, GL_TEXTURE_LOD_BIAS, AsFloat(t[D3DTSS_MIPMAPLODBIAS]));
        // MAXMIPLEVEL names the most detailed level allowed, so it becomes the minimum LOD. A
        // value of 2 keeps levels 0 and 1 from being sampled.
        g.SamplerParameterf(sm, GL_TEXTURE_MIN_LOD, float(t[D3DTSS_MAXMIPLEVEL]));
        // A bound sampler object overrides the parameters stored in whatever texture is bound on
        // unit s.
        g.BindSampler(s, sm);
    }
}

} // namespace plat::d3d::detail
