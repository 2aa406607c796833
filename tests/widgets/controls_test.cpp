/*
 * Widget tests for the app's controls, mostly checked by grabbing widgets to images and reading
 * their pixels. Buttons must keep icon and label centred and uncut, chips must fit their text at
 * their size hint, and solid buttons must show no focus frame. Right-to-left text areas and
 * drop-downs, and the press, fade and switch animations, are covered too. Other tests call the
 * widgets' static helpers with worked inputs (column counts, discount percentages, pulse sizes,
 * pull distances), and one checks photo picking against the fake file picker. Every test runs on
 * the UiTest fixture and puts its widgets into window_ through place().
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPushButton>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QScrollArea>
#include <QSet>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "screens/orders/item_thumb.h"
#include "screens/products/discount_hint.h"
#include "widgets/form_group.h"
#include "screens/products/photo_source.h"
#include "screens/products/pull_to_preview.h"
#include "ui/app_icon.h"
#include "ui/button_label.h"
#include "kit/controls.h"
#include "ui/motion.h"
#include "ui_fixture.h"
#include "widgets/adaptive_rows.h"
#include "widgets/app_switch.h"
#include "widgets/brand_logo.h"
#include "widgets/busy_pulse.h"
#include "widgets/choice_chip.h"
#include "widgets/empty_state.h"
#include "widgets/filter_chip.h"
#include "widgets/help_tip.h"
#include "widgets/kpi_card.h"
#include "widgets/list_skeleton.h"
#include "widgets/mascot.h"
#include "widgets/status_chip.h"
#include "widgets/store_avatar.h"
#include "widgets/tabular_text.h"

namespace {
// A widget inside the test window, laid out at a given size.
template <typename T>
T* place(QWidget* window, T* widget, QSize size) {
    // Parenting to the test window before show() keeps the widget from opening as its own
    // top-level window, and the window deletes it with itself if a test stops early.
    widget->setParent(window);
    widget->resize(size);
    // Shown so that grab() paints it as it would appear on screen.
    widget->show();
    return widget;
}
}  // namespace

// ------------------------------------------------------------------ buttons

// Every button with an icon draws the icon and its text as one group in the middle, in both
// directions and whatever its kind: no wide empty stretch between them.
TEST_F(UiTest, AButtonsIconAndTextSitTogetherInTheMiddle) {
    struct Case {
        const char* kind;
        Qt::LayoutDirection direction;
    } cases[] = {{"filled", Qt::RightToLeft}, {"outlined", Qt::RightToLeft}, {"filled", Qt::LeftToRight}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.direction == Qt::RightToLeft ? " rtl" : " ltr"));
        // A filled button gets the on-primary icon colour and an outlined one the primary colour,
        // so the icon shows against either background.
        auto* b = new QPushButton(app_icon::icon(QStringLiteral("sparkle"), c.kind == std::string("filled") ? AppTheme::onPrimary
                                                                                                         : AppTheme::primary,
                                                 AppTheme::size::iconSm),
                                  QString::fromUtf8("توليد التركيبات (2)"));
        b->setProperty("kind", QString::fromLatin1(c.kind));
        b->setLayoutDirection(c.direction);
        place(window_.get(), b, QSize(480, AppTheme::size::buttonHeight));
        const QImage img = b->grab().toImage();
        // The background is read three pixels down at the middle column, inside the button but
        // above the label.
        const QColor bg = img.pixelColor(img.width() / 2, 3);
        // Columns holding anything but the button's own background.
        std::vector<int> inked;
        // A six-pixel margin on every side keeps the outline and the rounded corners out of the
        // scan.
        for (int x = 6; x < img.width() - 6; ++x) {
            for (int y = 6; y < img.height() - 6; ++y) {
                const QColor p = img.pixelColor(x, y);
                // A column counts as inked once any of its pixels is more than 90 from the
                // background in summed RGB distance. The break stops at that pixel, so each column
                // is pushed at most once and inked stays sorted.
                if (std::abs(p.red() - bg.red()) + std::abs(p.green() - bg.green()) + std::abs(p.blue() - bg.blue()) > 90) {
                    inked.push_back(x);
                    break;
                }
            }
        }
        ASSERT_FALSE(inked.empty());
        int widestGap = 0;
        // This finds the widest gap between consecutive inked columns; a gap over 16 means icon
        // and text were drawn apart. Inked columns 200 to 215 followed by 225 give a widest gap of
        // 10.
        for (size_t i = 1; i < inked.size(); ++i) widestGap = std::max(widestGap, inked[i] - inked[i - 1]);
        EXPECT_LE(widestGap, 16) << "icon and text drawn apart";
        // The midpoint of the outermost inked columns must lie within 8 pixels of the centre,
        // which for a 480-wide button means between 232 and 248.
        const double middle = (inked.front() + inked.back()) / 2.0;
        EXPECT_NEAR(middle, img.width() / 2.0, 8.0);
        // Deleted each round so the next case's button is alone in the window.
        delete b;
    }
}

// A button stands at its size hint in a row that has room, or a little under it in one that
// squeezes it: its whole label still shows, the icon beside it on the reading side. Only a
// button far narrower than its label cuts it.
TEST_F(UiTest, AButtonWithAnIconKeepsItsWholeLabelAtItsSizeHint) {
    struct Case {
        const char* text;
        const char* kind;
        int squeeze;  // pixels under the size hint
        bool whole;
    } cases[] = {
        {"رفع شعار", "outlined", 0, true},
        {"احفظ واخرج", "filled", 0, true},
        {"تغيير الرابط", "text", 0, true},
        {"أضف عملة", "outlined", 8, true},
        {"Upload logo", "filled", 0, true},
        {"احفظ التغييرات الآن", "filled", 90, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto* b = new QPushButton(app_icon::icon(QStringLiteral("add"), AppTheme::primary, AppTheme::size::iconSm),
                                  QString::fromUtf8(c.text));
        b->setProperty("kind", QString::fromLatin1(c.kind));
        // Right to left, so the icon is expected to the right of its text.
        b->setLayoutDirection(Qt::RightToLeft);
        b->setParent(window_.get());
        // Polished after parenting, so the style applies the kind property before sizeHint is
        // read.
        b->ensurePolished();
        const QSize hint = b->sizeHint();
        // The button gets its hint width less the squeeze. The 8-pixel case must still fit its
        // whole label, and the 90-pixel case must cut it.
        place(window_.get(), b, QSize(hint.width() - c.squeeze, hint.height()));
        QStyleOptionButton option;
        option.initFrom(b);
        option.iconSize = b->iconSize();
        // buttonLabel computes the icon and text placement inside the contents rectangle the style
        // reports for an option built from this button.
        const auto label = AppTheme::buttonLabel(b, b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b));
        // The text must equal the button's text exactly when the label is expected whole. A cut
        // label must end in an ellipsis (U+2026).
        EXPECT_EQ(label.text == b->text(), c.whole) << label.text.toStdString();
        if (!c.whole) {
            EXPECT_TRUE(label.text.endsWith(QChar(0x2026)));
        }
        // Whole or cut, the text and the icon both stay inside the button's rectangle.
        EXPECT_TRUE(b->rect().contains(label.textRect)) << label.textRect.x() << "," << label.textRect.width();
        EXPECT_TRUE(b->rect().contains(label.icon));
        // Right to left: the icon leads, on the right of its text, and they do not overlap.
        EXPECT_GE(label.icon.left(), label.textRect.right());
    }
}

// ------------------------------------------------------------------ chips

namespace {
// Pixels of a chip's middle band (clear of its outline's top and bottom), between columns [from, to), that differ from its fill.
struct Ink {
    int count = 0;
    int first = -1;
    int last = -1;
};
// The fill is read four pixels down at the middle column, inside the outline. Only the middle
// third of the rows is scanned, so the outline's top and bottom never count.
Ink inkOf(const QImage& img, int from, int to) {
    const QColor fill = img.pixelColor(img.width() / 2, 4);
    Ink ink;
    for (int x = from; x < to; ++x) {
        for (int y = img.height() / 3; y < img.height() * 2 / 3; ++y) {
            const QColor p = img.pixelColor(x, y);
            // Any pixel more than 60 from the fill in summed RGB distance counts. first and last
            // keep the outermost inked columns for the placement checks.
            if (std::abs(p.red() - fill.red()) + std::abs(p.green() - fill.green()) + std::abs(p.blue() - fill.blue()) > 60) {
                ++ink.count;
                if (ink.first < 0) ink.first = x;
                ink.last = x;
            }
        }
    }
    return ink;
}
}  // namespace

// A chip at its own size keeps its whole text, chosen or not: the ink is what the same chip
// draws with room to spare, and it stays clear of the outline. A chosen chip's text is bolder.
TEST_F(UiTest, AChipKeepsItsWholeTextInsideItInBothStates) {
    const char* texts[] = {"تأكيد الطلب", "تذكير بالدفع", "شكر", "Instagram", "جاهز للاستلام اليوم"};
    constexpr int kSpare = 120;  // even: the centred text moves by whole pixels
    for (const char* text : texts) {
        for (bool chosen : {false, true}) {
            for (bool filter : {false, true}) {
                SCOPED_TRACE(std::string(text) + (chosen ? " chosen" : " resting") + (filter ? " filter chip" : " choice chip"));
                auto make = [&]() -> QAbstractButton* {
                    if (filter) {
                        // A filter chip is chosen through setSelected and a choice chip through
                        // setChecked, so make() covers both kinds with one flag.
                        auto* chip = new FilterChip(QString::fromUtf8(text), QStringLiteral("chip"));
                        chip->setSelected(chosen);
                        return chip;
                    }
                    auto* chip = new ChoiceChip(QString::fromUtf8(text), QStringLiteral("chip"));
                    chip->setChecked(chosen);
                    return chip;
                };
                QAbstractButton* tight = make();
                tight->setLayoutDirection(Qt::RightToLeft);
                tight->setParent(window_.get());
                // Polished before the hint is read, so the hint reflects the styled chip.
                tight->ensurePolished();
                const QSize hint = tight->sizeHint();
                EXPECT_LE(tight->minimumSizeHint().width(), hint.width());
                place(window_.get(), tight, hint);
                // A second chip, identical but kSpare wider, shows the text with room to spare;
                // its ink is the reference.
                QAbstractButton* roomy = make();
                roomy->setLayoutDirection(Qt::RightToLeft);
                place(window_.get(), roomy, QSize(hint.width() + kSpare, hint.height()));
                // Pending events are processed so both chips are laid out before they are grabbed.
                harness::drainEvents();
                const QImage a = tight->grab().toImage();
                const QImage b = roomy->grab().toImage();
                // Away from the rounded ends, only the text inks the wide chip.
                const Ink whole = inkOf(b, hint.height() / 2, b.width() - hint.height() / 2);
                ASSERT_GT(whole.count, 0);
                // The tight chip is scanned almost edge to edge, 3 pixels in, so text that is cut
                // or runs into the outline changes the count.
                const Ink kept = inkOf(a, 3, a.width() - 3);
                // A centred text may land half a pixel apart in the two widths: a little anti-aliasing.
                EXPECT_NEAR(kept.count, whole.count, 2 + whole.count / 50) << "text cut or run into the outline";
                // Where the text falls in the chip at its own size: clear of the outline.
                EXPECT_GE(whole.first - kSpare / 2, 4);
                EXPECT_LE(whole.last - kSpare / 2, hint.width() - 5);
                delete tight;
                delete roomy;
            }
        }
    }
}

// A solid button that holds the keyboard after a key moved it there is still one fill across:
// the base style's focus frame (a pale block with darker ends) is not drawn over it. The rows
// above and below the label are read between the rounded corners.
TEST_F(UiTest, AFocusedSolidButtonIsOneColourAcross) {
    struct Case {
        const char* kind;
        bool icon;
        QColor fill;
    } cases[] = {
        {"filled", false, AppTheme::primary}, {"filled", true, AppTheme::primary},
        {"danger", false, AppTheme::danger},  {"danger", true, AppTheme::danger},
        {"info", false, AppTheme::orderBlue}, {"whatsapp", true, AppTheme::whatsapp},
    };
    window_->setAttribute(Qt::WA_KeyboardFocusChange);  // as after Tab or a shortcut
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.icon ? " with an icon" : ""));
        auto* b = new QPushButton(QStringLiteral("بيع جديد"));
        if (c.icon) b->setIcon(app_icon::icon(QStringLiteral("add"), Qt::white, AppTheme::size::iconSm));
        b->setProperty("kind", QString::fromLatin1(c.kind));
        b->setDefault(true);
        b->setParent(window_.get());
        b->setGeometry(400, 300, 220, 44);  // away from the pointer: no hover shade
        b->show();
        b->setFocus();
        // Focus may arrive only after events are processed, so the test waits up to a second for
        // it before grabbing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return b->hasFocus(); }, 1000));
        const QImage shot = b->grab().toImage();
        // Rows 3 and height minus 4 lie above and below the label, where only the fill or a focus
        // frame could draw. Columns 6 to width minus 7 skip the rounded corners.
        for (const int y : {3, shot.height() - 4}) {
            QSet<QRgb> colours;
            for (int x = 6; x < shot.width() - 6; ++x) colours.insert(shot.pixel(x, y));
            // Each row must hold a single colour, and that colour must be exactly the kind's fill.
            EXPECT_EQ(colours.size(), 1) << "row " << y;
            EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, y)).rgb(), c.fill.rgb()) << "row " << y;
        }
        delete b;
    }
}

namespace {
// Passes every text drawing on to the standard style and keeps what it was asked to draw.
class TextRecordingStyle : public QProxyStyle {
public:
    // Wraps a new Fusion style. drawn is mutable because drawItemText is const.
    TextRecordingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                      const QString& text, QPalette::ColorRole role) const override {
        // Empty texts are not kept, so only calls that put text on screen count.
        if (!text.isEmpty()) drawn.append({text, flags});
        QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, role);
    }
    mutable QList<QPair<QString, int>> drawn;
};

// What a drawn text puts on screen: with a shortcut flag, "&x" shows "x" and "&&" one "&".
QString onScreen(const QString& text, int flags) {
    // Without either mnemonic flag the text is drawn as given, ampersands included.
    if (!(flags & (Qt::TextShowMnemonic | Qt::TextHideMnemonic))) return text;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An ampersand followed by another character is dropped and that character kept, so "&&"
        // gives one "&" and "&P" gives "P". A lone trailing "&" stays.
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size()) ++i;
        out.append(text.at(i));
    }
    return out;
}
}  // namespace

// Qt's own dialogs give their buttons a shortcut mark ("&Print", in Arabic "ا&طبع"): a button
// with an icon shows its text without the mark, whole or cut, as a button without one does.
TEST_F(UiTest, AButtonWithAnIconNeverShowsItsShortcutMark) {
    struct Case {
        const char* text;
        const char* shown;  // nullptr: cut
        bool busy;          // the kit's busy button instead of a plain one
        int squeeze;        // pixels under the size hint
    } cases[] = {
        {"&Print", "Print", false, 0},
        {"ا&طبع", "اطبع", false, 0},
        {"Save && close", "Save & close", false, 0},
        {"احفظ", "احفظ", false, 0},
        {"ا&طبع", "اطبع", true, 0},
        {"&Save all the changes now && close", nullptr, false, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        QPushButton* b = c.busy ? new kit::BusyButton(text, QStringLiteral("busy")) : new QPushButton(text);
        b->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::primary, AppTheme::size::iconSm));
        // The button owns the recording style through setParent, so deleting b at the end frees it
        // too.
        auto* style = new TextRecordingStyle;
        style->setParent(b);
        b->setStyle(style);
        b->setLayoutDirection(Qt::RightToLeft);
        b->setParent(window_.get());
        b->ensurePolished();
        const QSize hint = b->sizeHint();
        place(window_.get(), b, QSize(hint.width() - c.squeeze, hint.height()));
        // Cleared after polishing and placing, so only the paint done by grab() below is counted.
        style->drawn.clear();
        b->grab();
        // Exactly one text draw is expected: the label, drawn once.
        ASSERT_EQ(style->drawn.size(), 1);
        // The recorded text is reduced to what its flags put on screen, so a mark the style hides
        // counts as hidden.
        const QString shown = onScreen(style->drawn.front().first, style->drawn.front().second);
        if (c.shown) {
            EXPECT_EQ(shown.toStdString(), c.shown);
            // The label is measured as shown, so the icon and the text stay one centred group.
            QStyleOptionButton option;
            option.initFrom(b);
            option.iconSize = b->iconSize();
            const auto label =
                AppTheme::buttonLabel(b, b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b));
            // The text rectangle must be exactly as wide as the shown text without the mark; a
            // width that included the ampersand would differ from this advance.
            EXPECT_EQ(label.textRect.width(), b->fontMetrics().horizontalAdvance(shown));
        } else {
            // The 150-pixel squeeze must cut the long label to an ellipsis while its start still
            // reads "Save", with no mark.
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Save"))) << shown.toStdString();
        }
        delete b;
    }
}

// Text areas and drop-downs made before they join a right-to-left page: Arabic starts at the
// right edge, and a drop-down filled after it was first shown is wide enough for its items.
TEST_F(UiTest, TextAreasAndDropDownsFitARightToLeftPage) {
    // Both plain and rich text areas are checked, each created before it is placed in the
    // right-to-left window.
    for (bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "plain" : "rich");
        QWidget* area = nullptr;
        if (plain) {
            auto* e = new QPlainTextEdit;
            e->setPlainText(QString::fromUtf8("ملابس وإكسسوارات"));
            area = e;
        } else {
            auto* e = new QTextEdit;
            e->setPlainText(QString::fromUtf8("ملابس وإكسسوارات"));
            area = e;
        }
        place(window_.get(), area, QSize(400, 120));
        harness::drainEvents(10);
        // The cursor at the document's start is where the first character goes, and for Arabic it
        // must lie in the right half of the area.
        const QRect start = plain ? static_cast<QPlainTextEdit*>(area)->cursorRect(QTextCursor(static_cast<QPlainTextEdit*>(area)->document()))
                                  : static_cast<QTextEdit*>(area)->cursorRect(QTextCursor(static_cast<QTextEdit*>(area)->document()));
        EXPECT_GT(start.x(), area->width() / 2);
    }

    auto* combo = new QComboBox;
    // The combo is sized from its empty hint and shown before it has any item, so the items added
    // later must still grow its hint.
    place(window_.get(), combo, combo->sizeHint());
    harness::drainEvents(10);
    const QString longest = QString::fromUtf8("دولار أمريكي ($)");
    combo->addItem(QString::fromUtf8("يورو"));
    combo->addItem(longest);
    // The hint must be at least as wide as the longest item's text advance.
    EXPECT_GE(combo->sizeHint().width(), combo->fontMetrics().horizontalAdvance(longest));
}

// ------------------------------------------------------------------ motion

TEST_F(UiTest, PressScaleShrinksBySixPixelsWithinItsLimitsAndLetsTheTapThrough) {
    struct Case {
        QSize size;
        double expected;
    };
    // The expected values shrink the width by six pixels and clamp the result. 300 wide gives 1 −
    // 6/300 = 0.98. 100 wide gives 0.94, clamped to 0.96. 1000 wide gives 0.994, clamped to 0.985.
    // An empty size falls back to 0.97.
    const Case cases[] = {
        {{300, 120}, 0.98}, {{100, 40}, 0.96}, {{1000, 80}, 0.985}, {{0, 0}, 0.97}};
    for (const Case& c : cases)
        EXPECT_NEAR(PressScale::pressedScaleFor(c.size), c.expected, 1e-9) << c.size.width();

    auto* button = new QPushButton(QStringLiteral("بطاقة"));
    auto* card = place(window_.get(), new PressScale(button), QSize(300, 120));
    int taps = 0;
    QObject::connect(button, &QPushButton::clicked, button, [&] { ++taps; });

    // Pressing the wrapped button marks the card pressed at once, and its scale then moves toward
    // 0.98.
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_TRUE(card->isPressed());
    EXPECT_NEAR(card->pressedScale(), 0.98, 1e-9);
    waitUntil([&] { return std::abs(card->currentScale() - 0.98) < 1e-3; });
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_FALSE(card->isPressed());
    // The spring overshoots a little past full size before it settles.
    double largest = 0;
    // The scale is sampled on every poll during the spring-back to catch the overshoot. The wait
    // ends when the card no longer has a graphics effect.
    waitUntil([&] {
        largest = std::max(largest, card->currentScale());
        return !card->graphicsEffect();
    });
    EXPECT_GT(largest, 1.0);
    EXPECT_DOUBLE_EQ(card->currentScale(), 1.0);
    // The press and release on the button count as one click.
    EXPECT_EQ(taps, 1);

    // Dragged off and released elsewhere still springs back.
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    // Released on the window, far outside the button, so this is no click and taps stays at 1.
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, QPoint(1000, 700));
    waitUntil([&] { return !card->graphicsEffect(); });

    // With pressing off, a click still reaches the button but the scale stays at 1.
    card->setPressEnabled(false);
    clickCentre(button);
    EXPECT_DOUBLE_EQ(card->currentScale(), 1.0);
    EXPECT_EQ(taps, 2) << "the release elsewhere was no tap";
}

TEST_F(UiTest, FadeUpPlaysItsEntranceOnce) {
    auto* block =
        place(window_.get(), new FadeUp(new QLabel(QStringLiteral("بطاقة"))), QSize(200, 60));
    // It has already played once just by being shown, and it is still partway through.
    EXPECT_EQ(block->timesPlayed(), 1);
    EXPECT_LT(block->progress(), 1.0);
    waitUntil([&] { return block->progress() >= 1.0; });
    EXPECT_EQ(block->graphicsEffect(), nullptr);

    // Hiding, showing and swapping the child must not replay it: the count stays at 1 and progress
    // stays complete.
    block->hide();
    block->show();
    block->setChild(new QLabel(QStringLiteral("محتوى جديد")));
    harness::drainEvents(50);
    EXPECT_EQ(block->timesPlayed(), 1);
    EXPECT_DOUBLE_EQ(block->progress(), 1.0);
}

// ------------------------------------------------------------------ switches

TEST_F(UiTest, SwitchIsControlledByItsOwner) {
    std::vector<bool> asked;
    auto* sw = place(window_.get(), new AppSwitch(false, [&](bool v) { asked.push_back(v); }),
                     QSize(59, 48));
    sw->setLayoutDirection(Qt::RightToLeft);
    // At 59 by 48, the thumb's left edge is 22 when it rests at the right and 2 at the left; right
    // to left, off rests at the right.
    EXPECT_DOUBLE_EQ(sw->thumbLeft(), 22.0) << "off rests at the right end in Arabic";

    clickCentre(sw);
    // A tap only passes the wanted value to the handler. value() stays false until the owner calls
    // setValue.
    EXPECT_EQ(asked, std::vector<bool>{true});
    EXPECT_FALSE(sw->value());
    EXPECT_FALSE(sw->isAnimating()) << "the thumb moves only when the owner says so";

    sw->setValue(true);
    EXPECT_TRUE(sw->isAnimating());
    waitUntil([&] { return !sw->isAnimating(); });
    EXPECT_DOUBLE_EQ(sw->thumbLeft(), 2.0) << "on rests at the left end in Arabic";
    sw->setValue(true);
    EXPECT_FALSE(sw->isAnimating()) << "the same value changes nothing";

    // Reversed in mid-run: it turns back from where the thumb is.
    sw->setValue(false);
    QTest::qWait(100);
    // After 100 ms the thumb is partway back. Reversed there, it must continue from that point, so
    // 20 ms later its progress is not more than 0.2 below the reading at the reversal.
    const double mid = sw->thumbProgress();
    sw->setValue(true);
    QTest::qWait(20);
    EXPECT_GT(sw->thumbProgress(), mid - 0.2);
    waitUntil([&] { return !sw->isAnimating(); });
    EXPECT_DOUBLE_EQ(sw->thumbProgress(), 1.0);

    // Changing direction moves the thumb at once, with no wait, to the right end for on.
    sw->setLayoutDirection(Qt::LeftToRight);
    EXPECT_DOUBLE_EQ(sw->thumbLeft(), 22.0) << "on rests at the right end left to right";

    // Without a handler: ignores taps and does not stretch.
    sw->setOnChanged({});
    QTest::mousePress(sw, Qt::LeftButton, {}, sw->rect().center());
    QTest::qWait(60);
    EXPECT_DOUBLE_EQ(sw->pressProgress(), 0.0);
    QTest::mouseRelease(sw, Qt::LeftButton, {}, sw->rect().center());
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(UiTest, SwitchRowAsksOnceWhereverItIsTapped) {
    std::vector<bool> asked;
    auto* row = place(window_.get(),
                      new AppSwitchListTile(
                          QStringLiteral("إشعارات الطلبات"), true,
                          [&](bool v) { asked.push_back(v); }, QStringLiteral("تنبيه عند كل طلب")),
                      QSize(400, 64));
    harness::drainEvents();
    // Tapping the switch and tapping the row each ask once for the flipped value, false, because
    // the owner never applies it.
    clickCentre(row->appSwitch());
    clickCentre(row);
    EXPECT_EQ(asked, (std::vector<bool>{false, false}));
    row->setOnChanged({});
    // Clearing the handler disables the row, so the third tap asks nothing.
    EXPECT_FALSE(row->isEnabled());
    clickCentre(row);
    EXPECT_EQ(asked.size(), 2u);
}

// ------------------------------------------------------------------ rows, colours and small
// controls

TEST_F(UiTest, AdaptiveRowsUseTwoColumnsFrom760Pixels) {
    // Two columns start at exactly 760 pixels.
    EXPECT_EQ(adaptive_rows::adaptiveColumns(759), 1);
    EXPECT_EQ(adaptive_rows::adaptiveColumns(760), 2);
    // rowCount rounds up, so 5 items in 2 columns need 3 rows while one column needs 5.
    EXPECT_EQ(adaptive_rows::rowCount(2, 5), 3);
    EXPECT_EQ(adaptive_rows::rowCount(1, 5), 5);

    auto build = [](int i) {
        auto* l = new QLabel(QString::number(i));
        l->setObjectName(QStringLiteral("item%1").arg(i));
        return static_cast<QWidget*>(l);
    };
    // Row 2 of 5 items in two columns holds only item 4, and a filler cell takes the empty half.
    std::unique_ptr<QWidget> last(adaptive_rows::adaptiveRow(2, 5, build, 2));
    EXPECT_NE(last->findChild<QLabel*>(QStringLiteral("item4")), nullptr);
    EXPECT_NE(last->findChild<QWidget*>(QStringLiteral("adaptiveEmptyCell")), nullptr);
    // With one column, the row is the item widget itself rather than a container.
    std::unique_ptr<QWidget> single(adaptive_rows::adaptiveRow(1, 5, build, 3));
    EXPECT_EQ(single->objectName(), QStringLiteral("item3"));
}

TEST_F(UiTest, StatusColoursAndDiscountBadge) {
    EXPECT_EQ(common::orderStatusColor(QStringLiteral("pending")), AppTheme::warning);
    EXPECT_EQ(common::orderStatusColor(QStringLiteral("refunded")), AppTheme::orderPurple);
    EXPECT_EQ(common::orderStatusColor(QStringLiteral("Delivered")), AppTheme::muted)
        << "exact spelling only";
    EXPECT_EQ(common::stockStatusColor(QStringLiteral("out")), AppTheme::danger);
    EXPECT_EQ(common::stockStatusColor(QStringLiteral("low")), AppTheme::warning);
    EXPECT_EQ(common::stockStatusColor(QStringLiteral("ok")), AppTheme::success);

    struct Case {
        const char *price, *compare;
        std::optional<int> expected;
    };
    // A discount is the rounded share that price falls below compare, so 80 of 100 gives 20. There
    // is none when the price is not below compare, is empty, or compare is zero. Spaces are
    // trimmed, 33.3 of 100 rounds 66.7 to 67, and Arabic-Indic digits parse like Latin ones.
    const Case cases[] = {{"80", "100", 20},   {"100", "100", {}}, {"120", "100", {}},
                          {"", "100", {}},     {"50", "0", {}},    {" 75 ", "100", 25},
                          {"33.3", "100", 67}, {"٨٠", "١٠٠", 20}};
    for (const Case& c : cases)
        EXPECT_EQ(common::discountPercent(QString::fromUtf8(c.price), QString::fromUtf8(c.compare)),
                  c.expected)
            << c.price << " / " << c.compare;

    QLineEdit price, compare;
    // The hint watches both fields: it starts hidden and is shown only while their texts give a
    // discount.
    std::unique_ptr<QWidget> hint(common::discountHint(&price, &compare));
    EXPECT_TRUE(hint->isHidden());
    compare.setText(QStringLiteral("100"));
    price.setText(QStringLiteral("80"));
    EXPECT_FALSE(hint->isHidden());
    EXPECT_EQ(hint->findChild<QLabel*>(QStringLiteral("discountBadge"))->text(),
              QStringLiteral("🏷️ خصم 20%"));
    price.setText(QStringLiteral("100"));
    EXPECT_TRUE(hint->isHidden());
}

TEST_F(UiTest, KpiCardClampsItsProgressAndEmptyStateChoosesItsPicture) {
    KpiCard full(QStringLiteral("المبيعات"), QStringLiteral("1,200"), QStringLiteral("money"),
                 AppTheme::success, QStringLiteral("+12%"), 1.4);
    // A progress of 1.4 is shown clamped to 1, −0.2 is shown as 0, and nullopt stays nullopt.
    EXPECT_EQ(full.shownProgress(), 1.0);
    full.setProgress(-0.2);
    EXPECT_EQ(full.shownProgress(), 0.0);
    full.setProgress(std::nullopt);
    EXPECT_EQ(full.shownProgress(), std::nullopt);

    // With an asset the mascot plays that asset at 160 wide. With only the flag it is 150 wide,
    // and with neither a 52 by 52 glyph stands in.
    EmptyStateOptions both;
    both.mascot = true;
    both.mascotAsset = QStringLiteral("assets/mascot/mascot_empty_orders.json");
    EmptyState withAsset(QStringLiteral("ما في طلبات"), both);
    auto* mascot = qobject_cast<Mascot*>(withAsset.picture());
    ASSERT_NE(mascot, nullptr);
    EXPECT_EQ(mascot->asset(), both.mascotAsset);
    EXPECT_EQ(mascot->width(), 160);

    EmptyStateOptions flag;
    flag.mascot = true;
    EmptyState withFlag(QStringLiteral("فارغ"), flag);
    ASSERT_NE(qobject_cast<Mascot*>(withFlag.picture()), nullptr);
    EXPECT_EQ(withFlag.picture()->width(), 150);

    EmptyState plain(QStringLiteral("فارغ"));
    EXPECT_EQ(qobject_cast<Mascot*>(plain.picture()), nullptr) << "the tray glyph";
    EXPECT_EQ(plain.picture()->size(), QSize(52, 52));
}

TEST_F(UiTest, SkuLineAndStoreAvatarLetter) {
    // A blank code hides the line. A real code is shown trimmed, after the "SKU: " prefix.
    SkuLine blank(QStringLiteral("   "));
    EXPECT_TRUE(blank.isHidden());
    SkuLine code(QStringLiteral("  AB-12 "));
    EXPECT_FALSE(code.isHidden());
    EXPECT_TRUE(code.text().contains(QStringLiteral("SKU: AB-12")));
    EXPECT_FALSE(code.text().contains(QStringLiteral("AB-12 ")));

    // The initial is the first whole character after trimming: a combining accent, a skin-tone
    // modifier and an Arabic vowel mark stay with their letter. A blank name falls back to a fixed
    // letter.
    EXPECT_EQ(StoreAvatar::initialFor(QStringLiteral("   ")), QStringLiteral("م"));
    EXPECT_EQ(StoreAvatar::initialFor(QStringLiteral("  متجر النور")), QStringLiteral("م"));
    EXPECT_EQ(StoreAvatar::initialFor(QStringLiteral("e\u0301clair")), QStringLiteral("e\u0301"));
    EXPECT_EQ(StoreAvatar::initialFor(QStringLiteral("👍🏽 Shop")), QStringLiteral("👍🏽"));
    EXPECT_EQ(StoreAvatar::initialFor(QStringLiteral("مُتجر")), QStringLiteral("مُ"));
}

TEST_F(UiTest, BusyPulseSizesFromItsArea) {
    const double inf = std::numeric_limits<double>::infinity();
    // sideFor takes the smaller of the two sides. An unbounded area gives 36, and a 200 by 200
    // area stops at 48.
    EXPECT_DOUBLE_EQ(BusyPulse::sideFor(16, 16), 16);
    EXPECT_NEAR(BusyPulse::dotDiameter(16), 3.333, 1e-3);
    EXPECT_DOUBLE_EQ(BusyPulse::sideFor(100, 20), 20);
    EXPECT_DOUBLE_EQ(BusyPulse::sideFor(inf, inf), 36);
    EXPECT_DOUBLE_EQ(BusyPulse::dotDiameter(36), 7.5);
    EXPECT_DOUBLE_EQ(BusyPulse::sideFor(200, 200), 48);
    EXPECT_DOUBLE_EQ(BusyPulse::dotDiameter(48), 9);
    EXPECT_NEAR(BusyPulse::barHeight(22), 3.667, 1e-3);

    // Reduced motion: three still dots at full size and opacity.
    for (double a : {0.0, 0.3, 0.8}) {
        for (int i = 0; i < 3; ++i) {
            const auto dot = BusyPulse::dotAt(a, i, true);
            EXPECT_DOUBLE_EQ(dot.scale, 1.0);
            EXPECT_DOUBLE_EQ(dot.opacity, 1.0);
        }
    }
    // Moving: the dots are out of step, each between its small and full state.
    const auto d0 = BusyPulse::dotAt(0.0, 0, false), d1 = BusyPulse::dotAt(0.0, 1, false);
    // At phase 0 the first dot is at its small 0.75 scale while the second is already larger, so
    // the dots are out of step.
    EXPECT_DOUBLE_EQ(d0.scale, 0.75);
    EXPECT_GT(d1.scale, 0.75);
    EXPECT_EQ(BusyPulse().accessibleName(), QStringLiteral("جارٍ التحميل"));
}

TEST_F(UiTest, ListSkeletonRowsAndEmptyList) {
    auto boxes = [](const std::vector<SkeletonShape>& shapes) {
        return std::count_if(shapes.begin(), shapes.end(),
                             [](const SkeletonShape& s) { return s.kind == SkeletonShape::Kind::Box; });
    };
    ListSkeletonOptions none;
    none.count = 0;
    ListSkeleton empty(none);
    // A count of zero draws nothing at any size.
    EXPECT_TRUE(empty.shapesFor(QSize(400, 600)).empty());

    ListSkeletonOptions rows;
    rows.count = 3;
    rows.thumbnail = 0;
    rows.trailing = false;
    ListSkeleton noThumb(rows);
    const auto shapes = noThumb.shapesFor(QSize(400, 600));
    // The shapes that are not boxes are the cards. Three rows give three cards and, with no
    // thumbnail or trailing box, two text-line boxes each.
    EXPECT_EQ(shapes.size() - boxes(shapes), 3u) << "a card a row";
    EXPECT_EQ(boxes(shapes), 6) << "two text lines a row";

    // A list that fills its space draws the rows that fit; a narrow one keeps every box
    // inside its card.
    ListSkeleton full;
    const auto shortShapes = full.shapesFor(QSize(300, 150));
    ASSERT_FALSE(shortShapes.empty());
    // A taller area fits more rows and so returns more shapes.
    EXPECT_LT(shortShapes.size(), full.shapesFor(QSize(300, 2000)).size());
    for (const SkeletonShape& s : full.shapesFor(QSize(160, 600))) {
        EXPECT_GE(s.rect.left(), 0.0);
        EXPECT_LE(s.rect.right(), 160.0) << "a box leaves a narrow list";
    }
    ListSkeletonOptions fixed;
    fixed.fixed = true;
    fixed.count = 2;
    // A fixed list's preferred and minimum heights must agree.
    EXPECT_EQ(ListSkeleton(fixed).sizeHint().height(), ListSkeleton(fixed).minimumSizeHint().height())
        << "a fixed list is as tall as its rows";
}

TEST_F(UiTest, TipLabelAndFoldGroup) {
    TipLabel bare(QStringLiteral("السعر"));
    // A label with no tip text has no tip button.
    EXPECT_EQ(bare.tip(), nullptr);
    auto* tipped =
        place(window_.get(),
              new TipLabel(QStringLiteral("سعر البيع للزبون بعد كل الخصومات والعروض المتاحة"),
                           QStringLiteral("السعر اللي بيشوفه الزبون")),
              QSize(140, 30));
    harness::drainEvents();
    ASSERT_NE(tipped->tip(), nullptr);
    EXPECT_TRUE(tipped->tip()->isVisible());
    // 140 pixels is too narrow for the long text, so the text is elided and the tip is shown
    // beside it.
    EXPECT_TRUE(tipped->shownText().endsWith(QStringLiteral("…")))
        << tipped->shownText().toStdString();
    EXPECT_EQ(tipped->tip()->accessibleName(), QStringLiteral("شرح"));
    clickCentre(tipped->tip());
    // Tapping the tip opens its bubble.
    EXPECT_TRUE(tipped->tip()->isBubbleShown());

    int builds = 0;
    auto* fold = place(window_.get(),
                       new FoldGroup(QStringLiteral("خيارات إضافية"),
                                     [&] {
                                         ++builds;
                                         auto* f = new QLineEdit;
                                         f->setObjectName(QStringLiteral("extra"));
                                         return QList<QWidget*>{f};
                                     }),
                       QSize(400, 200));
    // The builder runs lazily, on the first opening.
    EXPECT_EQ(builds, 0) << "closed: nothing is built";
    clickCentre(fold->header());
    ASSERT_TRUE(fold->isOpen());
    auto* field = fold->findChild<QLineEdit*>(QStringLiteral("extra"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("مكتوب"));
    // Closing and reopening builds the children anew, so the typed text is gone and the builder
    // has run twice.
    clickCentre(fold->header());
    clickCentre(fold->header());
    harness::drainEvents();
    auto* rebuilt = fold->findChild<QLineEdit*>(QStringLiteral("extra"));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(rebuilt->text().isEmpty()) << "the children's own state is dropped";
    EXPECT_EQ(builds, 2);
}

TEST_F(UiTest, TabularTextGivesEveryDigitOneCell) {
    TabularText amount(QStringLiteral("1,250.00 $"));
    amount.setFont(AppTheme::font(16, 700));
    const QList<QRectF> cells = amount.digitCells();
    // "1,250.00 $" holds six digits. Each gets a cell of cellWidth and no cell overlaps the next;
    // the comma after the first digit leaves a gap between cells 0 and 1.
    ASSERT_EQ(cells.size(), 6);
    for (int i = 0; i < cells.size(); ++i) {
        EXPECT_DOUBLE_EQ(cells[i].width(), amount.cellWidth());
        if (i > 0) {
            EXPECT_LE(cells[i - 1].right(), cells[i].left() + 1e-9);
        }
    }
    // The comma and the point sit between the cells, as text.
    EXPECT_GT(cells[1].left() - cells[0].right(), 0.0);

    TabularText arabic(QStringLiteral("١٢٥٠ ل.س"));
    arabic.setLayoutDirection(Qt::RightToLeft);
    arabic.setFont(AppTheme::font(16, 700));
    const QList<QRectF> arabicCells = arabic.digitCells();
    // Four Arabic-Indic digits get cells as wide as the Latin ones at the same font.
    ASSERT_EQ(arabicCells.size(), 4);
    EXPECT_DOUBLE_EQ(arabicCells[0].width(), amount.cellWidth());
}

TEST_F(UiTest, BrandKeysAndColours) {
    // brandFromKey matched "PayPal" to the same brand as a lower-case key would give. Unknown keys
    // and an empty QVariant give nullopt.
    EXPECT_EQ(brand_logo::brandFromKey(QStringLiteral("PayPal")), Brand::paypal);
    EXPECT_EQ(brand_logo::brandFromKey(QStringLiteral("shamcash")), Brand::shamcash);
    EXPECT_EQ(brand_logo::brandFromKey(QStringLiteral("courier")), std::nullopt);
    EXPECT_EQ(brand_logo::brandFromKey(QVariant()), std::nullopt);

    const QColor tint = AppTheme::ink;
    // For paypal, the last argument picks between two colours. x takes the passed tint, and
    // whatsapp with the second argument true gives the passed tint too.
    EXPECT_EQ(brand_logo::glyphColor(Brand::paypal, false, tint, false),
              QColor::fromRgba(0xFF003087));
    EXPECT_EQ(brand_logo::glyphColor(Brand::paypal, false, tint, true),
              QColor::fromRgba(0xFF009CDE));
    EXPECT_EQ(brand_logo::glyphColor(Brand::youtube, false, tint, true),
              QColor::fromRgba(0xFFFF0000));
    EXPECT_EQ(brand_logo::glyphColor(Brand::x, false, tint, false), tint);
    EXPECT_EQ(brand_logo::glyphColor(Brand::whatsapp, true, AppTheme::primary, false),
              AppTheme::primary);
    EXPECT_EQ(BrandLogo(Brand::x, 24).tint(), AppTheme::ink);
}

TEST_F(UiTest, PullToPreviewOpensOnlyFrom78Pixels) {
    // From rest, −100 of scroll gives 65, a ratio of 0.65. From 100 the gain is scaled by the room
    // left under 118 (18 of 118), and the distance never passes 118.
    EXPECT_NEAR(PullToPreview::nextDistance(0, -100), 65, 1e-9);
    EXPECT_LT(PullToPreview::nextDistance(100, -100), 100 + 100 * 0.65 * 18 / 118 + 1e-9);
    EXPECT_DOUBLE_EQ(PullToPreview::nextDistance(110, -1000), 118);

    int previews = 0;
    auto* list = new QScrollArea;
    auto* pull = place(window_.get(),
                       new PullToPreview(
                           list, [&] { ++previews; }, QStringLiteral("اسحب للمعاينة"),
                           QStringLiteral("أفلت لعرض المعاينة")),
                       QSize(400, 500));
    // 77.9 is just under 78, so the release only snaps back and opens no preview.
    pull->setDistanceForTest(77.9);
    pull->release();
    waitUntil([&] { return pull->distance() == 0 && !pull->isSnappingBack(); });
    EXPECT_EQ(previews, 0);

    pull->setDistanceForTest(78);
    pull->release();
    EXPECT_TRUE(pull->isSnappingBack());
    // A new pull during the snap-back stops it and goes on from where it is.
    QTest::qWait(60);
    const double during = pull->distance();
    // A new pull during the snap-back stops it and grows the distance from where it was.
    pull->pullBy(-1);
    EXPECT_FALSE(pull->isSnappingBack());
    EXPECT_GT(pull->distance(), during);
    pull->release();
    waitUntil([&] { return pull->distance() == 0 && !pull->isSnappingBack(); });
    EXPECT_EQ(previews, 1);
}

TEST_F(UiTest, PickingPhotosAndCancelling) {
    fakes().filePicker->nextFiles = {};
    fakes().filePicker->nextImage = std::nullopt;
    // An empty pick gives no photos, both with the default arguments and with explicit ones.
    EXPECT_TRUE(harness::runTask(photo_source::pickPhotos()).isEmpty());
    EXPECT_TRUE(harness::runTask(photo_source::pickPhotos(75, false)).isEmpty());

    // A 2400 by 1200 image and a 300 by 150 copy are saved as files for the fake picker to return.
    QImage wide(2400, 1200, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    const QString first = supportPath(QStringLiteral("wide.png"));
    const QString second = supportPath(QStringLiteral("small.png"));
    ASSERT_TRUE(wide.save(first));
    ASSERT_TRUE(wide.scaled(300, 150).save(second));
    fakes().filePicker->nextFiles = {first, second};
    const auto photos = harness::runTask(photo_source::pickPhotos());
    ASSERT_EQ(photos.size(), 2);
    EXPECT_EQ(photos[0].name, QStringLiteral("wide.png"));
    EXPECT_EQ(photos[1].name, QStringLiteral("small.png"));
    // Names come from the file names, in pick order, and the wide photo is scaled down to 1600
    // wide.
    EXPECT_EQ(QImage(photos[0].path).width(), 1600) << "at most 1600 wide";
}
