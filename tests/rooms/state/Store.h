// Within its room and beside it: allowed.
#pragma once

#include "../dsp/Stage.h"
#include "Block.h"
#include <vector>
