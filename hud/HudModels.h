// Models on the HUD: the target panel's organisation emblem and the target
// glider, the damaged vital items, the big map's clan emblems. The HUD asks
// for a model to be drawn into a screen rectangle; the menus, which draw
// every interface model (their UIRenderObject), paint it. The program
// installs the menus' painter as it starts (g_pHudModelPainter); without one
// the HUD simply shows no models.
//
// Threads: main thread only (it draws).
#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <cstring>

// A model as the type tables keep it: a 32-byte name whose first four bytes,
// read as a signed number from 0 to 0x3000, are the model index itself.
struct SHudModel
{
    char name[32] = {};

    static SHudModel FromIndex(std::int32_t index)
    {
        SHudModel model;
        std::memcpy(model.name, &index, sizeof index);
        return model;
    }
    static SHudModel FromField(const char (&field)[32])
    {
        SHudModel model;
        std::memcpy(model.name, field, sizeof model.name);
        return model;
    }
};

class IHudModelPainter
{
public:
    virtual ~IHudModelPainter() = default;
    // The model turned by angle (radians, about its vertical axis) into
    // rect; a tint other than 0 modulates it (an emblem in its
    // organisation's colour). The viewport the device had stays.
    virtual void DrawModel(const SHudModel& model, float angle, const plat::Rect& rect, std::uint32_t tint) = 0;
};

inline IHudModelPainter* g_pHudModelPainter = nullptr;

// Draws through g_pHudModelPainter, nothing without it.
inline void DrawHudModel(const SHudModel& model, float angle, const plat::Rect& rect, std::uint32_t tint = 0)
{
    if (g_pHudModelPainter) g_pHudModelPainter->DrawModel(model, angle, rect, tint);
}

// An organisation's emblem model (-1 without one) and its colour as an
// opaque texture factor, from the organisations' table; none and white for
// a name the table does not know.
struct SOrgLook
{
    std::int32_t emblem = -1;
    std::uint32_t colour = 0xFFFFFFFFu;
};
SOrgLook OrganisationLook(const char* organisation);
