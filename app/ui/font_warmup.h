#pragma once

// The first time text of a role (a size and a weight) is measured, Qt looks its font up and
// loads it for each script in the text, which takes milliseconds per role. Done while the
// program idles after its first frame, it is not paid by the first screen that uses a role
// (the sales counter's opening was the longest stall of the window's thread).
namespace font_warmup {

// One role per turn of the event loop, from the next turn on.
void start();

// Every role at once: for programs that measure a screen as it opens after the start.
void warmAll();

}  // namespace font_warmup
