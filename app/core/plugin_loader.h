#pragma once

#include <QString>

// Plugin libraries beside the app module, each loaded the first time something needs it, so
// that its libraries are not loaded with the program. A plugin exports one C function,
// `kavrel_plugin_facility`, that gives its facility object (alive as long as the process).
namespace plugins {

// The facility of the named plugin (the file name without prefix and suffix), loaded on first
// use; nullptr when the plugin or a library it needs cannot be loaded (the reason is then in
// whyMissing).
void* load(const char* name);

// The facility if the plugin was loaded already; never loads it.
void* loaded(const char* name);

QString whyMissing(const char* name);

// Where plugins are looked for: $KAVREL_PLUGIN_DIR when set, else `kavrel_plugins` beside the
// app module.
QString directory();

// Forgets what was loaded or found missing, so a test can change the folder. Loaded libraries
// stay in memory.
void resetForTest();

}  // namespace plugins
