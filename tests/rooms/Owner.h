// The processor at the top.
#pragma once
