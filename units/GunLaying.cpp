/*
 * Lays a gun on a target and places, draws and checks it. StepYaw and StepPitch move the caller's
 * laying state towards a direction each frame by changing a turn rate, and DampLaying bleeds that
 * rate off. The model helpers find parts and mount matrices of loaded models, with fallbacks while
 * a model is still loading. IsShotClear tests the line of fire. The laying state and gains are the
 * caller's; nothing is kept here.
 */
#include "units/GunLaying.h"

#include "foundation/Graphic.h"
#include "graphics/ComplexObject.h"
#include "graphics/ModelManager.h"
#include "location/Location.h"
#include "units/Gun.h"
#include "world/KindManagers.h"
#include "world/MMObject.h"
#include "world/ObjectList.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr float kPi = std::numbers::pi_v<float>;
// Slightly more than pi: an error just past the half turn is not flipped,
// so a target straight behind does not make the gun hunt between sides.
constexpr float kYawErrorLimit = 3.1730084f;

float Sign(float x)
{
    return x < 0.0f ? -1.0f : 1.0f;
}

// Null for a negative id, without a model manager, or when the model is not a complex object.
CComplexObject* LoadedModel(std::int32_t id)
{
    if (id < 0 || !g_pModelManager) return nullptr;
    return dynamic_cast<CComplexObject*>(g_pModelManager->GetModelForce(id));
}
} // namespace

// Exponential decay scaled by dt, so damping does not hang on frame rate: with dt 0.05 the pitch
// rate halves (2 to the 1) and the yaw rate drops by about 2.83 (2 to the 1.5); the 1e-10 term
// only matters for huge rates.
void DampLaying(SGunLaying& s, float dt)
{
    s.m_fPitchRate /= std::exp2(20.0f * dt * (1.0f + std::fabs(s.m_fPitchRate) * 1e-10f));
    s.m_fYawRate /= std::exp2(30.0f * dt * (1.0f + std::fabs(s.m_fYawRate) * 1e-10f));
}

float StepYaw(SGunLaying& s, const CVector& d, float r, float dt, const SLayingGains& g)
{
    // Bearing to the target from atan2 of x over y, turned by a half turn, less the current yaw;
    // the loops bring it within about plus or minus pi.
    float error = std::atan2(d.x, d.y) + kPi - s.m_fYaw;
    while (error > kYawErrorLimit)
        error -= 2.0f * kPi;
    while (error < -kYawErrorLimit)
        error += 2.0f * kPi;
    // Within 0.1 r of the goal the rate grows with the error; farther out it grows at the fixed
    // yawFar times r, so with r 1 an error of 0.05 uses yawNear and 0.5 uses yawFar. The returned
    // error is the one before this step.
    if (std::fabs(error) <= 0.1f * r)
        s.m_fYawRate += g.yawNear * dt * error;
    else
        s.m_fYawRate += Sign(error) * dt * g.yawFar * r;
    s.m_fYawRate = std::clamp(s.m_fYawRate, -5.0f, 5.0f);
    s.m_fYaw += dt * s.m_fYawRate;
    return error;
}

float StepPitch(SGunLaying& s, const CVector& d, float r, float dt, float down, float up,
                const SLayingGains& g)
{
    const float lengthSq = d.LengthSq();
    // A direction of length 1 or less leaves pitch and its rate untouched and reports no error.
    if (lengthSq <= 1.0f) return 0.0f;
    const float z = std::clamp(d.z / std::sqrt(lengthSq), -1.0f, 1.0f);
    const float goal = std::clamp(-std::asin(z), std::min(down, up), std::max(down, up));
    const float error = goal - s.m_fPitch;
    if (std::fabs(error) <= 0.1f * r)
        s.m_fPitchRate += g.pitchNear * dt * error;
    else
        s.m_fPitchRate += Sign(error) * dt * g.pitchFar * r;
    s.m_fPitch += dt * s.m_fPitchRate;
    // Unlike StepYaw, this returns the error left after the step, and the pitch rate has no limit.
    return goal - s.m_fPitch;
}

float WrapPi(float a)
{
    while (a > kPi)
        a -= 2.0f * kPi;
    while (a < -kPi)
        a += 2.0f * kPi;
    return a;
}

// Divides the rotation rows by the first row's length, so a uniform scale of 2 becomes 1;
// translation is kept, and a zero first row leaves the matrix unchanged.
CMatrix RemoveScale(const CMatrix& placement)
{
    CMatrix m = placement;
    const float length = std::sqrt(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1] + m.m[0][2] * m.m[0][2]);
    if (length > 0.0f)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m.m[r][c] /= length;
    return m;
}

CMatrix YawMatrix(float yaw, const CVector& at)
{
    CMatrix m(1.0f);
    m.SetRotationZ(yaw);
    m.SetTranslation(at);
    return m;
}

void DrawLaidGun(CGun& gun, const CMatrix& yaw, const CMatrix& mount, int detailLevel)
{
    gun.ShowFireLight(yaw, mount);
    gun.SetBarrelMatrices(yaw, mount);
    gun.Draw(yaw, mount, detailLevel, nullptr);
}

// Only the fallback translation when the model is not loaded, the part is negative or out of
// range, or it has no mesh; otherwise the part's transform at state k clamped to 0..1.
CMatrix MuzzleMount(std::int32_t model, std::int32_t part, const STransData& trans, float k,
                    const CVector& fallback)
{
    CMatrix mount(1.0f);
    mount.SetTranslation(fallback);
    CComplexObject* object = part >= 0 ? LoadedModel(model) : nullptr;
    if (!object || part >= object->GetPartCount()) return mount;
    CModel* m = object->GetPart(part).m_pModel.get();
    if (!m) return mount;
    float state[4] = {std::clamp(k, 0.0f, 1.0f), 0.0f, 0.0f, 0.0f};
    GetTransMatrix(&mount, m, trans.iOrigin, trans.iForward, trans.iRight, trans.iTop, state);
    return mount;
}

// A found part can still come back with geometry 0 when it has no mesh or no transform data was
// made.
std::int32_t FindModelPart(std::int32_t model, const char* name, STransData* trans, std::uint8_t* geometry)
{
    if (geometry) *geometry = 0;
    CComplexObject* object = LoadedModel(model);
    if (!object) return -1;
    const std::int32_t part = object->FindObject(name);
    if (part < 0) return -1;
    CModel* m = object->GetPart(part).m_pModel.get();
    if (m && trans && CreateTransData(m, trans) && geometry) *geometry = 1;
    return part;
}

CVector PartMinCorner(std::int32_t model, const char* name)
{
    CVector lo, hi;
    if (CComplexObject* object = LoadedModel(model)) PartCorners(*object, name, lo, hi);
    return lo;
}

float ModelRadius(std::int32_t model)
{
    return model >= 0 && g_pModelManager ? g_pModelManager->GetModelScale(model) : 1.0f;
}

// Terrain blocks only when the location has cells; the object ray runs 10 units past distance and
// skips self, and the shot is clear only when the object it reports is target.
bool IsShotClear(const CVector& muzzle, const CVector& direction, float distance, CMMObject* self,
                 CMMObject* target)
{
    CVector point;
    if (g_Location.m_nCellsX > 0 && g_Location.GetRayIntersection(muzzle, direction, distance, &point))
        return false;
    CMMObject* hit = nullptr;
    g_ObjectList.GetRayIntersection(&muzzle, &direction, distance + 10.0f, &point, self, &hit);
    return hit == target;
}
