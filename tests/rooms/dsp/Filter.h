// Reaches the processor above the rooms.
#pragma once

#include "Owner.h"
