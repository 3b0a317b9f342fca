#include "pf/os.h"
