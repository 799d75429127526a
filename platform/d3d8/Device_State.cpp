// State setters and getters, state blocks, shaders and ValidateDevice.
//
// Every setter checks its arguments first and then writes through
// m_pUpdate: the live state, or the block being recorded. Only writes to the
// live state tell the backend what changed.
#include "platform/d3d8/D3D8.h"

#include "platform/Debug.h"
#include "platform/d3d8/DeviceCore.h"
#include "platform/d3d8/Format.h"
#include "platform/d3d8/StateBlock.h"
#include "platform/d3d8/gl/GlBackend.h"

#include <bitset>
#include <cstring>
#include <string>

namespace plat::d3d
{

using namespace detail;

namespace
{

// Maps a render state to the backend dirty bits it raises. Fixed raster states raise Raster and
// Key, states used only as uniforms raise Misc, and any state not listed falls to the default case
// and raises both Misc and Key.
std::uint32_t DirtyForRenderState(std::uint32_t state)
{
    switch (state)
    {
    case D3DRS_ZENABLE:
    case D3DRS_FILLMODE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_CULLMODE:
    case D3DRS_ZFUNC:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_ZBIAS:
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_CLIPPLANEENABLE:
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_BLENDOP:
        return kDirtyRaster | kDirtyKey;
    // The multisample switch raises only raster state, never the program key.
    case D3DRS_MULTISAMPLEANTIALIAS:
        return kDirtyRaster;
    // The texture factor has a bit of its own, outside both raster state and the program key.
    case D3DRS_TEXTUREFACTOR:
        return kDirtyFactor;
    // Uniforms of the program only: no other program.
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_AMBIENT:
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSIZE_MAX:
    case D3DRS_POINTSCALE_A:
    case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C:
    case D3DRS_ALPHAREF:
        return kDirtyMisc;
    default:
        return kDirtyMisc | kDirtyKey;
    }
}

// States the layer stores but does not act on; each is logged once.
bool IsInertRenderState(std::uint32_t state)
{
    switch (state)
    {
    case D3DRS_SHADEMODE:
    case D3DRS_LASTPIXEL:
    case D3DRS_DITHERENABLE:
    case D3DRS_ZVISIBLE:
    case D3DRS_EDGEANTIALIAS:
    case D3DRS_SOFTWAREVERTEXPROCESSING:
    case D3DRS_MULTISAMPLEMASK:
    case D3DRS_INDEXEDVERTEXBLENDENABLE:
    case D3DRS_TWEENFACTOR:
        return true;
    default:
        // The eight wrap states, WRAP0 through WRAP7, are also stored without effect.
        return state >= D3DRS_WRAP0 && state < D3DRS_WRAP0 + 8;
    }
}

void WarnOnce(const std::string& what)
{
    // Messages are remembered by the hash of their text, as one of 512 bits guarded by a mutex, so
    // each is printed at most once per process. Two texts whose hashes land on the same bit share
    // a single message.
    static std::bitset<512> seen;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const std::size_t h = std::hash<std::string>{}(what) % seen.size();
    if (seen.test(h)) return;
    seen.set(h);
    plat::OutputDebugString(("Direct3D layer: " + what + " is stored but has no effect\n").c_str());
}

bool IsSamplerState(std::uint32_t type)
{
    // These stage states describe sampling. For them SetTextureStageState raises only
    // kDirtySamplers; every other stage state raises Key and Misc.
    return type == D3DTSS_ADDRESSU || type == D3DTSS_ADDRESSV || type == D3DTSS_ADDRESSW ||
           type == D3DTSS_BORDERCOLOR || type == D3DTSS_MAGFILTER || type == D3DTSS_MINFILTER ||
           type == D3DTSS_MIPFILTER || type == D3DTSS_MIPMAPLODBIAS || type == D3DTSS_MAXMIPLEVEL ||
           type == D3DTSS_MAXANISOTROPY;
}

} // namespace

HResult Device::SetTransform(std::uint32_t state, const SMatrix* matrix)
{
    if (!matrix) return D3DERR_INVALIDCALL;
    // A transform state with no slot is accepted and ignored after a one-time message.
    // GetTransform returns identity for it.
    const int slot = TransformSlot(state);
    if (slot < 0)
    {
        WarnOnce("transform " + std::to_string(state));
        return D3D_OK;
    }
    m_pUpdate->transforms[slot] = *matrix;
    // transformChanged holds one bit per slot, set in whatever m_pUpdate points at. A change
    // raises both transform and light dirty bits.
    m_pUpdate->transformChanged |= 1u << slot;
    MarkLive(kDirtyTransforms | kDirtyLights);
    return D3D_OK;
}

HResult Device::GetTransform(std::uint32_t state, SMatrix* matrix) const
{
    if (!matrix) return D3DERR_INVALIDCALL;
    const int slot = TransformSlot(state);
    *matrix = slot < 0 ? IdentityMatrix() : m_pLive->transforms[slot];
    return D3D_OK;
}

HResult Device::MultiplyTransform(std::uint32_t state, const SMatrix* matrix)
{
    if (!matrix) return D3DERR_INVALIDCALL;
    SMatrix current;
    GetTransform(state, &current);
    // Multiply puts the given matrix first, so the result is matrix × current. The current value
    // comes from the live state even during a recording, and the product is stored through
    // SetTransform.
    const SMatrix m = Multiply(*matrix, current);
    return SetTransform(state, &m);
}

HResult Device::SetViewport(const SViewport* vp)
{
    if (!vp) return D3DERR_INVALIDCALL;
    // The viewport must fit inside the current target. The sum is computed in 64 bits so X + Width
    // cannot wrap; for example, X = 200 with Width = 700 fails on an 800-wide target.
    if (m_pRenderTarget && (std::uint64_t(vp->X) + vp->Width > m_pRenderTarget->Width() ||
                            std::uint64_t(vp->Y) + vp->Height > m_pRenderTarget->Height()))
        return D3DERR_INVALIDCALL;
    // Zero sizes are refused, as are MinZ below 0 and MinZ above MaxZ. MaxZ itself has no upper
    // bound here.
    if (vp->Width == 0 || vp->Height == 0 || vp->MinZ < 0.0f || vp->MinZ > vp->MaxZ)
        return D3DERR_INVALIDCALL;
    m_pUpdate->viewport = *vp;
    m_pUpdate->viewportChanged = true;
    MarkLive(kDirtyMisc);
    return D3D_OK;
}

HResult Device::GetViewport(SViewport* vp) const
{
    if (!vp) return D3DERR_INVALIDCALL;
    *vp = m_pLive->viewport;
    return D3D_OK;
}

HResult Device::SetMaterial(const SMaterial* material)
{
    if (!material) return D3DERR_INVALIDCALL;
    m_pUpdate->material = *material;
    m_pUpdate->materialChanged = true;
    MarkLive(kDirtyMaterial);
    return D3D_OK;
}

HResult Device::GetMaterial(SMaterial* material) const
{
    if (!material) return D3DERR_INVALIDCALL;
    *material = m_pLive->material;
    return D3D_OK;
}

HResult Device::SetLight(std::uint32_t index, const SLight* light)
{
    if (!light) return D3DERR_INVALIDCALL;
    // Types outside point..directional are refused. Every type but directional needs a range of at
    // least 0, and a spot light's Theta must be non-negative and no larger than Phi.
    if (light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    if (light->Type != D3DLIGHT_DIRECTIONAL && (light->Range < 0.0f)) return D3DERR_INVALIDCALL;
    if (light->Type == D3DLIGHT_SPOT && (light->Theta < 0.0f || light->Phi < light->Theta))
        return D3DERR_INVALIDCALL;
    // The index is not bounded. Any index creates an entry in the light map of the live state or
    // of the recording.
    SLightEntry& e = m_pUpdate->lights[index];
    e.light = *light;
    e.hasLight = true;
    e.lightChanged = true;
    MarkLive(kDirtyLights);
    return D3D_OK;
}

HResult Device::GetLight(std::uint32_t index, SLight* light) const
{
    if (!light) return D3DERR_INVALIDCALL;
    auto it = m_pLive->lights.find(index);
    if (it == m_pLive->lights.end() || !it->second.hasLight) return D3DERR_INVALIDCALL;
    *light = it->second.light;
    return D3D_OK;
}

HResult Device::LightEnable(std::uint32_t index, bool enable)
{
    SLightEntry& e = m_pUpdate->lights[index];
    // The default light is filled in only in the live state. A recording keeps just the enable
    // flag for a light it never set.
    if (!e.hasLight && m_pUpdate == m_pLive.get())
    {
        // Enabling a light never set gives it Direct3D's default light:
        // white, directional, shining along +z.
        e.light = SLight{};
        e.light.Type = D3DLIGHT_DIRECTIONAL;
        e.light.Diffuse = {1, 1, 1, 0};
        e.light.Direction = {0, 0, 1};
        e.hasLight = true;
    }
    e.enabled = enable;
    e.enableChanged = true;
    // Enabling or disabling a light changes both the light data and the program key.
    MarkLive(kDirtyLights | kDirtyKey);
    return D3D_OK;
}

HResult Device::GetLightEnable(std::uint32_t index, bool* enable) const
{
    if (!enable) return D3DERR_INVALIDCALL;
    auto it = m_pLive->lights.find(index);
    // As in GetLight, an index with no light set is an error, not a default.
    if (it == m_pLive->lights.end() || !it->second.hasLight) return D3DERR_INVALIDCALL;
    *enable = it->second.enabled;
    return D3D_OK;
}

HResult Device::SetClipPlane(std::uint32_t index, const float* plane)
{
    if (!plane || index >= kMaxClipPlanes) return D3DERR_INVALIDCALL;
    // Each plane is four floats. clipChanged keeps one bit per plane index.
    std::memcpy(m_pUpdate->clipPlanes[index], plane, sizeof(float) * 4);
    m_pUpdate->clipChanged |= 1u << index;
    MarkLive(kDirtyMisc);
    return D3D_OK;
}

HResult Device::GetClipPlane(std::uint32_t index, float* plane) const
{
    if (!plane || index >= kMaxClipPlanes) return D3DERR_INVALIDCALL;
    std::memcpy(plane, m_pLive->clipPlanes[index], sizeof(float) * 4);
    return D3D_OK;
}

HResult Device::SetRenderState(std::uint32_t state, std::uint32_t value)
{
    // State 0 and anything past the table are invalid.
    if (state == 0 || state >= kRenderStateCount) return D3DERR_INVALIDCALL;
    // The inert check compares against the live value, so setting the current value prints
    // nothing. Only a change is reported, and only once per state.
    if (IsInertRenderState(state) && value != m_pLive->rs[state])
        WarnOnce("render state " + std::to_string(state));
    m_pUpdate->rs[state] = value;
    m_pUpdate->rsChanged.set(state);
    MarkLive(DirtyForRenderState(state));
    return D3D_OK;
}

HResult Device::GetRenderState(std::uint32_t state, std::uint32_t* value) const
{
    if (!value || state == 0 || state >= kRenderStateCount) return D3DERR_INVALIDCALL;
    *value = m_pLive->rs[state];
    return D3D_OK;
}

HResult Device::SetTexture(std::uint32_t stage, Texture* texture)
{
    if (stage >= kMaxStages) return D3DERR_INVALIDCALL;
    // The slot lives in the update target, so a recording takes and holds its own reference on the
    // texture.
    Texture*& slot = m_pUpdate->textures[stage];
    // The program depends on the kind of texture bound (none, colour, bump),
    // not on which one.
    auto kind = [](const Texture* t) { return !t ? 0 : GetFormatInfo(t->GetFormat()).bump ? 2 : 1; };
    // The kind is compared before the slot changes. Swapping one colour texture for another raises
    // no dirty bit, but texChanged still records the stage.
    const bool sameKind = kind(slot) == kind(texture);
    if (texture) texture->AddRef();
    if (slot) slot->Release();
    slot = texture;
    m_pUpdate->texChanged |= 1u << stage;
    if (!sameKind) MarkLive(kDirtyKey);
    return D3D_OK;
}

HResult Device::GetTexture(std::uint32_t stage, Texture** texture)
{
    if (!texture || stage >= kMaxStages) return D3DERR_INVALIDCALL;
    *texture = m_pLive->textures[stage];
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HResult Device::SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value)
{
    // The stage and type must fall inside the state tables, and type 12 is also refused.
    if (stage >= kMaxStages || type == 0 || type >= kStageStateCount || type == 12) return D3DERR_INVALIDCALL;
    m_pUpdate->tss[stage][type] = value;
    m_pUpdate->tssChanged[stage].set(type);
    MarkLive(IsSamplerState(type) ? kDirtySamplers : (kDirtyKey | kDirtyMisc));
    return D3D_OK;
}

HResult Device::GetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t* value) const
{
    if (!value || stage >= kMaxStages || type == 0 || type >= kStageStateCount) return D3DERR_INVALIDCALL;
    *value = m_pLive->tss[stage][type];
    return D3D_OK;
}

HResult Device::ValidateDevice(std::uint32_t* passes)
{
    if (!passes) return D3DERR_INVALIDCALL;
    *passes = 0;
    const SStateData& s = *m_pLive;
    bool usesTemp = false;
    // Stages are checked in order, up to the first one whose colour op is DISABLE; later stages
    // are never looked at. The first error found is returned, with *passes left at 0.
    for (std::uint32_t st = 0; st < kMaxStages; ++st)
    {
        const std::uint32_t* t = s.tss[st];
        const std::uint32_t cop = t[D3DTSS_COLOROP], aop = t[D3DTSS_ALPHAOP];
        if (cop == D3DTOP_DISABLE) break;
        if (cop < D3DTOP_DISABLE || cop > D3DTOP_LERP) return D3DERR_UNSUPPORTEDCOLOROPERATION;
        if (aop < D3DTOP_DISABLE || aop > D3DTOP_LERP) return D3DERR_UNSUPPORTEDALPHAOPERATION;
        // Each argument may select at most TEMP and may carry no bits outside 0x3F. The alpha
        // arguments below follow the same rule with their own error code.
        for (std::uint32_t a : {t[D3DTSS_COLORARG0], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2]})
            if ((a & D3DTA_SELECTMASK) > D3DTA_TEMP || (a & ~0x3Fu)) return D3DERR_UNSUPPORTEDCOLORARG;
        for (std::uint32_t a : {t[D3DTSS_ALPHAARG0], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2]})
            if ((a & D3DTA_SELECTMASK) > D3DTA_TEMP || (a & ~0x3Fu)) return D3DERR_UNSUPPORTEDALPHAARG;
        const std::uint32_t result = t[D3DTSS_RESULTARG] & D3DTA_SELECTMASK;
        // A stage's result may go only to CURRENT or TEMP.
        if (result != D3DTA_CURRENT && result != D3DTA_TEMP) return D3DERR_UNSUPPORTEDCOLORARG;
        usesTemp |= result == D3DTA_TEMP;
        // Bump mapping perturbs the next stage: it cannot be the last one.
        if ((cop == D3DTOP_BUMPENVMAP || cop == D3DTOP_BUMPENVMAPLUMINANCE) &&
            (st + 1 == kMaxStages || s.tss[st + 1][D3DTSS_COLOROP] == D3DTOP_DISABLE))
            return D3DERR_CONFLICTINGRENDERSTATE;
        // Mag and min filters up to anisotropic pass, and mip filters up to linear.
        if (t[D3DTSS_MAGFILTER] > D3DTEXF_ANISOTROPIC || t[D3DTSS_MINFILTER] > D3DTEXF_ANISOTROPIC ||
            t[D3DTSS_MIPFILTER] > D3DTEXF_LINEAR)
            return D3DERR_UNSUPPORTEDTEXTUREFILTER;
    }
    (void)usesTemp;
    *passes = 1;
    return D3D_OK;
}

// ---------------------------------------------------------------- state blocks

HResult Device::BeginStateBlock()
{
    // Recordings do not nest. From here on, setters write into the new block, and MarkLive raises
    // nothing.
    if (m_pRecording) return D3DERR_INVALIDCALL;
    m_pRecording = std::make_unique<CStateBlock>();
    m_pUpdate = &m_pRecording->Data();
    return D3D_OK;
}

HResult Device::EndStateBlock(std::uint32_t* token)
{
    if (!token) return D3DERR_INVALIDCALL;
    if (!m_pRecording) return D3DERR_INVALIDCALL;
    // m_pUpdate goes back to the live state before the block is stored.
    m_pUpdate = m_pLive.get();
    // A token is the slot index plus one, so 0 is never valid. The first slot emptied by
    // DeleteStateBlock is reused: with tokens 1 and 3 in use, the next block gets token 2.
    std::size_t i = 0;
    while (i < m_stateBlocks.size() && m_stateBlocks[i])
        ++i;
    if (i == m_stateBlocks.size()) m_stateBlocks.emplace_back();
    m_stateBlocks[i] = std::move(m_pRecording);
    *token = std::uint32_t(i + 1);
    return D3D_OK;
}

HResult Device::ApplyStateBlock(std::uint32_t token)
{
    // No block can be applied, captured or deleted while a recording is open.
    if (m_pRecording || token == 0 || token > m_stateBlocks.size() || !m_stateBlocks[token - 1])
        return D3DERR_INVALIDCALL;
    m_stateBlocks[token - 1]->Apply(*this);
    return D3D_OK;
}

HResult Device::CaptureStateBlock(std::uint32_t token)
{
    if (m_pRecording || token == 0 || token > m_stateBlocks.size() || !m_stateBlocks[token - 1])
        return D3DERR_INVALIDCALL;
    // Capture reads only from the live state.
    m_stateBlocks[token - 1]->Capture(*m_pLive);
    return D3D_OK;
}

HResult Device::DeleteStateBlock(std::uint32_t token)
{
    if (m_pRecording || token == 0 || token > m_stateBlocks.size() || !m_stateBlocks[token - 1])
        return D3DERR_INVALIDCALL;
    m_stateBlocks[token - 1].reset();
    return D3D_OK;
}

HResult Device::CreateStateBlock(std::uint32_t type, std::uint32_t* token)
{
    if (!token || type < D3DSBT_ALL || type > D3DSBT_VERTEXSTATE || m_pRecording) return D3DERR_INVALIDCALL;
    auto block = std::make_unique<CStateBlock>();
    // Types from D3DSBT_ALL to D3DSBT_VERTEXSTATE are accepted. MarkType sets the block up from
    // the live state, and the block then gets a token by the same slot rule as EndStateBlock.
    block->MarkType(type, *m_pLive);
    std::size_t i = 0;
    while (i < m_stateBlocks.size() && m_stateBlocks[i])
        ++i;
    if (i == m_stateBlocks.size()) m_stateBlocks.emplace_back();
    m_stateBlocks[i] = std::move(block);
    *token = std::uint32_t(i + 1);
    return D3D_OK;
}

// ---------------------------------------------------------------- streams

HResult Device::SetStreamSource(std::uint32_t stream, VertexBuffer* vb, std::uint32_t stride)
{
    // Only stream 0 exists, and strides above 255 are refused. A stride of 0 is stored, but every
    // draw then returns INVALIDCALL.
    if (stream != 0 || stride > 255) return D3DERR_INVALIDCALL;
    if (vb) vb->AddRef();
    if (m_pUpdate->stream) m_pUpdate->stream->Release();
    m_pUpdate->stream = vb;
    m_pUpdate->stride = stride;
    m_pUpdate->streamChanged = true;
    MarkLive(kDirtyStream);
    return D3D_OK;
}

HResult Device::GetStreamSource(std::uint32_t stream, VertexBuffer** vb, std::uint32_t* stride)
{
    if (stream != 0 || !vb || !stride) return D3DERR_INVALIDCALL;
    *vb = m_pLive->stream;
    if (*vb) (*vb)->AddRef();
    *stride = m_pLive->stride;
    return D3D_OK;
}

HResult Device::SetIndices(IndexBuffer* ib, std::uint32_t baseVertexIndex)
{
    // The new buffer gets its reference before the old one is released. baseVertexIndex becomes
    // part of the vertex range that DrawIndexedPrimitive checks.
    if (ib) ib->AddRef();
    if (m_pUpdate->indices) m_pUpdate->indices->Release();
    m_pUpdate->indices = ib;
    m_pUpdate->baseVertex = baseVertexIndex;
    m_pUpdate->indicesChanged = true;
    MarkLive(kDirtyStream);
    return D3D_OK;
}

HResult Device::GetIndices(IndexBuffer** ib, std::uint32_t* baseVertexIndex)
{
    if (!ib || !baseVertexIndex) return D3DERR_INVALIDCALL;
    *ib = m_pLive->indices;
    if (*ib) (*ib)->AddRef();
    *baseVertexIndex = m_pLive->baseVertex;
    return D3D_OK;
}

// ---------------------------------------------------------------- shaders

HResult Device::CreateEngineVertexShader(EEngineVertexShader which, std::uint32_t* handle)
{
    // The engine shader must not be beyond MapHideColor.
    if (!handle || std::uint32_t(which) > std::uint32_t(EEngineVertexShader::MapHideColor))
        return D3DERR_INVALIDCALL;
    std::size_t i = 0;
    // Free slots hold 0, and the shader is stored as its id plus one in the first free slot. The
    // handle is slot * 2 + 1, so slot 0 gives 1 and slot 3 gives 7.
    while (i < m_vertexShaders.size() && m_vertexShaders[i])
        ++i;
    if (i == m_vertexShaders.size()) m_vertexShaders.push_back(0);
    m_vertexShaders[i] = std::uint32_t(which) + 1;
    *handle = std::uint32_t(i << 1) | 1u; // bit 0 tells a handle from an FVF
    return D3D_OK;
}

HResult Device::CreateEnginePixelShader(EEnginePixelShader which, std::uint32_t* handle)
{
    if (!handle || std::uint32_t(which) > std::uint32_t(EEnginePixelShader::MapMask))
        return D3DERR_INVALIDCALL;
    // Pixel handles are slot plus one with no tag bit, because 0 already means no pixel shader.
    std::size_t i = 0;
    while (i < m_pixelShaders.size() && m_pixelShaders[i])
        ++i;
    if (i == m_pixelShaders.size()) m_pixelShaders.push_back(0);
    m_pixelShaders[i] = std::uint32_t(which) + 1;
    *handle = std::uint32_t(i + 1);
    return D3D_OK;
}

HResult Device::SetVertexShader(std::uint32_t handle)
{
    // Even values are taken as FVF codes and are not checked. Odd values must name an engine
    // shader slot that is in use.
    if (handle & 1)
    {
        const std::uint32_t i = handle >> 1;
        if (i >= m_vertexShaders.size() || !m_vertexShaders[i]) return D3DERR_INVALIDCALL;
    }
    m_pUpdate->vertexShader = handle;
    m_pUpdate->vsChanged = true;
    MarkLive(kDirtyStream | kDirtyKey);
    return D3D_OK;
}

HResult Device::GetVertexShader(std::uint32_t* handle) const
{
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = m_pLive->vertexShader;
    return D3D_OK;
}

HResult Device::DeleteVertexShader(std::uint32_t handle)
{
    const std::uint32_t i = handle >> 1;
    if (!(handle & 1) || i >= m_vertexShaders.size() || !m_vertexShaders[i]) return D3DERR_INVALIDCALL;
    m_vertexShaders[i] = 0;
    // Deleting the bound shader clears it only in the live state; a recorded block may still hold
    // the handle. The freed slot is reused by the next create, so an old handle may later name a
    // different shader.
    if (m_pLive->vertexShader == handle) m_pLive->vertexShader = 0;
    return D3D_OK;
}

HResult Device::SetVertexShaderConstant(std::uint32_t reg, const void* data, std::uint32_t count)
{
    // Writing the check as count > limit - reg keeps reg + count from overflowing. For example,
    // reg = kMaxVsConstants - 2 allows a count of at most 2. Each register is 16 bytes.
    if (!data || reg >= kMaxVsConstants || count > kMaxVsConstants - reg) return D3DERR_INVALIDCALL;
    std::memcpy(m_pUpdate->vsConst[reg], data, count * 16);
    for (std::uint32_t i = 0; i < count; ++i)
        m_pUpdate->vsConstChanged.set(reg + i);
    MarkLive(kDirtyMisc);
    return D3D_OK;
}

HResult Device::GetVertexShaderConstant(std::uint32_t reg, void* data, std::uint32_t count) const
{
    if (!data || reg >= kMaxVsConstants || count > kMaxVsConstants - reg) return D3DERR_INVALIDCALL;
    // The same bounds as the setter. The values are read from the live state.
    std::memcpy(data, m_pLive->vsConst[reg], count * 16);
    return D3D_OK;
}

HResult Device::SetPixelShader(std::uint32_t handle)
{
    // Handle 0 unbinds the pixel shader. Any other handle must name a slot that is in use.
    if (handle && (handle > m_pixelShaders.size() || !m_pixelShaders[handle - 1])) return D3DERR_INVALIDCALL;
    m_pUpdate->pixelShader = handle;
    m_pUpdate->psChanged = true;
    MarkLive(kDirtyKey);
    return D3D_OK;
}

HResult Device::GetPixelShader(std::uint32_t* handle) const
{
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = m_pLive->pixelShader;
    return D3D_OK;
}

HResult Device::DeletePixelShader(std::uint32_t handle)
{
    if (handle == 0 || handle > m_pixelShaders.size() || !m_pixelShaders[handle - 1])
        return D3DERR_INVALIDCALL;
    // The slot becomes free for the next CreateEnginePixelShader. If the live state had this
    // handle bound, it falls back to 0.
    m_pixelShaders[handle - 1] = 0;
    if (m_pLive->pixelShader == handle) m_pLive->pixelShader = 0;
    return D3D_OK;
}

HResult Device::SetPixelShaderConstant(std::uint32_t reg, const void* data, std::uint32_t count)
{
    if (!data || reg >= kMaxPsConstants || count > kMaxPsConstants - reg) return D3DERR_INVALIDCALL;
    std::memcpy(m_pUpdate->psConst[reg], data, count * 16);
    // Pixel constants record their changes as a plain bit mask shifted by register number, not a
    // bitset as for vertex constants.
    for (std::uint32_t i = 0; i < count; ++i)
        m_pUpdate->psConstChanged |= 1u << (reg + i);
    MarkLive(kDirtyMisc);
    return D3D_OK;
}

HResult Device::GetPixelShaderConstant(std::uint32_t reg, void* data, std::uint32_t count) const
{
    // The same bounds as the setter. The values come from the live state.
    if (!data || reg >= kMaxPsConstants || count > kMaxPsConstants - reg) return D3DERR_INVALIDCALL;
    std::memcpy(data, m_pLive->psConst[reg], count * 16);
    return D3D_OK;
}

} // namespace plat::d3d
