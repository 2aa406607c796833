#include <QApplication>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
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

// A shortcut letter in an Arabic word ("ا&سم", as Qt's own dialogs mark theirs) is drawn with
// no line under it, the word joined as if unmarked, until Alt is held; then it is underlined,
// and once Alt is let go the line goes again.
TEST(Theme, ShortcutLettersAreUnderlinedOnlyWhileAltIsHeld) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* marked = new QPushButton(QStringLiteral("ا&سم الملف"));
    auto* plain = new QPushButton(QStringLiteral("اسم الملف"));
    auto* markedLabel = new QLabel(QStringLiteral("&فتح"));
    auto* plainLabel = new QLabel(QStringLiteral("فتح"));
    markedLabel->setBuddy(marked);
    plainLabel->setBuddy(plain);
    for (QWidget* w : {static_cast<QWidget*>(marked), static_cast<QWidget*>(plain)}) {
        w->setFixedSize(160, 40);
        row->addWidget(w);
    }
    for (QLabel* l : {markedLabel, plainLabel}) {
        l->setFixedSize(80, 30);
        row->addWidget(l);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto same = [&] {
        return marked->grab().toImage() == plain->grab().toImage() &&
               markedLabel->grab().toImage() == plainLabel->grab().toImage();
    };
    const auto style = [&] { return marked->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, marked) != 0; };
    EXPECT_FALSE(style());
    EXPECT_TRUE(same()) << "no line under a letter without Alt";
    QTest::keyPress(marked, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(style());
    EXPECT_NE(marked->grab().toImage(), plain->grab().toImage()) << "underlined while Alt is held";
    EXPECT_NE(markedLabel->grab().toImage(), plainLabel->grab().toImage());
    QTest::keyRelease(marked, Qt::Key_Alt);
    EXPECT_FALSE(style());
    EXPECT_TRUE(same());
}

}  // namespace
