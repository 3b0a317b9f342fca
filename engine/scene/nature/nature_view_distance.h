#pragma once
// The view distance of the grass and the sea: how far out both are drawn.
// The shell sets it once at start-up from the quality setting (60,000 times
// the render scale); until then it holds the value of the default settings.

namespace hxgl {

inline constexpr float kDefaultNatureViewDistance = 30000.0f;

float GetNatureViewDistance();
// Values that are not above 0 (or not numbers) are ignored.
void SetNatureViewDistance(float distance);

}  // namespace hxgl
