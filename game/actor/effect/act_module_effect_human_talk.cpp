#include "game/actor/effect/act_module_effect_human_talk.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectHumanTalk::~CActModuleEffectHumanTalk() = default;
