// CLightObject: a placed light source (type 19), created by the light
// manager for every record of the light block. The record's 32-byte name is
// the light's parameter block (below) unless it is one of the manager's type
// names, which give a plain white light of range 100. Each frame the light
// registers itself with the light ware, pulsing when it has a period, so
// the ground and the objects around it are lit by night.
//
// Threads: main thread.
#pragma once

#include "platform/d3d8/D3D8Types.h"
#include "world/MMObject.h"

#include <cstdint>

class CLightObject : public CMMObject
{
public:
    static constexpr float kMinRange = 10.0f;

    // The parameter block as a location record carries it in its name
    // (eight 4-byte words, no padding).
    struct SParams
    {
        std::uint32_t colour = 0xFFFFFFu; // ARGB
        float range = 100.0f;
        float ambient = 1.0f;
        float diffuse = 1.0f;
        float specular = 1.0f;
        float attenuation = 3.0f;
        float period = 0.0f;
        std::uint32_t unused = 0;
    };
    static_assert(sizeof(SParams) == 32);

    CLightObject();

    // Placement and the light record from the creation name's 32 bytes.
    void Init(const CMatrix& placement, const char (&name)[32]);
    void SetPosition(CVector v) override;
    // Pulses the colours when the light has a period and registers it.
    void PreDraw() override;

    SParams m_Params;
    plat::d3d::SLight m_Light{};

private:
    // The three colours of the record at the given strength.
    void SetColours(float k);
};
