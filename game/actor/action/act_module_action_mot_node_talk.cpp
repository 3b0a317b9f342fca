#include "game/actor/action/act_module_action_mot_node_talk.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleActionMotNodeTalk::~CActModuleActionMotNodeTalk() = default;
