// A mechanoid for a mech record that only has to have one: it runs, costs,
// writes and reads nothing.
#pragma once

#include "world/WorldSeams.h"

#include <cstdint>

namespace worldtest
{
class CNoMechanoid : public IWorldMechanoid
{
public:
    void Run(float) override {}
    float GetPrice(bool) override { return 0.0f; }
    void SaveToStream(CMemStream&) override {}
    void LoadFromStream(CMemStream&) override {}
    void SetPendingValues(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    std::uint32_t GetStreamValue() override { return 0; }
};
} // namespace worldtest
