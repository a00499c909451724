// Within the convolver: allowed.
#pragma once

#include <cstdint>
