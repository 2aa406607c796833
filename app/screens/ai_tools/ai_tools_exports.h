#pragma once

// What other areas use of this area besides opening its screens (that goes through
// ai_tools_routes.h): the one header of it they may include.

#include "screens/ai_tools/marketing_sheet.h"
#include "screens/ai_tools/restyle_sheet.h"
#include "screens/ai_tools/writer_button.h"
