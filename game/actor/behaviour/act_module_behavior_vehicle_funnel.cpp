#include "game/actor/behaviour/act_module_behavior_vehicle_funnel.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleBehaviorVehicleFunnel::~CActModuleBehaviorVehicleFunnel() = default;
