// Left-to-right islands inside right-to-left lines: what is wrapped, and how it is drawn.

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextLayout>

#include "formatters/qt_print.h"

#include "core/bidi_text.h"

namespace {

const QString L = QString(QChar(0x2066));
const QString P = QString(QChar(0x2069));

TEST(BidiText, LatinRunsBecomeIslandsWithTheirSigns) {
    const struct {
        QString line;
        QString expected;
    } cases[] = {
        {QStringLiteral("JE-00001 · قيد افتتاحي"), L + QStringLiteral("JE-00001") + P + QStringLiteral(" · قيد افتتاحي")},
        {QStringLiteral("كما في تاريخ 2026-12-17"), QStringLiteral("كما في تاريخ ") + L + QStringLiteral("2026-12-17") + P},
        {QStringLiteral("الرصيد -3 ل.س"), QStringLiteral("الرصيد ") + L + QStringLiteral("-3") + P + QStringLiteral(" ل.س")},
        {QStringLiteral("تابع @kavrel.app"), QStringLiteral("تابع ") + L + QStringLiteral("@kavrel.app") + P},
        {QStringLiteral("مثلًا /products"), QStringLiteral("مثلًا ") + L + QStringLiteral("/products") + P},
        {QStringLiteral("#ORD-1045 — سامر — ID اللاعب: 5188204471"),
         L + QStringLiteral("#ORD-1045") + P + QStringLiteral(" — سامر — ") + L + QStringLiteral("ID") + P
             + QStringLiteral(" اللاعب: ") + L + QStringLiteral("5188204471") + P},
        {QStringLiteral("(https://shop.example/hook)"), L + QStringLiteral("(https://shop.example/hook)") + P},
        // Arabic only, and islands the line already had, are left alone.
        {QStringLiteral("لا شيء هنا"), QStringLiteral("لا شيء هنا")},
        {QStringLiteral("رقم ") + L + QStringLiteral("+963 933") + P, QStringLiteral("رقم ") + L + QStringLiteral("+963 933") + P},
        // Arabic-Indic digits are right-to-left text already.
        {QStringLiteral("٣ قطع"), QStringLiteral("٣ قطع")},
    };
    for (const auto& c : cases) EXPECT_EQ(bidi_text::isolateLatinRuns(c.line), c.expected) << c.line.toStdString();
}

TEST(BidiText, IslandIsTrimmedAndFreeOfOldMarks) {
    EXPECT_EQ(bidi_text::ltr(QStringLiteral(" \u200F2026-12-17\u200E ")), L + QStringLiteral("2026-12-17") + P);
    EXPECT_TRUE(bidi_text::ltr(QStringLiteral("  ")).isEmpty());
    EXPECT_EQ(bidi_text::plain(bidi_text::isolateLatinRuns(QStringLiteral("JE-00001 · قيد"))), QStringLiteral("JE-00001 · قيد"));
}

// What the reader sees (x is read one character into a run: at a change of direction the
// cursor's place is ambiguous): in a line that starts with a code, the code must stay at the right
// (the start of an Arabic line) and read left to right; a date after Arabic text reads
// 2026-12-17, not 17-12-2026.
TEST(BidiText, DrawnOrderOfMixedLines) {
    const auto xOf = [](const QString& text, qsizetype pos) {
        QTextLayout layout(text, QGuiApplication::font());
        QTextOption option;
        option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(2000);
        layout.endLayout();
        return line.cursorToX(static_cast<int>(pos));
    };
    {
        const QString raw = QStringLiteral("JE-00001 · قيد");
        const QString shown = bidi_text::isolateLatinRuns(raw);
        EXPECT_FALSE(raw.isRightToLeft());  // the fault: the line is taken for a Latin one
        EXPECT_TRUE(shown.isRightToLeft());
        const qsizetype j = shown.indexOf(QLatin1Char('J'));
        const qsizetype arabic = shown.indexOf(QChar(0x0642));
        EXPECT_GT(xOf(shown, j + 1), xOf(shown, arabic + 1));  // code right of the Arabic
        EXPECT_LT(xOf(shown, j + 1), xOf(shown, j + 7));       // and read left to right
    }
    {
        const QString shown = bidi_text::isolateLatinRuns(QStringLiteral("كما في تاريخ 2026-12-17"));
        const qsizetype year = shown.indexOf(QStringLiteral("2026"));
        const qsizetype day = shown.indexOf(QStringLiteral("17"), year + 4);
        EXPECT_LT(xOf(shown, year + 1), xOf(shown, day + 1));  // the year on the left of the day
    }
}

}  // namespace
