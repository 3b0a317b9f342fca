/*
 * A star shader is created from the test library and driven through BeginStars, DrawStars and
 * EndStars, while the captured device calls and the shader's registers are checked. DrawStars has
 * to sit between the other two, which switch a render state on and off around it. The field
 * supplies the rotation, brightness and vertices, and the camera supplies the eye position and the
 * view projection.
 */
#include "engine/scene/nature/star_shader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/threads/shadow_cascade_set.h"
#include "engine/gfx/shader_state_manager.h"
#include "engine/scene/camera.h"
#include "engine/scene/nature/sky_shader_terms.h"
#include "engine/scene/nature/star_field.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/nature/nature_shader_test_support.h"
#include "tools/data_writers/star_file_writer.h"

namespace hxgl {
namespace {

class StarShaderTest : public test::GfxDeviceTest {
 protected:
  void SetUp() override {
    test::GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    const std::vector<uint8_t> image = test::NatureShaderLibrary();
    stars_ = static_cast<CStarShader*>(CreateStarShader(image.data(), static_cast<uint32_t>(image.size()), device_,
                                                        false, kSkyPlanetRadius, kSkyAtmosphereThickness));
    ASSERT_NE(stars_, nullptr);
    // The eye sits away from the origin with a different value on each axis, so a missing or
    // swapped translation shows up in the matrices.
    camera_.Setup({10, 250, -4, 1}, {10, 250, 6, 1}, {0, 1, 0, 0}, 0.0f, 1.0f, 1.0f, 1000.0f, 1.5f, 0.0f);
  }
  void TearDown() override {
    // Field and shader were made on the base fixture's device, so they are released before its
    // TearDown runs.
    if (field_ != nullptr) ReleaseStarField(field_);
    if (stars_ != nullptr) stars_->Release();
    test::GfxDeviceTest::TearDown();
  }
  // The field is stored for TearDown to release. A test that loads again must first release the
  // old field and clear field_, or the earlier reference is lost.
  StarField* Load(uint32_t count) {
    std::vector<datawriters::StarRecord> records(count, {0.0f, 100.0f, 0.0f, 2.0f, 0xFFFFFFFFu});
    const std::vector<uint8_t> bytes = datawriters::BuildStarFile(records);
    CByteArrayInputStream stream;
    stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    field_ = CreateStarField(&stream, nullptr, device_, GetSystemAllocator());
    return field_;
  }
  S_VECTOR4 Entry(int32_t i) const { return test::OwnEntry(stars_, i); }

  CStarShader* stars_ = nullptr;
  StarField* field_ = nullptr;
  CCamera camera_;
};

TEST_F(StarShaderTest, LoadingBuildsTheTwinkleRows) {
  EXPECT_EQ(stars_->twinkleRows[0], 0.8f);
  // Neighbouring rows share one value.
  EXPECT_EQ(stars_->twinkleRows[3], stars_->twinkleRows[4]);
  // The register entries point at the shader's own arrays instead of holding copies, so the arrays
  // must stay in place as long as the block uses them.
  EXPECT_EQ(stars_->ownBlock->Entries()[STAR_TWINKLE].data, stars_->twinkleRows);
  EXPECT_EQ(stars_->ownBlock->Entries()[STAR_MATRIX].data, stars_->starMatrix);
}

TEST_F(StarShaderTest, StarsAreDrawnAroundTheEyeBetweenBeginAndEnd) {
  StarField* field = Load(3);
  ASSERT_NE(field, nullptr);
  field->brightness = 0.5f;
  // Calls made while loading are dropped, so the counts below cover just the drawing.
  capture_.ClearCalls();
  ASSERT_TRUE(stars_->BeginStars());
  EXPECT_EQ(Calls("SetRenderState 156 1").size(), 1u);
  stars_->DrawStars(*field, camera_.params);
  ASSERT_EQ(Calls("DrawPrimitive").size(), 1u);

  // The expected world is the field's rotation with the eye as its translation, which keeps the
  // stars centred on the viewer however far the camera moves.
  S_MATRIX44 world = field->rotation, clip;
  world.m[3][0] = 10;
  world.m[3][1] = 250;
  world.m[3][2] = -4;
  MatrixMultiply4x4(&clip, &world, &camera_.params.viewProjection);
  for (int c = 0; c < 4; ++c) {
    // The matrix is stored transposed: clip column 0 fills elements 0 to 3 and column 3 fills
    // elements 8 to 11.
    EXPECT_FLOAT_EQ(stars_->starMatrix[c], clip.m[c][0]);
    EXPECT_FLOAT_EQ(stars_->starMatrix[8 + c], clip.m[c][3]);  // w, not z
  }
  EXPECT_EQ(Entry(STAR_PARAM).z, 0.5f);
  // The shell offset is the negated sum of the planet radius and the eye height, here 250.
  EXPECT_FLOAT_EQ(Entry(STAR_SHELL).x, -(kSkyPlanetRadius + 250.0f));
  EXPECT_EQ(stars_->manager->BoneRows()[3], 10.0f);  // the world's translation, transposed

  stars_->EndStars();
  EXPECT_EQ(Calls("SetRenderState 156 0").size(), 1u);
  EXPECT_EQ(stars_->passState, -1);
  // The second call finds no open pass and must not touch the render state again, so the count
  // stays at one.
  stars_->EndStars();  // once per begin
  EXPECT_EQ(Calls("SetRenderState 156 0").size(), 1u);
}

TEST_F(StarShaderTest, NoStarsOrNoBrightnessDrawNothing) {
  // The first round has full brightness but no stars, the second has stars but zero brightness.
  // Either one is enough to suppress the draw.
  for (const uint32_t count : {0u, 3u}) {
    StarField* field = Load(count);
    ASSERT_NE(field, nullptr);
    if (count != 0) field->brightness = 0.0f;
    capture_.ClearCalls();
    ASSERT_TRUE(stars_->BeginStars());
    stars_->DrawStars(*field, camera_.params);
    stars_->EndStars();
    EXPECT_TRUE(Calls("DrawPrimitive").empty());
    ReleaseStarField(field);
    // Cleared so that TearDown does not release the same field twice.
    field_ = nullptr;
  }
}

}  // namespace
}  // namespace hxgl
