// The arms behaviour's aim commands: which mode each type and flag enters,
// what they set, and the reset and stop.

#include "game/actor/behaviour/act_module_behavior_arms.h"

#include <gtest/gtest.h>

namespace {

TEST(ActModuleBehaviorArmsTest, AimCommandsEnterTheirModes) {
  struct Case {
    int32_t type;
    bool flag;
    int32_t mode;
    float range, targetY, pitch, yaw;
  } const cases[] = {
      {0, true, ARMS_AIM_AUTO_YAW, 2000.0f, 10.0f, 0.3f, 0.4f},
      {0, false, ARMS_AIM_RANGE_MOVE, 2000.0f, 10.0f, 0.3f, 0.4f},
      {1, true, ARMS_AIM_AUTO_YAW_PITCH, 500.0f, 210.0f, 0.3f, 0.4f},
      {1, false, ARMS_AIM_ANGLE_MOVE, 500.0f, 10.0f, 0.0f, 0.0f},
      {3, false, ARMS_AIM_RANGE_SECOND, 2000.0f, 10.0f, 0.3f, 0.4f},
      // Type 2, type 3 with the flag and -1 leave the aim as it is.
      {3, true, ARMS_AIM_ANGLE_SECOND, 500.0f, 10.0f, 0.3f, 0.4f},
      {2, false, ARMS_AIM_ANGLE_SECOND, 500.0f, 10.0f, 0.3f, 0.4f},
      {-1, true, ARMS_AIM_ANGLE_SECOND, 500.0f, 10.0f, 0.3f, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.flag);
    CActModuleBehaviorArms arms;
    arms.aimMode = ARMS_AIM_ANGLE_SECOND;
    arms.range = 500.0f;
    arms.pitch = 0.3f;
    arms.yaw = 0.4f;
    const hxgl::S_VECTOR4 target{1.0f, 10.0f, 3.0f, 1.0f};
    arms.SetAimTarget(&target);
    arms.AimCommand(c.type, c.flag);
    EXPECT_EQ(arms.aimMode, c.mode);
    EXPECT_EQ(arms.range, c.range);
    EXPECT_EQ(arms.GetAimTarget().y, c.targetY);
    EXPECT_EQ(arms.GetAimTarget().x, 1.0f);
    EXPECT_EQ(arms.pitch, c.pitch);
    EXPECT_EQ(arms.GetAimYaw(), c.yaw);
  }
}

TEST(ActModuleBehaviorArmsTest, ResetClearsTheAimAndStopIdlesIt) {
  CActModuleBehaviorArms arms;
  EXPECT_EQ(arms.aimMode, ARMS_AIM_NONE);
  EXPECT_EQ(arms.GetAimTarget().w, 1.0f);
  const hxgl::S_VECTOR4 target{5.0f, 6.0f, 7.0f, 1.0f};
  arms.SetAimTarget(&target);
  arms.AimCommand(1, false);
  arms.yaw = 1.0f;
  arms.pitch = -0.5f;
  arms.StopAim();
  EXPECT_EQ(arms.aimMode, ARMS_AIM_IDLE);
  EXPECT_EQ(arms.GetAimYaw(), 1.0f);  // stopping keeps the aim
  arms.Reset();
  EXPECT_EQ(arms.aimMode, ARMS_AIM_NONE);
  EXPECT_EQ(arms.yaw, 0.0f);
  EXPECT_EQ(arms.pitch, 0.0f);
  EXPECT_EQ(arms.range, 0.0f);
  EXPECT_EQ(arms.GetAimTarget().x, 0.0f);
  EXPECT_EQ(arms.GetAimTarget().w, 1.0f);
}

}  // namespace
