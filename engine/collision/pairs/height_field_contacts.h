#pragma once
// The contact sets of a height field with a box, sphere, cylinder,
// capsule, triangle or convex body: the terrain sampled straight under
// each point of the partner's lowest feature, at most four contacts, in
// world coordinates. A mesh on a height field has no contact set.
//
// Each contact: the partner's point, the terrain point (w 1), the negated
// surface normal (from the partner into the terrain, fourth word 0), the
// partner's feature id ((index & 0x3FFF) << 3 | 2) and the terrain's
// ((case << 28) | ((cell & 0x1FFFFFF) << 3) | 3).

#include <cstdint>

#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/geometry_records.h"
#include "engine/collision/shape_data.h"
#include "engine/collision/shape_dispatch.h"
#include "engine/core/math/shape_records.h"

namespace hxgl {

uint32_t HeightFieldFeatureId(uint32_t cell, int32_t triangleCase);
uint32_t HeightFieldPartnerFeatureId(uint32_t index);

// One contact into `contact` when the sphere's lowest point lies strictly
// below the surface; returns 0 or 1.
int32_t ContactSphereHeightField(S_CE_CONTACT* contact, const S_CE_SPHERE* sphere,
                                 const S_CE_HEIGHTFIELD_DATA* field, uint32_t partnerIndex);
// Each returns the number of contacts written from the first slot on.
int32_t ContactsBoxHeightField(S_CE_CONTACT_SET* set, const S_ORIENTED_BOX* box, const S_CE_HEIGHTFIELD_DATA* field);
int32_t ContactsCylinderHeightField(S_CE_CONTACT_SET* set, const S_CE_CYLINDER* cylinder,
                                    const S_CE_HEIGHTFIELD_DATA* field);
// One end sphere each: index 0 the +axis end, 1 the -axis end; the second
// contact follows the first without a gap. Stores the count in the set.
int32_t ContactsCapsuleHeightField(S_CE_CONTACT_SET* set, const S_CE_CAPSULE* capsule,
                                   const S_CE_HEIGHTFIELD_DATA* field);
int32_t ContactsTriangleHeightField(S_CE_CONTACT_SET* set, const S_PLANE_TRIANGLE* triangle,
                                    const S_CE_HEIGHTFIELD_DATA* field);
int32_t ContactsConvexHeightField(S_CE_CONTACT_SET* set, const S_CE_CONVEX_DATA* convex,
                                  const S_CE_HEIGHTFIELD_DATA* field);

// The dispatch's entry: the partner first, the height field second; the
// marker byte 1.
int32_t HeightFieldPairContactsEntry(S_CE_CONTACT_SET* set, const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                                     int32_t swapped);

}  // namespace hxgl
