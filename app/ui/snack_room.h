#pragma once

// Kept apart from snack.h, which nearly every screen includes: only the screens that scroll
// something into view while a snack tells about it need this.
namespace common {

// The band a one-line snack takes at the bottom of the window, its gap to the edge and a
// margin above it included: what a screen brings into view while a snack tells about it
// stays above this band.
int snackRoom();

}  // namespace common
