/*
 * Pins how an attachment record turns its sources into a current matrix, and two successive
 * matrices into a velocity. ComposeFromNodes builds a matrix out of one or two models, Advance and
 * Follow take over a plain float matrix and divide the change by the time step, and
 * CheckAttachments binds the record's indices to models held in a container's table. The records
 * come from one helper that leaves both indices at -1 and the current matrix at identity, so a
 * test fills in just the sources it needs before the call. Sources are held as bare pointers, so
 * the matrices and models must outlive the record's use.
 */
#include "engine/effect/attachment_transform.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/effect/effect_container.h"
#include "engine/scene/model_attachment.h"

namespace hxgl {
namespace {

// A model whose node n sits at translation (n, 0, 0) times `scale`.
class AttachTestModel : public IModelAttachment {
 public:
  void GetNodeMatrix(uint32_t node, S_MATRIX44* out) const override {
    *out = matrix;
    // Node 0 keeps the translation stored in `matrix`, which lets a test place the model freely;
    // another node replaces x alone and keeps y and z.
    if (node != 0) out->m[3][0] = static_cast<float>(node);
  }
  void GetNodeInverseMatrix(uint32_t, S_MATRIX44*) const override {}
  void MultiplyByNodeMatrix(uint32_t, S_MATRIX44*, const S_MATRIX44*) const override {}
  void GetNodeState(uint32_t, S_MATRIX44*) const override {}
  S_MATRIX44* GetNodeMatrixPointer(uint32_t) override { return nullptr; }
  S_MATRIX44 matrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
};

AttachmentTransform AttachMake(int16_t kind, uint16_t mode) {
  AttachmentTransform t;
  std::memset(&t, 0, sizeof t);
  t.TransformKind = kind;
  t.TransformMode = mode;
  t.AttachmentA = -1;
  t.AttachmentB = -1;
  // Elements 0, 5, 10 and 15 are the diagonal, so the zeroed matrix becomes the identity.
  for (int i = 0; i < 4; ++i) t.CurrentMatrix[i * 5] = 1.0f;
  return t;
}

TEST(AttachmentTransformTest, FollowedMatrixGivesVelocity) {
  AttachmentTransform t = AttachMake(ATTACHMENT_FOLLOW_MATRIX, 0);
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  t.NodeSourceA = m;
  AttachmentTransform::Advance(&t, 0.5f);
  for (float v : t.VelocityMatrix) EXPECT_EQ(v, 0.0f);  // the same matrix twice
  // The record points at m, so a change made in place is picked up by the next Advance without
  // attaching again.
  m[12] = 1.0f;
  AttachmentTransform::Advance(&t, 0.5f);
  // The x translation went from 0 to 1 in half a second: (1 - 0) / 0.5 = 2. The other elements did
  // not change.
  const float expected[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(t.VelocityMatrix[i], expected[i], 1e-6f) << i;
  EXPECT_EQ(t.CurrentMatrix[12], 1.0f);
  EXPECT_EQ(t.InverseMatrix[12], -1.0f);
  // The velocity's upper rows are zero, so the point's position drops out and its w of 1 picks up
  // the translation row: 1 x 2 = 2.
  const S_VECTOR4 v = AttachmentTransform::VelocityAt(&t, {5, 6, 7, 1});
  EXPECT_FLOAT_EQ(v.x, 2.0f);
  // Without a pointer the matrix stays, so the velocity is zero.
  t.NodeSourceA = nullptr;
  AttachmentTransform::Advance(&t, 0.5f);
  EXPECT_EQ(t.CurrentMatrix[12], 1.0f);
  EXPECT_NEAR(t.VelocityMatrix[12], 0.0f, 1e-6f);
}

TEST(AttachmentTransformTest, FollowRemembersTheFirstMatrix) {
  AttachmentTransform t = AttachMake(ATTACHMENT_FOLLOW_MATRIX, 0);
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
  // The record still holds the identity here. Measured against that, the velocity would be 3 / 0.5
  // = 6, but the first matrix followed has no predecessor and gives zero.
  AttachmentTransform::Follow(&t, m, 0.5f);
  EXPECT_EQ(t.NodeSourceA, m);
  EXPECT_EQ(t.VelocityMatrix[12], 0.0f);
  float n[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 0, 0, 1};
  AttachmentTransform::Follow(&t, n, 0.5f);
  // The second call passes a different array, yet the motion is measured from the first one: (4 -
  // 3) / 0.5 = 2.
  EXPECT_NEAR(t.VelocityMatrix[12], 2.0f, 1e-6f);
  EXPECT_EQ(t.CurrentMatrix[12], 4.0f);
}

TEST(AttachmentTransformTest, ReattachGivesZeroVelocity) {
  CEffectContainer group;
  AttachTestModel first;
  AttachTestModel second;
  second.matrix.m[3][1] = 10.0f;
  group.attachments[2] = &first;
  group.attachments[3] = &second;
  AttachmentTransform t = AttachMake(ATTACHMENT_COMPOSE_FROM_NODES, 0x100);  // translation from A
  t.AttachmentA = 2;
  // The result tells whether the binding changed: true when index 2 is first resolved, false when
  // the same index is checked again.
  EXPECT_TRUE(AttachmentTransform::CheckAttachments(&t, &group));
  EXPECT_FALSE(AttachmentTransform::CheckAttachments(&t, &group));
  t.AttachmentA = 3;
  EXPECT_TRUE(AttachmentTransform::CheckAttachments(&t, &group));
  EXPECT_EQ(t.CurrentMatrix[13], 10.0f);
  // The translation jumped from 0 to 10 in y, but a change of model is not motion, so no velocity
  // may come of it.
  for (float v : t.VelocityMatrix) EXPECT_EQ(v, 0.0f);
  t.AttachmentA = 99;  // outside the table: no attachment
  EXPECT_TRUE(AttachmentTransform::CheckAttachments(&t, &group));
  EXPECT_EQ(t.NodeSourceA, nullptr);
  // A followed matrix stays followed.
  AttachmentTransform follow = AttachMake(ATTACHMENT_FOLLOW_MATRIX, 0);
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  follow.NodeSourceA = m;
  follow.AttachmentA = 2;
  // Index 2 names a filled table entry, yet this kind must keep its float matrix: replacing the
  // pointer with a model would change what NodeSourceA points to.
  EXPECT_FALSE(AttachmentTransform::CheckAttachments(&follow, &group));
  EXPECT_EQ(follow.NodeSourceA, m);
}

TEST(AttachmentTransformTest, ComposedRotationModes) {
  AttachTestModel model;
  // With B at node 1 the direction from A is (1, 0, 0), which becomes the third row. The second
  // row stays (0, 1, 0) and the first is their cross product, (0, 0, -1). Span is the distance
  // between the two, and at distance 0 there is no direction, so A's rows stay.
  const struct Case {
    const char* name;
    uint16_t mode;
    uint32_t nodeB;
    float rows[3][3];
    float span;
  } cases[] = {
      {"align toward +x", 0x40, 1, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, 1.0f},
      {"align same node", 0x40, 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0.0f},
      {"aim ahead keeps A", 0x30, 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0.0f},
      {"aim toward +x", 0x30, 1, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AttachmentTransform t = AttachMake(ATTACHMENT_COMPOSE_FROM_NODES, c.mode);
    t.NodeSourceA = &model;
    t.NodeSourceB = &model;
    t.NodeB = c.nodeB;
    S_MATRIX44 m;
    AttachmentKinds::ComposeFromNodes(&t, &m);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j], c.rows[i][j], 1e-6f) << i << j;
    }
    EXPECT_NEAR(t.Span, c.span, 1e-6f);
  }
  // Aim straight behind A's third axis: the half turn.
  AttachTestModel behind;
  // The direction (0, 0, -1) becomes the third row; crossing (0, 1, 0) with it gives (-1, 0, 0)
  // for the first.
  behind.matrix.m[3][2] = -2.0f;
  AttachmentTransform t = AttachMake(ATTACHMENT_COMPOSE_FROM_NODES, 0x30);
  t.NodeSourceA = &model;
  t.NodeSourceB = &behind;
  t.AttachmentB = 1;
  S_MATRIX44 m;
  AttachmentKinds::ComposeFromNodes(&t, &m);
  EXPECT_EQ(m.m[0][0], -1.0f);
  EXPECT_EQ(m.m[1][1], 1.0f);
  EXPECT_EQ(m.m[2][2], -1.0f);
  EXPECT_EQ(t.Span, 2.0f);
  // Align with B straight along A's second axis keeps A's rows.
  AttachTestModel above;
  // B lies along the axis that the turn goes around, which leaves no sideways direction to face.
  above.matrix.m[3][1] = 3.0f;
  t = AttachMake(ATTACHMENT_COMPOSE_FROM_NODES, 0x40);
  t.NodeSourceA = &model;
  t.NodeSourceB = &above;
  t.AttachmentB = 1;
  AttachmentKinds::ComposeFromNodes(&t, &m);
  EXPECT_EQ(m.m[0][0], 1.0f);
  EXPECT_EQ(m.m[2][2], 1.0f);
}

TEST(AttachmentTransformTest, ScaleAndTranslationSources) {
  AttachTestModel model;
  model.matrix = {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {5, 6, 7, 1}}};
  AttachTestModel other;
  other.matrix = {{{0, 5, 0, 0}, {-6, 0, 0, 0}, {0, 0, 7, 0}, {8, 9, 10, 1}}};
  // The hex digits of the mode work separately: the lowest picks the scale, the next the rotation
  // and the third the translation, with 1 for A and 2 for B. In 0x021 B's second row (-6, 0, 0)
  // becomes the unit row (-1, 0, 0) and takes A's scale of 3, giving (-3, 0, 0).
  const struct Case {
    uint16_t mode;
    float rows[3][3];
    float translation[3];
  } cases[] = {
      {0x001, {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}, {0, 0, 0}},   // pure scale
      {0x011, {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}, {0, 0, 0}},   // A's rows unnormalised
      {0x010, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}},   // A's rows normalised, no scale
      {0x110, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {5, 6, 7}},   // with A's translation
      {0x202, {{5, 0, 0}, {0, 6, 0}, {0, 0, 7}}, {8, 9, 10}},  // B's scale and translation
      {0x222, {{0, 5, 0}, {-6, 0, 0}, {0, 0, 7}}, {8, 9, 10}},  // B's rows unnormalised
      {0x021, {{0, 2, 0}, {-3, 0, 0}, {0, 0, 4}}, {0, 0, 0}},  // B's unit rows, A's scale
      {0x012, {{5, 0, 0}, {0, 6, 0}, {0, 0, 7}}, {0, 0, 0}},   // A's unit rows, B's scale
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    AttachmentTransform t = AttachMake(ATTACHMENT_COMPOSE_FROM_NODES, c.mode);
    t.NodeSourceA = &model;
    t.NodeSourceB = &other;
    S_MATRIX44 m;
    AttachmentKinds::ComposeFromNodes(&t, &m);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(m.m[i][j], c.rows[i][j]) << i << j;
      EXPECT_FLOAT_EQ(m.m[3][i], c.translation[i]) << i;
    }
    EXPECT_FLOAT_EQ(m.m[3][3], 1.0f);
  }
}

}  // namespace
}  // namespace hxgl
