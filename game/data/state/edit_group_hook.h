#pragma once
// ReapplyEditGroup: the edit-mode shell applies an edit group in use to its
// three member tables again. The edit-mode shell sits above this library
// and gives the operation as the StateServices member `editGroupReapply`
// (state_services.h). Without it no group can be applied: ReapplyEditGroup
// reports false and callers that must apply the group first leave their
// records as they are.

#include <cstdint>

// Applies group `group` again; false when it could not.
using EditGroupReapply = bool (*)(int32_t group);

// The operation's answer; false without one.
bool ReapplyEditGroup(int32_t group);
