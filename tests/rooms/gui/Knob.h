// The window may include the rooms below it.
#pragma once

#include "../dsp/Stage.h"
