// Left-to-right islands inside right-to-left lines: what is wrapped, and how it is drawn.

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGlyphRun>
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
        // A sign and a percent stay with their number; brackets stay with it when they hold
        // only it, and in the line when they hold Arabic text too.
        {QStringLiteral("خصم -30% اليوم"), QStringLiteral("خصم ") + L + QStringLiteral("-30%") + P + QStringLiteral(" اليوم")},
        {QStringLiteral("خصم 30%"), QStringLiteral("خصم ") + L + QStringLiteral("30%") + P},
        {QStringLiteral("المجموع (300)"), QStringLiteral("المجموع ") + L + QStringLiteral("(300)") + P},
        {QStringLiteral("السعر (300 دولار)"), QStringLiteral("السعر (") + L + QStringLiteral("300") + P + QStringLiteral(" دولار)")},
        {QStringLiteral("الفرق (-3 قطع)"), QStringLiteral("الفرق (") + L + QStringLiteral("-3") + P + QStringLiteral(" قطع)")},
        // Arabic only, and islands the line already had, are left alone.
        {QStringLiteral("لا شيء هنا"), QStringLiteral("لا شيء هنا")},
        {QStringLiteral("رقم ") + L + QStringLiteral("+963 933") + P, QStringLiteral("رقم ") + L + QStringLiteral("+963 933") + P},
        // Arabic-Indic digits are right-to-left text already.
        {QStringLiteral("٣ قطع"), QStringLiteral("٣ قطع")},
    };
    for (const auto& c : cases) EXPECT_EQ(bidi_text::isolateLatinRuns(c.line), c.expected) << c.line.toStdString();
}

// A mixed line starts from the right: a mark of no width leads a line whose first letters are
// Latin; lines without Arabic, or already opening in Arabic, are left as they are.
TEST(BidiText, MixedLinesStartFromTheRight) {
    const QString rlm = QString(QChar(0x200F));
    const struct {
        QString line;
        QString expected;
    } cases[] = {
        {QStringLiteral("Meta Pixel وإشعارات واتساب"), rlm + QStringLiteral("Meta Pixel وإشعارات واتساب")},
        {QStringLiteral("ID اللاعب"), rlm + QStringLiteral("ID اللاعب")},
        // An island is skipped: the line already opens in Arabic.
        {L + QStringLiteral("1010") + P + QStringLiteral(" · الصندوق"), L + QStringLiteral("1010") + P + QStringLiteral(" · الصندوق")},
        {QStringLiteral("اسأل من Claude"), QStringLiteral("اسأل من Claude")},
        {QStringLiteral("2024 الصندوق"), QStringLiteral("2024 الصندوق")},
        {QStringLiteral("Stripe"), QStringLiteral("Stripe")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        const QString out = bidi_text::rtl(c.line);
        EXPECT_EQ(out, c.expected) << c.line.toStdString();
        EXPECT_EQ(bidi_text::plain(out), bidi_text::plain(c.line));
    }
    EXPECT_TRUE(bidi_text::rtl(QStringLiteral("Meta Pixel وإشعارات واتساب")).isRightToLeft());
}

TEST(BidiText, IslandIsTrimmedAndFreeOfOldMarks) {
    EXPECT_EQ(bidi_text::ltr(QStringLiteral(" \u200F2026-12-17\u200E ")), L + QStringLiteral("2026-12-17") + P);
    EXPECT_TRUE(bidi_text::ltr(QStringLiteral("  ")).isEmpty());
    EXPECT_EQ(bidi_text::plain(bidi_text::isolateLatinRuns(QStringLiteral("JE-00001 · قيد"))), QStringLiteral("JE-00001 · قيد"));
}

// What the reader sees, drawn in a right-to-left paragraph: each case names pairs of
// characters (their first place in the line) of which the first is drawn left of the second.
// A line that starts with a code keeps the code at the right, read left to right; a date after
// Arabic text reads 2026-12-17, not 17-12-2026; a sign and a percent sit beside their number,
// and brackets around a number and Arabic words hold both.
TEST(BidiText, DrawnOrderOfMixedLines) {
    const auto centreOf = [](const QString& text, QChar c) {
        const qsizetype at = text.indexOf(c);
        QTextLayout layout(text, QGuiApplication::font());
        QTextOption option;
        option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(2000);
        layout.endLayout();
        const QList<QGlyphRun> runs = line.glyphRuns(int(at), 1);
        return runs.isEmpty() ? -1.0 : runs.front().boundingRect().center().x();
    };
    const struct {
        QString raw;
        std::vector<std::pair<QChar, QChar>> leftOf;
    } cases[] = {
        {QStringLiteral("JE-00001 · قيد"), {{QChar(0x0642), 'J'}, {'J', '1'}}},
        {QStringLiteral("كما في تاريخ 2026-12-17"), {{'2', '7'}}},
        {QStringLiteral("خصم -30% اليوم"), {{'-', '3'}, {'0', '%'}, {'%', QChar(0x062E)}, {QChar(0x064A), '-'}}},
        {QStringLiteral("السعر (300 دولار)"), {{'3', '('}, {')', QChar(0x0648)}, {QChar(0x0648), '3'}}},
    };
    EXPECT_FALSE(QStringLiteral("JE-00001 · قيد").isRightToLeft());  // the fault: taken for a Latin line
    for (const auto& c : cases) {
        const QString shown = bidi_text::isolateLatinRuns(c.raw);
        EXPECT_TRUE(shown.isRightToLeft()) << c.raw.toStdString();
        for (const auto& [left, right] : c.leftOf) {
            const double a = centreOf(shown, left), b = centreOf(shown, right);
            EXPECT_GE(a, 0.0);
            EXPECT_LT(a, b) << c.raw.toStdString() << ": " << QString(left).toStdString() << " left of "
                            << QString(right).toStdString();
        }
    }
}

}  // namespace
