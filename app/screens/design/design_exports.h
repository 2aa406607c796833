#pragma once

// What other areas use of this area besides opening its screens (that goes through
// design_routes.h): the one header of it they may include.

#include "screens/design/product_preview.h"
