// Reaches the framework's GUI module, and the window by its room.
#pragma once

#include "gui/Knob.h"
#include <juce_gui_basics/juce_gui_basics.h>
