/*
 * Draws boxes and spheres by stretching the unit figures kept in the global draw record. DrawBox
 * and DrawSphere reduce their shape to a centre and a scale per axis and meet in DrawScaledFigure,
 * which sets the world matrix, commits the shader and draws on the record's own device. DrawBoxOf
 * first turns an oriented box into two corners and goes on through DrawBox. The record has to
 * exist before a call; otherwise the result is false.
 */
#include "engine/gfx/hxgl_ut_draw_utility.h"

#include <cmath>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/shape_records.h"
#include "engine/gfx/figure.h"
#include "engine/gfx/hxgl_ut_draw_records.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"

namespace HxglUT {

namespace {

// Scale (sx, sy, sz) then translation (x, y, z) as the shader's
// local-to-world matrix.
bool DrawScaledFigure(DRAW_UTILITY_RESOURCE_ID id, const float scale[3], const float centre[3],
                      hxgl::CShader* shader) {
  S_DRAW_RECORD* record = GetDrawRecord();
  if (record == nullptr || shader == nullptr || record->device == nullptr) return false;
  hxgl::CFigureBase* figure = record->resources[id];
  hxgl::CShaderStateManager* manager =
      shader->manager != nullptr ? shader->manager : hxgl::CShaderStateManager::Current();
  if (figure == nullptr || manager == nullptr) return false;
  hxgl::S_MATRIX44 world = {};
  for (int r = 0; r < 3; ++r) {
    // Points are row vectors here, so row 3 carries the translation: the unit box's corner (1, 1,
    // 1) lands on centre + scale.
    world.m[r][r] = scale[r];
    world.m[3][r] = centre[r];
  }
  world.m[3][3] = 1.0f;
  manager->SetLocalToWorld(world);
  shader->CommitChanges();
  return figure->Draw(record->device);
}

}  // namespace

bool DrawBox(const hxgl::S_VECTOR4 corners[2], hxgl::CShader* shader) {
  if (corners == nullptr) return false;
  const hxgl::S_VECTOR4& a = corners[0];
  const hxgl::S_VECTOR4& b = corners[1];
  const float centre[3] = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
  // Half the difference, because the unit box is already 2 wide: corners at x = 0 and 4 give
  // centre 2 and scale 2.
  const float scale[3] = {(b.x - a.x) * 0.5f, (b.y - a.y) * 0.5f, (b.z - a.z) * 0.5f};
  return DrawScaledFigure(DRAW_UTILITY_Box, scale, centre, shader);
}

bool DrawBoxOf(const hxgl::S_ORIENTED_BOX* box, hxgl::CShader* shader) {
  if (box == nullptr) return false;
  const hxgl::S_VECTOR4* axes[3] = {&box->axis_x, &box->axis_y, &box->axis_z};
  const float half[3] = {box->half_extents.x, box->half_extents.y, box->half_extents.z};
  float reach[3] = {0.0f, 0.0f, 0.0f};
  for (int k = 0; k < 3; ++k) {
    // Absolute values add up the axes' largest reach: half extents of 1 turned 45 degrees about z
    // reach 0.707 + 0.707 = 1.414 in x.
    reach[0] += std::fabs(axes[k]->x) * half[k];
    reach[1] += std::fabs(axes[k]->y) * half[k];
    reach[2] += std::fabs(axes[k]->z) * half[k];
  }
  const hxgl::S_VECTOR4 corners[2] = {
      {box->centre.x - reach[0], box->centre.y - reach[1], box->centre.z - reach[2], 1.0f},
      {box->centre.x + reach[0], box->centre.y + reach[1], box->centre.z + reach[2], 1.0f}};
  return DrawBox(corners, shader);
}

bool DrawSphere(const hxgl::S_VECTOR4* sphere, hxgl::CShader* shader) {
  if (sphere == nullptr) return false;
  const float centre[3] = {sphere->x, sphere->y, sphere->z};
  const float scale[3] = {sphere->w, sphere->w, sphere->w};
  return DrawScaledFigure(DRAW_UTILITY_Sphere, scale, centre, shader);
}

}  // namespace HxglUT
