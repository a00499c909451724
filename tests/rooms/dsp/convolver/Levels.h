// Reaches a stage above the convolver, and stays within the convolver: only the first is refused.
#pragma once

#include "../Stage.h"
#include "Parts.h"
