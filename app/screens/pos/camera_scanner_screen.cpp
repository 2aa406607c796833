/*
 * Runs the camera barcode page. A CameraBarcodeReader sends preview frames to a Viewfinder and
 * detected codes to State::onDetect. A keyboard-wedge reader reaches onDetect too, through
 * keyPressEvent. Each code must pass a ScanGate. In single mode the first accepted code stops the
 * reader and pops the page with the code as its answer. In continuous mode the code goes to the
 * scan action, and its returned text shows in a fading bubble until messageTimer brings back the
 * hint. State holds every widget pointer and flag, so the constructor builds the bar and overlay
 * before showMessage and startReader use them.
 */
#include "screens/pos/camera_scanner_screen.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "core/async.h"
#include "core/attempt.h"
#include "core/clock.h"
#include "core/desktop_log.h"
#include "core/formatters.h"
#include "models/scan_gate.h"
#include "screens/common/timing.h"
#include "screens/pos/counter_widgets.h"
#include "screens/pos/pos_style.h"
#include "screens/pos/terminal_style.h"
#include "ui/app_icon.h"
#include "widgets/camera_frames.h"
#include "ui/navigator.h"
#include "widgets/card_frame.h"

namespace {

// One plain global shared by every scanner page: setMessageTimeForTest changes it for all later
// messages, not for one screen.
int messageMs = timing::kCameraScanMessageMs;

// The live picture with the frame that shows where to hold the code.
class Viewfinder : public QWidget {
public:
    void setFrame(const QImage& image) {
        frame_ = image;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), pos_style::scannerBackdrop);
        if (!frame_.isNull()) {
            // KeepAspectRatioByExpanding covers the whole widget and crops the overflow: a 640×480
            // frame in an 800×400 view scales to 800×600 and is drawn at y = −100, losing 100 px
            // at the top and the bottom.
            const QSize s = frame_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), frame_);
        }
        p.setRenderHint(QPainter::Antialiasing);
        QColor edge = pos_style::onDark;
        edge.setAlphaF(0.8);
        p.setPen(QPen(edge, 2));
        p.setBrush(Qt::NoBrush);
        // The aiming frame keeps a fixed size, centred in the widget, whatever the size of the
        // camera picture beneath it.
        const QRectF box((width() - pos_style::kScanFrameWidth) / 2.0, (height() - pos_style::kScanFrameHeight) / 2.0,
                         pos_style::kScanFrameWidth, pos_style::kScanFrameHeight);
        p.drawRoundedRect(box, AppTheme::radiusCard * 2, AppTheme::radiusCard * 2);
    }

private:
    QImage frame_;
};

// What the owner reads under the camera message: the reader names its failure for the log
// ("noCamera", "cameraError: …"), never for the screen.
QString cameraFailureText(const QString& name) {
    // Any other name, such as a cameraError with its detail, gets the same generic text, so the
    // raw name reaches the log only.
    if (name == QLatin1String("noCamera")) return QStringLiteral("لا توجد كاميرا موصولة بهذا الجهاز");
    return QStringLiteral("تعذّر تشغيل الكاميرا");
}

}  // namespace

// All of the page's mutable state and widgets, reached through d; the widget pointers are null
// until the build methods set them.
struct ScannerScreen::State {
    ScannerScreen* self = nullptr;
    ScanAction onScan;
    std::unique_ptr<CameraBarcodeReader> reader;
    ScanGate gate;
    // busy is true while a continuous scan action runs, and done becomes true once single mode has
    // its answer; either one makes onDetect drop further codes.
    bool busy = false;
    bool done = false;
    QTimer messageTimer;
    Viewfinder* view = nullptr;
    QWidget* errorView = nullptr;
    kit::Label* errorText = nullptr;
    kit::Label* errorName = nullptr;
    kit::Label* message = nullptr;
    CardFrame* bubble = nullptr;
    QToolButton* torch = nullptr;
    QString typed;  // a keyboard-wedge reader's keys until its Enter

    // An empty ScanAction means single mode.
    bool continuous() const { return static_cast<bool>(onScan); }

    void showMessage(const std::optional<QString>& text) {
        // A leading '!' marks a failure: '!Out of stock' shows 'Out of stock' on the danger fill.
        // Any other text shows on the success fill, and no text brings back the mode's hint on the
        // neutral fill.
        const bool failure = text && text->startsWith(QLatin1Char('!'));
        if (!text) {
            message->setText(continuous() ? QStringLiteral("امسح المنتجات تباعاً — كل مسحة تُضاف للسلة")
                                          : QStringLiteral("وجّه الكاميرا نحو الباركود"));
            message->setProperty("tone", QStringLiteral("neutral"));
            bubble->setFill(pos_style::scanHintFill);
        } else {
            message->setText(failure ? text->mid(1) : *text);
            message->setProperty("tone", failure ? QStringLiteral("failure") : QStringLiteral("success"));
            bubble->setFill(failure ? AppTheme::danger : AppTheme::success);
        }
        // Each message fades in from zero opacity over kScanMessageFadeMs; setGraphicsEffect
        // replaces and deletes the bubble's previous effect, and the animation deletes itself when
        // it stops.
        auto* fade = new QGraphicsOpacityEffect(bubble);
        bubble->setGraphicsEffect(fade);
        auto* anim = new QPropertyAnimation(fade, "opacity", bubble);
        anim->setDuration(timing::kScanMessageFadeMs);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }

    void onDetect(const QStringList& codes) {
        // Only the first of several codes in one detection is considered.
        if (busy || done || codes.isEmpty()) return;
        // The gate gets the clock as milliseconds times 1000; a code it refuses comes back empty
        // and is dropped.
        const auto code = gate.accept(codes.first(), app_clock::nowMs() * 1000);
        if (!code) return;
        // No haptic pulse nor scan sound on the desktop.
        if (!continuous()) {
            // done is set and the reader stopped before the pop, so a later code, from the camera
            // or from a wedge Enter, cannot answer the page a second time.
            done = true;
            reader->stop();
            if (Navigator* nav = Navigator::of(self)) nav->pop(QVariant(*code));
            return;
        }
        async::spawn(handle(*code));
    }

    QWidget* buildBar(const QString& title);
    QWidget* buildOverlay();
    void buildErrorView();
    void startReader(QWidget* overlay);

    QCoro::Task<> handle(QString code) {
        // busy stays true across the await, so codes read in the meantime are ignored rather than
        // queued.
        busy = true;
        // The screen can be closed while the action runs; the QPointer is null then, and nothing
        // in State is touched after the await.
        QPointer<ScannerScreen> alive(self);
        auto call = onScan(code);
        auto scanning = async::attempt(std::move(call));
        auto answer = co_await std::move(scanning);
        if (!alive) co_return;
        // A failed call becomes a '!' failure text. An action that answers with no message leaves
        // the bubble as it was, yet the timer still restarts and later restores the hint.
        const std::optional<QString> text = answer ? *answer : std::optional<QString>(QStringLiteral("!تعذّر تنفيذ المسح"));
        busy = false;
        if (text) showMessage(text);
        messageTimer.start(messageMs);
    }
};

// The bar, overlay and error view are built before showMessage, which writes to message and
// bubble, and before startReader, which connects to torch and the views.
ScannerScreen::ScannerScreen(QString title, ScanAction onScan, std::optional<QString>, QWidget* parent)
    : kit::Page(title, Body::Fill, parent), d(std::make_unique<State>()) {
    d->self = this;
    d->onScan = std::move(onScan);
    setObjectName(QStringLiteral("scannerScreen"));
    // The camera's page is black, its own bar too, whatever the theme: the kit's bar gives
    // way to a dark one with the same back behaviour (arrow, Esc, Alt+Left).
    setAppBarVisible(false);
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, pos_style::scannerBackdrop);
    page->setPalette(pal);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(d->buildBar(title));

    auto* stackHost = new QWidget;
    auto* stack = new QStackedLayout(stackHost);
    // StackAll keeps all three layers visible; the overlay, added first, is the current widget and
    // is raised above the error view and the picture.
    stack->setStackingMode(QStackedLayout::StackAll);
    QWidget* overlay = d->buildOverlay();
    d->view = new Viewfinder;
    d->view->setObjectName(QStringLiteral("viewfinder"));
    d->buildErrorView();
    stack->addWidget(overlay);
    stack->addWidget(d->errorView);
    stack->addWidget(d->view);
    col->addWidget(stackHost, 1);
    setBody(page);

    // The page starts with the hint for its mode, and each timeout of the single-shot timer
    // returns to it.
    d->showMessage(std::nullopt);
    d->messageTimer.setSingleShot(true);
    connect(&d->messageTimer, &QTimer::timeout, this, [this] { d->showMessage(std::nullopt); });
    d->startReader(overlay);
}

// The dark bar: back, the title and the torch.
QWidget* ScannerScreen::State::buildBar(const QString& title) {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("scannerBar"));
    bar->setFixedHeight(AppTheme::size::appBar);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(AppTheme::space::xs, 0, AppTheme::space::xs, 0);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("scannerBack"));
    back->setIcon(app_icon::icon(QStringLiteral("arrow_right"), pos_style::onDark, AppTheme::size::icon));
    back->setToolTip(QStringLiteral("رجوع"));
    back->setAutoRaise(true);
    back->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    QObject::connect(back, &QToolButton::clicked, self, [this] { self->goBack(); });
    barRow->addWidget(back);
    auto* heading = kit::label(title, kit::TextRole::Title, kit::Tone::OnPrimary);
    heading->setObjectName(QStringLiteral("scannerTitle"));
    barRow->addWidget(heading, 1);
    torch = new QToolButton;
    torch->setObjectName(QStringLiteral("torch"));
    torch->setIcon(app_icon::icon(QStringLiteral("lightbulb"), pos_style::onDark, AppTheme::size::icon));
    torch->setToolTip(QStringLiteral("الفلاش"));
    torch->setAutoRaise(true);
    torch->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    barRow->addWidget(torch);
    return bar;
}

// Over the picture: the "done" button of continuous mode and the message bubble.
QWidget* ScannerScreen::State::buildOverlay() {
    auto* overlay = new QWidget;
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* overCol = new QVBoxLayout(overlay);
    overCol->addStretch(1);
    // Only continuous mode gets the done button, which leaves through goBack like the bar's arrow.
    if (continuous()) {
        auto* doneButton = new QPushButton(app_icon::icon(QStringLiteral("checkmark"), AppTheme::ink, AppTheme::size::iconSm),
                                           QStringLiteral("تم — عرض السلة"));
        doneButton->setObjectName(QStringLiteral("scannerDone"));
        QObject::connect(doneButton, &QPushButton::clicked, self, [this] { self->goBack(); });
        overCol->addWidget(doneButton, 0, Qt::AlignHCenter);
    }
    message = kit::label({}, kit::TextRole::BodyStrong, kit::Tone::OnPrimary);
    message->setObjectName(QStringLiteral("scanMessage"));
    message->setLogicalAlignment(Qt::AlignCenter);
    bubble = new CardFrame;
    bubble->setObjectName(QStringLiteral("scanBubble"));
    bubble->setBorderless();
    bubble->setRadius(AppTheme::radiusCard * 2);
    auto* bubbleRow = new QHBoxLayout(bubble);
    bubbleRow->setContentsMargins(pos_style::kSheetGap, pos_style::kRowGap, pos_style::kSheetGap, pos_style::kRowGap);
    bubbleRow->addWidget(message);
    overCol->addWidget(bubble, 0, Qt::AlignHCenter);
    overCol->addSpacing(pos_style::kSheetPadding);
    return overlay;
}

// What shows instead of the picture when the camera cannot be opened.
void ScannerScreen::State::buildErrorView() {
    errorView = new QWidget;
    errorView->setObjectName(QStringLiteral("cameraError"));
    auto* errCol = new QVBoxLayout(errorView);
    errCol->addStretch(1);
    errCol->addWidget(kit::icon(QStringLiteral("camera"), pos_style::kCameraIconPx, pos_style::onDark), 0, Qt::AlignHCenter);
    auto* errText = kit::paragraph(QString(), kit::TextRole::BodyStrong, kit::Tone::OnPrimary);
    errText->setObjectName(QStringLiteral("cameraErrorText"));
    errorText = errText;
    errText->setLogicalAlignment(Qt::AlignCenter);
    errCol->addWidget(errText);
    QColor faint = pos_style::onDark;
    faint.setAlphaF(0.6);
    errorName = kit::label({}, kit::TextRole::Caption);
    errorName->setToneColor(faint);
    errorName->setObjectName(QStringLiteral("cameraErrorName"));
    errorName->setLogicalAlignment(Qt::AlignCenter);
    errCol->addWidget(errorName);
    auto* readerNote = kit::label(QStringLiteral("جاهز للمسح بقارئ الباركود (USB)"), kit::TextRole::Caption);
    readerNote->setToneColor(faint);
    readerNote->setObjectName(QStringLiteral("cameraErrorReader"));
    readerNote->setLogicalAlignment(Qt::AlignCenter);
    errCol->addWidget(readerNote);
    errCol->addStretch(1);
    // Hidden until the reader reports cameraFailed, which shows it in place of the picture and the
    // overlay.
    errorView->hide();
}

// The reader's frames go to the viewfinder and its codes to onDetect(); a camera that fails
// gives way to the error view.
void ScannerScreen::State::startReader(QWidget* overlay) {
    reader = std::make_unique<CameraBarcodeReader>(camera_frames::create());
    QObject::connect(reader.get(), &CameraBarcodeReader::preview, self, [this](const QImage& f) { view->setFrame(f); });
    QObject::connect(reader.get(), &CameraBarcodeReader::detected, self, [this](const QStringList& codes) { onDetect(codes); });
    // The failure name is logged as given and reaches the screen only through cameraFailureText.
    QObject::connect(reader.get(), &CameraBarcodeReader::cameraFailed, self, [this, overlay](const QString& name) {
        DesktopLog::write(QStringLiteral("camera: ") + name);
        // Without a camera there is no permission to give: the page only says there is none.
        const bool none = name == QLatin1String("noCamera");
        // With no camera the main line says so and the caption is hidden; for any other failure
        // the line asks for camera permission and the caption gives the generic start failure.
        errorText->setText(none ? cameraFailureText(name)
                                : QStringLiteral("تعذّر فتح الكاميرا — امنح التطبيق إذن الكاميرا من إعدادات الجهاز."));
        errorName->setText(none ? QString() : cameraFailureText(name));
        errorName->setVisible(!none);
        // The picture and the overlay, with its bubble and done button, go away, the torch is
        // disabled and the error view takes their place.
        view->hide();
        overlay->hide();
        torch->setEnabled(false);
        errorView->show();
    });
    QObject::connect(torch, &QToolButton::clicked, self, [this] {
        // Toggles from the source's own current torch state rather than from a flag kept here.
        FrameSource& s = reader->source();
        s.setTorch(!s.torchOn());
    });
    reader->start();
}

ScannerScreen::~ScannerScreen() {
    // The timer and the reader are stopped before d releases State; reader is checked because it
    // is the last thing the constructor sets.
    d->messageTimer.stop();
    if (d->reader) d->reader->stop();
}

void ScannerScreen::setMessageTimeForTest(int ms) { messageMs = ms; }

void ScannerScreen::keyPressEvent(QKeyEvent* event) {
    // No field on this page takes typing: printable keys are the reader's, and its Enter ends
    // the code. Shortcuts and the page's own keys (Esc, Alt+Left) pass on.
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const int key = event->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The buffer is taken and emptied in one step: keys '4','0','1','2' then Enter give
            // '4012', which passes through toLatinDigits and is trimmed before the length check.
            const QString code = formatters::toLatinDigits(std::exchange(d->typed, QString())).trimmed();
            // A stray Enter, or one after a key or two, is not a scan.
            if (code.size() >= terminal_style::kWedgeMinLength) d->onDetect({code});
            event->accept();
            return;
        }
        const QString text = event->text();
        // Only a single printable non-space character is buffered; spaces, arrows and other keys
        // fall through to the page.
        if (text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace()) {
            d->typed += text;
            event->accept();
            return;
        }
    }
    kit::Page::keyPressEvent(event);
}
