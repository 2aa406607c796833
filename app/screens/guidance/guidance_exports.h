#pragma once

// What other areas use of this area besides opening its screens (that goes through
// guidance_routes.h): the one header of it they may include.

#include "screens/guidance/lesson_button.h"
#include "screens/guidance/page_help.h"
#include "screens/guidance/tour_help_button.h"
