#pragma once

// The payment, team and domain screens and the store links list in a window like the
// app's, against the seeded fake store with its owner signed in to "demo".

#include "support/screen_test.h"
#include "ui/app_sheet.h"
#include "kit/page.h"

namespace channels_test {

using api_test::api;
using screen_test::u;

class ChannelsTest : public screen_test::ScreenTest {};

}  // namespace channels_test
