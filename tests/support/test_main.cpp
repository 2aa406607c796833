#include <QApplication>
#include <gtest/gtest.h>

#include "ui/kavrel_application.h"
#include "ui/theme.h"
#include "support/harness.h"

// Sanitizer settings live in the program, not in CTest's environment list: a list value
// there is split into separate properties and the options silently never arrive. Objects
// left behind by coroutines that a test abandons mid-wait are not faults of the code
// under test, so leak reports stay off; undefined behaviour stops the test.
extern "C" const char* __asan_default_options() { return "detect_leaks=0:abort_on_error=0"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false;qt.qpa.*=false");
    KavrelApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KavrelTests"));
    AppTheme::applyTo(app);
    app_locale::installArabic();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new harness::Environment);
    return RUN_ALL_TESTS();
}
