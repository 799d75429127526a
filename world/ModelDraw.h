// What every object's drawing does with the device and the model list: the
// world transform set from an object's matrix, a model's world matrix from
// a frame's axes, and a model id looked up as a complex model. The device
// and list calls do nothing without a device or a model list (tools and
// tests run without them).
// Threads: main thread.
#pragma once

#include "foundation/Vector.h"

#include <cstdint>

class CComplexObject;

void SetWorldTransform(const CMatrix& m);
// A model stood along a frame's axes (a frame keeps them in its matrix's
// columns): the model's x along side, its y along up, its z (its front)
// along forward, each times scale, at a point; the axes are the rows.
CMatrix AxesModelMatrix(const CVector& side, const CVector& up, const CVector& forward, const CVector& at,
                        float scale);
// Null for a negative id, without a model list, or for a model of another kind.
CComplexObject* GetComplexModel(std::int32_t id);
