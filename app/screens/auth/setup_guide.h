#pragma once

// The how-to panel is shared with the store settings pages.
#include "screens/common/setup_guide.h"
