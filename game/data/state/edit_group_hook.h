#pragma once
// ReapplyEditGroup: the edit-mode shell applies an edit group in use to its
// three member tables again. The edit-mode shell sits above this library,
// so it installs the operation here at start-up. Until it does no group can
// be applied: ReapplyEditGroup reports false and callers that must apply
// the group first leave their records as they are.

#include <cstdint>

// Applies group `group` again; false when it could not.
using EditGroupReapply = bool (*)(int32_t group);

// Installs (or, with null, removes) the operation.
void SetEditGroupReapply(EditGroupReapply reapply);

// The installed operation's answer; false without one.
bool ReapplyEditGroup(int32_t group);
