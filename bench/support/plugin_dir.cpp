// A benchmark links the module's objects into its own program, so the plugins are not beside
// it: it looks for them in the build's plugin folder, unless told otherwise.
#include <QByteArray>
#include <QtGlobal>

namespace {
const bool kPluginDirSet = [] {
    if (!qEnvironmentVariableIsSet("KAVREL_PLUGIN_DIR")) qputenv("KAVREL_PLUGIN_DIR", QByteArray(KAVREL_BENCH_PLUGIN_DIR));
    return true;
}();
}  // namespace
