// Kit-wide rules of the controls: the mouse wheel over drop-downs and spin boxes, the busy
// button's label beside its pulse, and the single-choice segmented row.

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTimer>

#include "shell/shell_fixture.h"
#include "kit/controls.h"
#include "ui/app_icon.h"
#include "ui/button_label.h"
#include "kit/page.h"
#include "kit/reveal.h"

namespace kit_controls_test {
namespace {

using shell_test::ShellTest;

class KitControlsTest : public ShellTest {};

// Whatever a wheel can change: a drop-down's choice, a spin box's figure, a slider's place.
QString valueOf(QWidget* w) {
    if (auto* c = qobject_cast<QComboBox*>(w)) return QString::number(c->currentIndex()) + c->currentText();
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return s->text();
    if (auto* s = qobject_cast<QSlider*>(w)) return QString::number(s->value());
    return {};
}

// A long page of drop-downs, spin boxes and sliders between paragraphs: the owner scrolls it
// with the wheel, the pointer passing over every one of them. None changes; the page scrolls.
// Nor does the one that has the keyboard; the arrow keys turn it, and an open list scrolls.
TEST_F(KitControlsTest, TheWheelScrollsThePageOverEveryDropDownSpinBoxAndSliderWithoutTheKeyboard) {
    resizeWindow(1366, 500);
    auto* page = show(new kit::Page(QStringLiteral("صفحة طويلة")));
    auto filler = [&] {
        page->column()->addWidget(kit::paragraph(QStringLiteral("سطر يملأ الصفحة\nسطر ثانٍ\nسطر ثالث\nسطر رابع")));
    };
    for (int i = 0; i < 3; ++i) {
        filler();
        auto* combo = new QComboBox;
        combo->setObjectName(QStringLiteral("combo%1").arg(i));
        combo->addItems({QStringLiteral("الصفحة الرئيسية فقط"), QStringLiteral("كل صفحات المتجر"), QStringLiteral("ثالث")});
        combo->setCurrentIndex(1);
        page->column()->addWidget(combo);
    }
    filler();
    auto* editable = new QComboBox;
    editable->setObjectName(QStringLiteral("editableCombo"));
    editable->setEditable(true);
    editable->addItems({QStringLiteral("أ"), QStringLiteral("ب"), QStringLiteral("ج")});
    editable->setCurrentIndex(1);
    page->column()->addWidget(editable);
    filler();
    auto* spin = new QSpinBox;
    spin->setObjectName(QStringLiteral("spin"));
    spin->setRange(0, 100);
    spin->setValue(50);
    page->column()->addWidget(spin);
    filler();
    auto* money = new QDoubleSpinBox;
    money->setObjectName(QStringLiteral("money"));
    money->setRange(0, 1000);
    money->setValue(12.5);
    page->column()->addWidget(money);
    filler();
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("slider"));
    slider->setRange(0, 100);
    slider->setValue(40);
    page->column()->addWidget(slider);
    for (int i = 0; i < 6; ++i) filler();

    auto* scroll = findIn<QScrollArea>(page, QStringLiteral("pageScroll"));
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    waitUntil([&] { return bar->maximum() > 0; });

    QList<QWidget*> turnable;
    for (QComboBox* c : page->findChildren<QComboBox*>()) turnable << c;
    for (QAbstractSpinBox* s : page->findChildren<QAbstractSpinBox*>()) turnable << s;
    for (QSlider* s : page->findChildren<QSlider*>()) turnable << s;
    ASSERT_EQ(turnable.size(), 7);
    // Whether it has the keyboard or not (a drop-down just picked from keeps it), none turns:
    // the page scrolls.
    for (bool focused : {false, true}) {
        for (QWidget* w : turnable) {
            SCOPED_TRACE(w->objectName().toStdString() + (focused ? " with the keyboard" : " without the keyboard"));
            EXPECT_NE(w->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus);
            scroll->ensureWidgetVisible(w, 0, 100);
            if (focused) {
                w->setFocus();
                waitUntil([&] { return w->hasFocus(); });
            } else {
                page->setFocus();
                waitUntil([&] { return !w->hasFocus(); });
            }
            harness::drainEvents(5);
            const QString before = valueOf(w);
            const int top = bar->value();
            const QPoint centre = w->mapTo(page, w->rect().center());
            // Down the page where there is room below, else up.
            const int notches = top < bar->maximum() ? -1 : 1;
            harness::turnWheel(page, centre, notches);
            harness::drainEvents(5);
            EXPECT_EQ(valueOf(w), before);
            EXPECT_NE(bar->value(), top);
            EXPECT_EQ(w->hasFocus(), focused);
        }
    }

    // The arrow keys still turn the one that has the keyboard.
    for (QWidget* w : {static_cast<QWidget*>(page->findChild<QComboBox*>(QStringLiteral("combo0"))),
                       static_cast<QWidget*>(spin), static_cast<QWidget*>(slider)}) {
        SCOPED_TRACE(w->objectName().toStdString() + " and an arrow key");
        w->setFocus();
        waitUntil([&] { return w->hasFocus(); });
        const QString before = valueOf(w);
        QTest::keyClick(w, Qt::Key_Up);
        EXPECT_NE(valueOf(w), before);
    }

    // An open list is the drop-down's own window: the wheel scrolls its items.
    auto* combo = page->findChild<QComboBox*>(QStringLiteral("combo1"));
    ASSERT_NE(combo, nullptr);
    for (int i = 0; i < 60; ++i) combo->addItem(QStringLiteral("مدينة %1").arg(i));
    scroll->ensureWidgetVisible(combo, 0, 100);
    combo->setFocus();
    combo->showPopup();
    waitUntil([&] { return combo->view()->isVisible(); });
    QScrollBar* items = combo->view()->verticalScrollBar();
    waitUntil([&] { return items->maximum() > 0; });
    const int index = combo->currentIndex();
    const int first = items->value();
    const int notches = first < items->maximum() ? -1 : 1;
    harness::turnWheel(combo->view()->viewport(), combo->view()->viewport()->rect().center(), notches);
    harness::drainEvents(5);
    EXPECT_NE(items->value(), first);
    combo->hidePopup();
    EXPECT_EQ(combo->currentIndex(), index);
}

// The busy button names what it does beside its pulse: the label a screen set for the work
// ("جارٍ الحفظ…") stays on the button, the pulse takes the icon's place, and both come back.
// An outlined busy button draws its pulse in the colour of its label: a white pulse on its
// white face would be a button that looks idle while it works.
// A label given its parent is made inside it (never moved there afterwards, which would polish
// it again) and still wears its role and tone, a paragraph wrapping.
// An answer shown under a button is brought into view: only once it has its place (a widget
// just added stands at its parent's corner until its layout runs), wholly and `margin` clear
// of the pane's edges, by the least scroll from where the page stood, and never first the
// other way.
TEST_F(KitControlsTest, RevealWaitsForTheTargetsPlaceAndScrollsTheLeastToShowIt) {
    struct Case {
        const char* name;
        int insertAt;     // where the answer goes in the column of 30 lines
        int startAt;      // the line shown at the top of the pane before
        bool growsLater;  // the answer's text comes a turn later and takes several lines
    };
    const Case cases[] = {
        {"below the fold", 30, 2, false},
        {"below the fold, taller once filled", 20, 2, true},
        {"already in view", 8, 4, false},
        {"above the pane", 1, 20, false},
    };
    constexpr int margin = 40;
    resizeWindow(1366, 600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* page = show(new kit::Page(QStringLiteral("صفحة طويلة")));
        std::vector<QWidget*> lines;
        for (int i = 0; i < 30; ++i) {
            lines.push_back(kit::label(QStringLiteral("سطر %1").arg(i)));
            lines.back()->setMinimumHeight(40);
            page->column()->addWidget(lines.back());
        }
        harness::drainEvents(30);
        auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("pageScroll"));
        QScrollBar* bar = scroll->verticalScrollBar();
        bar->setValue(lines[size_t(c.startAt)]->mapTo(scroll->widget(), QPoint(0, 0)).y());
        harness::drainEvents(20);
        const int before = bar->value();
        std::vector<int> moves;
        auto watch = QObject::connect(bar, &QScrollBar::valueChanged, [&moves](int v) { moves.push_back(v); });

        kit::Label* answer = kit::paragraph(QStringLiteral("الجواب"));
        page->column()->insertWidget(c.insertAt, answer);
        kit::reveal(answer, margin);
        if (c.growsLater)
            QTimer::singleShot(0, answer, [answer] {
                answer->setText(QStringLiteral("جواب طويل\nبسطر ثانٍ\nوثالث\nورابع"));
            });
        const auto inView = [&] {
            const QRect r(answer->mapTo(scroll->viewport(), QPoint(0, 0)), answer->size());
            return r.top() >= 0 && r.bottom() < scroll->viewport()->height();
        };
        // Laid out to its whole text, then in view.
        const auto laidOut = [&] {
            return answer->isVisible() && answer->text().count(QLatin1Char('\n')) == (c.growsLater ? 3 : 0) &&
                   answer->height() == answer->heightForWidth(answer->width());
        };
        ASSERT_TRUE(QTest::qWaitFor(laidOut, 3000));
        ASSERT_TRUE(QTest::qWaitFor(inView, 3000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answer->findChild<QObject*>(QStringLiteral("kitRevealer")); }, 3000));
        QObject::disconnect(watch);
        const bool below = c.insertAt > c.startAt;
        for (const int v : moves) EXPECT_TRUE(below ? v >= before : v <= before) << v << " from " << before;
        const int reached = bar->value();
        bar->setValue(before);
        scroll->ensureWidgetVisible(answer, 0, margin);
        EXPECT_EQ(reached, bar->value()) << "the least scroll";
    }
}

TEST_F(KitControlsTest, ALabelMadeInItsParentStaysThereAndWearsItsTone) {
    auto* page = show(new kit::Page(QStringLiteral("صفحة")));
    auto* card = new QWidget;
    harness::ParentMoves moves(card);
    auto* caption = kit::label(QStringLiteral("ملاحظة"), kit::TextRole::Caption, kit::Tone::Muted, card);
    auto* body = kit::paragraph(QStringLiteral("سطر طويل يلتف"), kit::TextRole::Body, kit::Tone::Danger, card);
    page->column()->addWidget(card);
    harness::drainEvents(10);
    for (QLabel* l : {static_cast<QLabel*>(caption), static_cast<QLabel*>(body)}) {
        EXPECT_EQ(l->parentWidget(), card);
        EXPECT_TRUE(moves.madeInPlace(l)) << l->text().toStdString();
        EXPECT_TRUE(l->isVisible());
    }
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), AppTheme::color(kit::Tone::Muted));
    EXPECT_EQ(body->palette().color(QPalette::WindowText), AppTheme::color(kit::Tone::Danger));
    EXPECT_EQ(caption->font().pixelSize(), AppTheme::font(kit::TextRole::Caption).pixelSize());
    EXPECT_FALSE(caption->wordWrap());
    EXPECT_TRUE(body->wordWrap());
}

TEST_F(KitControlsTest, TheBusyPulseTakesTheColourOfTheButtonsKind) {
    struct Case {
        const char* kind;
        QColor ink;
    } cases[] = {{"outlined", AppTheme::primary}, {"filled", AppTheme::onPrimary}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto* host = new QWidget(window_.get());
        host->setGeometry(0, 0, 300, 80);
        auto* b = new kit::BusyButton(QStringLiteral("ربط"), QStringLiteral("link"), host);
        b->setKind(QString::fromLatin1(c.kind));
        b->setGeometry(10, 10, 200, AppTheme::size::buttonHeight);
        host->show();
        b->setBusy(true);
        harness::drainEvents(5);
        auto* pulse = b->findChild<QWidget*>(QStringLiteral("linkBusy"));
        ASSERT_NE(pulse, nullptr);
        EXPECT_TRUE(pulse->isVisible());
        EXPECT_EQ(b->property("kind").toString(), QString::fromLatin1(c.kind));
        // The pulse's dots are the only ink of that colour inside its square.
        const QImage shot = pulse->grab().toImage();
        int matching = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor px = shot.pixelColor(x, y);
                if (px.alpha() > 200 && qAbs(px.red() - c.ink.red()) < 24 && qAbs(px.green() - c.ink.green()) < 24 &&
                    qAbs(px.blue() - c.ink.blue()) < 24)
                    ++matching;
            }
        EXPECT_GT(matching, 0);
        delete host;
    }
}

TEST_F(KitControlsTest, TheBusyButtonShowsItsLabelBesideThePulse) {
    struct Case {
        const char* name;
        bool icon;
    } cases[] = {{"plain", false}, {"withIcon", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* host = new QWidget(window_.get());
        host->setLayoutDirection(Qt::RightToLeft);
        host->setGeometry(0, 0, 400, 80);
        auto* b = new kit::BusyButton(QStringLiteral("حفظ التكاملات"), QString::fromLatin1(c.name), host);
        QIcon icon;
        if (c.icon) {
            icon = app_icon::icon(QStringLiteral("checkmark"), AppTheme::onPrimary, AppTheme::size::iconSm);
            b->setIcon(icon);
            b->setIconSize(QSize(AppTheme::size::iconSm, AppTheme::size::iconSm));
        }
        b->setGeometry(20, 10, 300, AppTheme::size::buttonHeight);
        host->show();
        harness::drainEvents(5);

        b->setLabel(QStringLiteral("جارٍ الحفظ…"));
        b->setBusy(true);
        b->setEnabled(false);
        harness::drainEvents(5);
        EXPECT_EQ(b->text(), QStringLiteral("جارٍ الحفظ…"));
        auto* pulse = b->findChild<QWidget*>(QString::fromLatin1(c.name) + QStringLiteral("Busy"));
        ASSERT_NE(pulse, nullptr);
        EXPECT_TRUE(pulse->isVisible());
        // Beside the text, at its leading (right) side, and inside the button.
        QStyleOptionButton option;
        option.initFrom(b);
        option.iconSize = b->iconSize();
        const auto label =
            AppTheme::buttonLabel(b, b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b));
        EXPECT_EQ(label.text, QStringLiteral("جارٍ الحفظ…"));
        EXPECT_FALSE(pulse->geometry().intersects(label.textRect));
        EXPECT_GT(pulse->geometry().left(), label.textRect.right());
        EXPECT_TRUE(b->rect().contains(pulse->geometry()));

        b->setLabel(QStringLiteral("حفظ التكاملات"));
        b->setBusy(false);
        b->setEnabled(true);
        EXPECT_FALSE(pulse->isVisible());
        EXPECT_EQ(b->text(), QStringLiteral("حفظ التكاملات"));
        EXPECT_EQ(b->icon().isNull(), !c.icon);
        if (c.icon) {
            EXPECT_EQ(b->icon().cacheKey(), icon.cacheKey());
        }
        delete host;
    }
}

// The pixel a button shows halfway along its bottom border's inside.
QColor fillOf(QWidget* w) {
    const QImage shot = w->grab().toImage();
    return shot.pixelColor(shot.width() / 4, shot.height() / 4);
}

// A single-choice row: the chosen button looks chosen (tinted, unlike the others), a press
// chooses and says so, setting the choice says nothing, and an unknown key chooses none.
TEST_F(KitControlsTest, TheSegmentedRowShowsTheChosenOne) {
    auto* row = new kit::Segmented(QStringLiteral("popupFrequency"));
    row->add(QStringLiteral("once"), QStringLiteral("مرة واحدة"));
    row->add(QStringLiteral("daily"), QStringLiteral("مرة في اليوم"));
    row->add(QStringLiteral("every_visit"), QStringLiteral("كل زيارة"));
    row->setParent(window_.get());
    row->setGeometry(20, 20, 600, 60);
    row->show();
    QSignalSpy chosen(row, &kit::Segmented::chosen);

    row->setCurrent(QStringLiteral("daily"));
    harness::drainEvents(5);
    EXPECT_EQ(row->current(), QStringLiteral("daily"));
    EXPECT_EQ(chosen.count(), 0);
    QPushButton* once = row->findChild<QPushButton*>(QStringLiteral("popupFrequency_once"));
    QPushButton* daily = row->findChild<QPushButton*>(QStringLiteral("popupFrequency_daily"));
    QPushButton* every = row->findChild<QPushButton*>(QStringLiteral("popupFrequency_every_visit"));
    ASSERT_TRUE(once && daily && every);
    EXPECT_EQ(row->button(QStringLiteral("daily")), daily);
    harness::saveScreenshot(row, QStringLiteral("kit_segmented"));
    const QColor chosenFill = fillOf(daily);
    const QColor plainFill = fillOf(once);
    EXPECT_NE(chosenFill, plainFill);
    EXPECT_EQ(fillOf(every), plainFill);

    QTest::mouseClick(every, Qt::LeftButton);
    EXPECT_EQ(row->current(), QStringLiteral("every_visit"));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.front().front().toString(), QStringLiteral("every_visit"));
    EXPECT_FALSE(daily->isChecked());
    EXPECT_EQ(fillOf(every), chosenFill);
    EXPECT_EQ(fillOf(daily), plainFill);
    // A press on the chosen one keeps it chosen.
    QTest::mouseClick(every, Qt::LeftButton);
    EXPECT_EQ(row->current(), QStringLiteral("every_visit"));

    row->setCurrent(QStringLiteral("weekly"));
    EXPECT_EQ(row->current(), QString());
    EXPECT_EQ(chosen.count(), 2);
}

}  // namespace
}  // namespace kit_controls_test
