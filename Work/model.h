// Model instance slots: the part trees built over loaded model data.
#pragma once

#include <cstdint>

#include "types.h"

// Builds an instance of the model data in slot n (n < 0: the global
// instance) and answers it.
ModelInstance* model_CreateInstance(void* data, const char* name, int32_t slot);
