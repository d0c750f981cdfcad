// Moved to the operations, which every front end shares.
#pragma once

#include "operations/BatchInputs.h"
