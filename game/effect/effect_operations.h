#pragma once
// The thirteen operations on effect objects. Each acts on the engine effect
// object at once, or records itself in an operate queue of the root when
// the object must not be touched now: queue A while the object is in its
// work channel, queue B while the root defers (a 3D scene frame runs
// outside the effect update). A queue that is busy or full drops the
// operation. The ...Now forms act at once whatever the state; the root's
// resets and the replay use them.
//
// A group is "marked playing" when its display flags are 3 and bit 0 is
// set on its state flags and on every emitter's flags, the engine object
// then prewarmed.

#include <cstdint>

#include "engine/core/math/matrix44.h"

namespace hxgl {
class IModelAttachment;
}  // namespace hxgl

namespace Effect {

class CNormalEffectObject;

// The first two tests of SEffectRoot::IsDeferring: a current 3D scene frame.
bool IsSceneFrameCurrent();

void PlayEffectObjectScaled(const hxgl::S_MATRIX44& matrix, CNormalEffectObject* object, float scale,
                            uint32_t viewMask);
void RestartEffectObjectScaled(CNormalEffectObject* object, float scale, uint32_t viewMask);
void StopEffectObject(CNormalEffectObject* object, bool fade);
// `second` may be null.
void StartEffectObject(CNormalEffectObject* object, const hxgl::S_MATRIX44& matrix, const hxgl::S_MATRIX44* second,
                       uint32_t value, uint32_t viewMask);
void StartEffectObjectValue(CNormalEffectObject* object, uint32_t value, uint32_t viewMask);
void StartEffectObjectAttached(CNormalEffectObject* object, hxgl::IModelAttachment* attachment, uint32_t node,
                               const hxgl::S_MATRIX44& matrix, float scale, uint32_t viewMask);
void EndEffectObject(CNormalEffectObject* object, bool fade);
void SetEffectObjectMatrix(CNormalEffectObject* object, const hxgl::S_MATRIX44& matrix);
void SetEffectObjectScale(CNormalEffectObject* object, float scale);
void SetEffectObjectColor(CNormalEffectObject* object, float c0, float c1, float c2, float c3);
void PrewarmEffectObject(CNormalEffectObject* object);
void AdvanceEffectObject(CNormalEffectObject* object, float t);
void SetEffectObjectParam0(CNormalEffectObject* object, float value);
// SetEffectObjectMatrix with the identity whose translation row is the
// position.
void SetEffectObjectPosition(CNormalEffectObject* object, float x, float y, float z, float w);

// The direct actions (no engine object: nothing).
void PlayEffectObjectScaledNow(const hxgl::S_MATRIX44& matrix, CNormalEffectObject* object, float scale,
                               uint32_t viewMask);
void RestartEffectObjectScaledNow(CNormalEffectObject* object, float scale, uint32_t viewMask);
void StopEffectObjectNow(CNormalEffectObject* object, bool fade);
void StartEffectObjectNow(CNormalEffectObject* object, const hxgl::S_MATRIX44& matrix,
                          const hxgl::S_MATRIX44* second, uint32_t value, uint32_t viewMask);
void StartEffectObjectValueNow(CNormalEffectObject* object, uint32_t value, uint32_t viewMask);
void StartEffectObjectAttachedNow(CNormalEffectObject* object, hxgl::IModelAttachment* attachment, uint32_t node,
                                  const hxgl::S_MATRIX44& matrix, float scale, uint32_t viewMask);
void EndEffectObjectNow(CNormalEffectObject* object, bool fade);
void SetEffectObjectMatrixNow(CNormalEffectObject* object, const hxgl::S_MATRIX44& matrix);
void SetEffectObjectScaleNow(CNormalEffectObject* object, float scale);
void SetEffectObjectColorNow(CNormalEffectObject* object, float c0, float c1, float c2, float c3);
void PrewarmEffectObjectNow(CNormalEffectObject* object);
void AdvanceEffectObjectNow(CNormalEffectObject* object, float t);
void SetEffectObjectParam0Now(CNormalEffectObject* object, float value);

}  // namespace Effect
