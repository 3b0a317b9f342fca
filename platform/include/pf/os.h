#pragma once
// The operating-system group of the platform layer.

#include "pf/os/codepage.h"
#include "pf/os/error.h"
#include "pf/os/file.h"
#include "pf/os/interlocked.h"
#include "pf/os/path.h"
#include "pf/os/sync.h"
#include "pf/os/system.h"
#include "pf/os/thread.h"
#include "pf/os/time.h"
#include "pf/os/wait.h"
