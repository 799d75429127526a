/*
 * Turns a placed light's 32-byte creation name into a point light and registers it with the light
 * ware each frame. Init takes default parameters for a name the light manager knows, otherwise
 * reads the bytes as a parameter block, then derives range, attenuation and colours; PreDraw
 * rescales the colours when a period is set.
 */
#include "world/LightObject.h"

#include "foundation/ErrorLog.h"
#include "foundation/GameTime.h"
#include "world/LightWare.h"
#include "world/ObjectManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace plat::d3d;

CLightObject::CLightObject()
{
    m_nType = OBJ_LIGHT;
    m_bShown = 1;
    m_bPreDrawVisible = 1;
    m_bPreDrawInvisible = 1;
    m_fRadius = 10.0f;
}

void CLightObject::Init(const CMatrix& placement, const char (&name)[32])
{
    SetMatrix(placement);
    m_Params = SParams{};
    // One byte longer and zeroed, so a name that fills all 32 bytes still ends in a terminator.
    char text[33] = {};
    std::memcpy(text, name, 32);
    if (!g_LightManager.Contains(text))
    {
        SParams block;
        std::memcpy(&block, name, sizeof block);
        const float values[] = {block.range,    block.ambient,     block.diffuse,
                                block.specular, block.attenuation, block.period};
        // A damaged block would make every lit object black or flicker
        // without end: such a light keeps the plain defaults.
        if (std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); }))
            m_Params = block;
        else
            g_ErrorLog.LogError("CLightObject::Init: light %s has a damaged parameter block, the defaults taken",
                                m_szGameId);
    }
    m_Light = SLight{};
    m_Light.Type = D3DLIGHT_POINT;
    const CVector p = GetPosition();
    m_Light.Position = {p.x, p.y, p.z};
    m_Light.Range = std::max(m_Params.range, kMinRange);
    m_Light.Attenuation0 = 1.0f;
    m_Light.Attenuation1 = m_Params.attenuation * 0.01f;
    // With the defaults (attenuation 3, range 100) this gives Attenuation1 0.03, a2 0.003 and
    // Attenuation2 0.000009; ranges below 10 are raised to 10 first.
    const float a2 = m_Params.attenuation / m_Light.Range * 0.1f;
    m_Light.Attenuation2 = a2 * a2;
    SetColours(1.0f);
}

void CLightObject::SetColours(float k)
{
    const std::uint32_t c = m_Params.colour;
    const float r = float((c >> 16) & 0xFF) / 255.0f, g = float((c >> 8) & 0xFF) / 255.0f,
                b = float(c & 0xFF) / 255.0f, a = float(c >> 24) / 255.0f;
    // Alpha is not scaled, and the ambient colour uses 40% of its strength.
    const auto scaled = [&](float f) { return SColorValue{r * f * k, g * f * k, b * f * k, a}; };
    m_Light.Diffuse = scaled(m_Params.diffuse);
    m_Light.Specular = scaled(m_Params.specular);
    m_Light.Ambient = scaled(m_Params.ambient * 0.4f);
}

void CLightObject::SetPosition(CVector v)
{
    m_Light.Position = {v.x, v.y, v.z};
    CMMObject::SetPosition(v);
}

void CLightObject::PreDraw()
{
    XTRACE("CLightObject::PreDraw");
    if (m_Params.period != 0.0f)
        SetColours(float((std::sin(g_GameTime * 2.0 * 3.14159265358979 / double(m_Params.period)) + 2.0) * 0.5));
    // The light ware keeps the address of m_Light, so this object must outlive the frame's
    // lighting.
    g_LightWare.AddLight(&m_Light, 1.0f);
}
