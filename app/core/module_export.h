#pragma once

// Marks what the app module exports to the host program: its entry points. Everything else
// stays inside the module (compiled hidden in a product build, and kept local by the module's
// version script, app/app_module.map, in every build), so the dynamic loader binds none of it.
#if defined(_WIN32)
#define KAVREL_EXPORT
#else
#define KAVREL_EXPORT __attribute__((visibility("default")))
#endif
