#include <QApplication>
#include <QFontInfo>
#include <QStyle>
#include <gtest/gtest.h>

#include "ui/theme.h"

namespace {

TEST(Theme, TileBgSetsOpacityRatherThanMultiplying) {
    QColor half = AppTheme::primary;
    half.setAlphaF(0.5f);
    EXPECT_NEAR(AppTheme::tileBg(half).alphaF(), 0.12, 0.005);
    EXPECT_NEAR(AppTheme::tileBg(AppTheme::danger).alphaF(), 0.12, 0.005);
    EXPECT_EQ(AppTheme::tileBg(AppTheme::danger).rgb(), AppTheme::danger.rgb());
}

TEST(Theme, DesignFamilyResolvesToTheBundledCairo) {
    ASSERT_TRUE(AppTheme::registerFonts());
    const QFontInfo info(AppTheme::font(14, 600));
    EXPECT_EQ(info.family(), QStringLiteral("Cairo"));
    // Arabic and Latin digits both come from the one bundled file.
    const QFontMetrics fm(AppTheme::font(14));
    EXPECT_TRUE(fm.inFont(QChar(0x0643)));  // ك
    EXPECT_TRUE(fm.inFont(QChar('7')));
}

TEST(Theme, ApplicationRunsRightToLeftWithTheSlowTooltip) {
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 600);
}

}  // namespace
