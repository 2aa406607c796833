#include <QApplication>
#include <gtest/gtest.h>

#include "core/theme.h"
#include "support/harness.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KavrelTests"));
    AppTheme::applyTo(app);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new harness::Environment);
    return RUN_ALL_TESTS();
}
