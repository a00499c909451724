// Reaches the window through a relative path.
#pragma once

#include "../gui/Knob.h"
