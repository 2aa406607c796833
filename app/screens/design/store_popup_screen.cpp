/*
 * Edits the storefront pop-up as one record kept in `form`, a PopupForm, which is the single
 * source of truth while the screen is open. load() fetches the record through the LoadView and
 * fill() copies it into `form` and every control. Text edits reach `form` through readTexts(), and
 * every other control writes `form` and then calls refresh(), which pushes `form` back into the
 * non-text controls. The save button runs saveNow(), which sends form.toRecord() and refills from
 * the answer. Picture uploads take a ticket from `pictureUpload`, so only the newest one, and none
 * after a removal, sets the image.
 */
#include "screens/design/store_popup_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/picked_files.h"
#include "models/store_sections.h"
#include "platform/platform.h"
#include "screens/common/utf8.h"
#include "screens/design/design_style.h"
#include "services/catalog_extras_service.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/latest.h"
#include "kit/load_view.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "widgets/app_switch.h"
#include "widgets/fade_image.h"
#include "widgets/list_skeleton.h"
#include "widgets/sticky_action_bar.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// Character limits passed to setMaxLength; the body is a QPlainTextEdit, which has no such limit,
// so kBodyMax is enforced by truncating in its textChanged handler.
constexpr int kTitleMax = 80;
constexpr int kBodyMax = 300;
constexpr int kCouponMax = 40;
constexpr int kButtonTextMax = 30;
constexpr int kLinkMax = 300;

struct Frequency {
    const char* key;
    const char* label;
};
// The keys are what `form.frequency` holds and what the Segmented control selects by; the array
// order is the segment order.
constexpr Frequency kFrequencies[] = {{"once", "مرة واحدة"}, {"daily", "مرة في اليوم"}, {"every_visit", "كل زيارة"}};

}  // namespace

// Every widget pointer stays null until build() runs, and refresh(), readTexts() and fill() use
// them unchecked, so build() must come first.
struct StorePopupScreen::Impl {
    StorePopupScreen* q;
    PopupForm form;
    kit::Latest pictureUpload;  // dropped when the picture is removed: a late upload never lands

    kit::LoadView* view = nullptr;
    AppSwitchListTile* enabled = nullptr;
    QLineEdit* title = nullptr;
    QPlainTextEdit* body = nullptr;
    QLineEdit* coupon = nullptr;
    QLineEdit* buttonText = nullptr;
    QLineEdit* buttonLink = nullptr;
    QHBoxLayout* pictureRow = nullptr;
    QWidget* picture = nullptr;
    QToolButton* removePicture = nullptr;
    kit::BusyButton* pickPicture = nullptr;
    kit::Segmented* frequency = nullptr;
    QToolButton* minus = nullptr;
    QToolButton* plus = nullptr;
    QLabel* delay = nullptr;
    QComboBox* pages = nullptr;
    QLabel* warning = nullptr;
    kit::BusyButton* save = nullptr;
    // Set on the first successful load so the sticky save bar is added once, and only once a
    // record has been filled in.
    bool barShown = false;

    explicit Impl(StorePopupScreen* s) : q(s) {}

    // An LTR field gets its hint from kit::ltrField, any other field gets a plain placeholder.
    // Every field calls readTexts() on each change, so `form` and the empty warning follow each
    // keystroke.
    QLineEdit* line(QVBoxLayout* col, const QString& label, const QString& hint, int max, bool ltr, const QString& name) {
        auto* edit = ltr ? kit::ltrField(name, hint) : new QLineEdit;
        edit->setObjectName(name);
        if (!ltr) edit->setPlaceholderText(hint);
        edit->setMaxLength(max);
        edit->setMinimumHeight(AppTheme::size::fieldHeight);
        col->addWidget(kit::captioned(label, edit));
        QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { readTexts(); });
        return edit;
    }

    // The picture: remove it, or pick one (its upload pulses beside the button).
    QWidget* pictureControls() {
        auto* pic = new QWidget;
        pictureRow = new QHBoxLayout(pic);
        pictureRow->setContentsMargins(0, space::xs, 0, space::xs);
        pictureRow->setSpacing(space::sm);
        removePicture = new QToolButton;
        removePicture->setObjectName(QStringLiteral("popupImageRemove"));
        removePicture->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger, AppTheme::size::iconSm));
        removePicture->setToolTip(u("أزل الصورة"));
        removePicture->setAutoRaise(true);
        // dropAll() comes before clearing the URL, so an upload still running finds its ticket no
        // longer newest and cannot bring the picture back.
        QObject::connect(removePicture, &QToolButton::clicked, removePicture, [this] {
            pictureUpload.dropAll();
            form.imageUrl.clear();
            refresh();
        });
        // The picture may be removed while one uploads: the late upload then never lands.
        pickPicture = new kit::BusyButton(QString(), QStringLiteral("popupImagePick"));
        pickPicture->setKind(QStringLiteral("outlined"));
        pickPicture->setIcon(app_icon::icon(QStringLiteral("image"), AppTheme::primary));
        pictureRow->addWidget(removePicture);
        pictureRow->addWidget(pickPicture);
        pictureRow->addStretch(1);
        // The pick task can outlive the screen, so it holds a guarded pointer and returns early if
        // the page is gone.
        QPointer<StorePopupScreen> self(q);
        kit::submit(pickPicture, [self]() -> QCoro::Task<> {
            if (!self) co_return;
            auto picking = self->d->pickImage();
            co_await std::move(picking);
        });
        return pic;
    }

    // After how many seconds: minus, the figure, plus.
    QLayout* delayControls() {
        auto* delayRow = new QHBoxLayout;
        delayRow->setSpacing(space::sm);
        delayRow->addWidget(kit::label(u("بعد كم ثانية؟"), TextRole::BodyStrong), 1);
        minus = new QToolButton;
        minus->setObjectName(QStringLiteral("popupDelayMinus"));
        minus->setText(QStringLiteral("−"));
        minus->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
        delay = kit::label(QString(), TextRole::Figure);
        delay->setObjectName(QStringLiteral("popupDelay"));
        delay->setFont(design_style::delayFigure());
        delay->setAlignment(Qt::AlignCenter);
        delay->setMinimumWidth(AppTheme::size::iconButton);
        plus = new QToolButton;
        plus->setObjectName(QStringLiteral("popupDelayPlus"));
        plus->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::ink, AppTheme::size::iconSm));
        plus->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
        // Minus then plus, read in the page's direction.
        delayRow->addWidget(minus);
        delayRow->addWidget(delay);
        delayRow->addWidget(plus);
        // These handlers do not clamp: refresh() disables minus at PopupForm::kMinDelay and plus
        // at kMaxDelay, and that keeps the value within the range.
        QObject::connect(minus, &QToolButton::clicked, minus, [this] {
            --form.delaySeconds;
            refresh();
        });
        QObject::connect(plus, &QToolButton::clicked, plus, [this] {
            ++form.delaySeconds;
            refresh();
        });
        return delayRow;
    }

    QWidget* build() {
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, space::lg);
        col->setSpacing(space::sm);
        enabled = new AppSwitchListTile(u("مفعّلة"), false, {},
                                        u("تظهر للزائر بعد بضع ثوانٍ: عرض، أو كود خصم، أو خبر. اجعلها قصيرة وبعرض واحد."));
        enabled->setObjectName(QStringLiteral("popupEnabled"));
        // The tile is set back to `v` so its shown state matches `form` before refresh() runs.
        enabled->setOnChanged([this](bool v) {
            form.enabled = v;
            enabled->setValue(v);
            refresh();
        });
        col->addWidget(enabled);
        title = line(col, u("العنوان"), u("خصم ١٠٪ على أوّل طلب"), kTitleMax, false, QStringLiteral("popupTitle"));
        title->setProperty("literalDigits", true);  // the hint is an example the merchant would write
        body = new QPlainTextEdit;
        body->setObjectName(QStringLiteral("popupBody"));
        // Tall enough for three lines of text plus one large spacing step.
        body->setMaximumHeight(body->fontMetrics().lineSpacing() * 3 + space::lg);
        col->addWidget(kit::captioned(u("سطران يشرحان العرض (اختياري)"), body));
        QObject::connect(body, &QPlainTextEdit::textChanged, body, [this] {
            // Pasting 350 characters keeps the first 300. Signals are blocked while the text is
            // replaced, so this handler does not run again on its own change, and the cursor goes
            // back to the end.
            if (body->toPlainText().size() > kBodyMax) {
                QSignalBlocker quiet(body);
                body->setPlainText(body->toPlainText().left(kBodyMax));
                body->moveCursor(QTextCursor::End);
            }
            readTexts();
        });
        coupon = line(col, u("كود خصم (اختياري)"), QStringLiteral("WELCOME10"), kCouponMax, true, QStringLiteral("popupCoupon"));
        coupon->setInputMethodHints(Qt::ImhPreferUppercase);
        buttonText = line(col, u("نصّ الزرّ"), u("تسوّق الآن"), kButtonTextMax, false, QStringLiteral("popupButtonText"));
        buttonLink = line(col, u("رابط الزرّ"), QStringLiteral("/products"), kLinkMax, true, QStringLiteral("popupButtonLink"));

        col->addWidget(pictureControls());

        col->addWidget(kit::label(u("كم مرة تظهر؟"), TextRole::BodyStrong));
        frequency = new kit::Segmented(QStringLiteral("popupFrequency"));
        for (const Frequency& f : kFrequencies) frequency->add(QString::fromLatin1(f.key), u(f.label));
        QObject::connect(frequency, &kit::Segmented::chosen, frequency, [this](const QString& key) {
            form.frequency = key;
            refresh();
        });
        col->addWidget(frequency);

        col->addLayout(delayControls());

        col->addWidget(kit::label(u("أين؟"), TextRole::BodyStrong));
        pages = new QComboBox;
        pages->setObjectName(QStringLiteral("popupPages"));
        pages->setMinimumHeight(AppTheme::size::fieldHeight);
        pages->addItem(u("الصفحة الرئيسية فقط"), QStringLiteral("home"));
        pages->addItem(u("كل صفحات المتجر"), QStringLiteral("all"));
        // `activated` fires only on a user choice, not on refresh()'s setCurrentIndex, so there is
        // no loop. Any value but "all" is stored as "home".
        QObject::connect(pages, &QComboBox::activated, pages, [this](int i) {
            const QString v = pages->itemData(i).toString();
            form.pages = v == QLatin1String("all") ? v : QStringLiteral("home");
            refresh();
        });
        col->addWidget(pages);

        warning = kit::paragraph(u("النافذة مفعّلة لكنها فارغة — اكتب عنوانًا أو أضف صورة لتظهر."), TextRole::LabelStrong);
        warning->setObjectName(QStringLiteral("popupWarning"));
        static_cast<kit::Label*>(warning)->setToneColor(AppTheme::designPopupWarning);
        col->addWidget(warning);
        col->addStretch(1);
        return content;
    }

    // Copies all five texts from their controls into `form`, then shows the warning when
    // form.looksEmpty() holds. saveNow() calls it first so the last keystrokes are in the record.
    void readTexts() {
        form.title = title->text();
        form.body = body->toPlainText();
        form.couponCode = coupon->text();
        form.buttonText = buttonText->text();
        form.buttonLink = buttonLink->text();
        warning->setVisible(form.looksEmpty());
    }

    // `_fill`: the record into every control.
    void fill(const Json& record) {
        // Signals are blocked because each setText would otherwise run readTexts(). Setting the
        // title would then copy the body control's old text into form.body before that control is
        // filled, and the record's body would be lost.
        form = PopupForm::fromRecord(record);
        const QSignalBlocker b1(title), b2(body), b3(coupon), b4(buttonText), b5(buttonLink);
        title->setText(form.title);
        body->setPlainText(form.body);
        coupon->setText(form.couponCode);
        buttonText->setText(form.buttonText);
        buttonLink->setText(form.buttonLink);
        enabled->setValue(form.enabled);
        refresh();
    }

    // The thumbnail is rebuilt on every call. It is inserted at index 0 so it sits before the
    // remove button. The other controls are then set from `form`.
    void refresh() {
        if (picture) {
            // The old thumbnail is taken out of the row and hidden at once, and it is deleted
            // later rather than now, since refresh() can run from inside a handler.
            pictureRow->removeWidget(picture);
            picture->hide();
            picture->deleteLater();
            picture = nullptr;
        }
        const bool hasPicture = !form.imageUrl.isEmpty();
        if (hasPicture) {
            FadeImageOptions options;
            options.fit = ImageFit::Cover;
            options.radius = AppTheme::radiusCard;
            auto* img = FadeImage::network(form.imageUrl, options);
            img->setObjectName(QStringLiteral("popupImage"));
            img->setFixedSize(design_style::popupThumb, design_style::popupThumb);
            pictureRow->insertWidget(0, img);
            picture = img;
        }
        removePicture->setVisible(hasPicture);
        pickPicture->setLabel(hasPicture ? u("غيّر الصورة") : u("صورة (اختياري)"));
        frequency->setCurrent(form.frequency);
        delay->setText(QString::number(form.delaySeconds));
        minus->setEnabled(form.delaySeconds > PopupForm::kMinDelay);
        plus->setEnabled(form.delaySeconds < PopupForm::kMaxDelay);
        // Index 1 is the "all" item added in build(), and index 0 is "home".
        pages->setCurrentIndex(form.pages == QLatin1String("all") ? 1 : 0);
        warning->setVisible(form.looksEmpty());
    }

    // The fetch runs inside the LoadView. The callback returns false when the screen is already
    // gone, and it adds the sticky bar holding the save button on the first record it fills.
    void load() {
        QPointer<StorePopupScreen> self(q);
        view->load([] { return CatalogExtras::popup(); },
                   [self](const Json& record) {
                       if (!self) return false;
                       self->d->fill(record);
                       if (!self->d->barShown) {
                           self->d->barShown = true;
                           self->setStickyBar(new StickyActionBar(self->d->save));
                       }
                       return true;
                   });
    }

    // A failure is thrown as a UserFacingError. On success the returned record is filled back in,
    // so `form` and the controls show what was stored rather than what was typed.
    QCoro::Task<> saveNow() {
        QPointer<StorePopupScreen> self(q);
        readTexts();
        const Json record = form.toRecord();
        auto saving = CatalogExtras::savePopup(record);
        auto attempting = async::attempt(std::move(saving));
        auto result = co_await std::move(attempting);
        if (!result) throw UserFacingError(u("تعذّر الحفظ: ") + result.error());
        if (!self) co_return;
        self->d->fill(*result);
        common::showAppSnack(self, u("حُفظت النافذة"));
    }

    // The picked path is kept through PickedFiles for the upload and released afterwards, whatever
    // the result. The thumbnail is refreshed in every case once the screen still exists.
    QCoro::Task<> pickImage() {
        QPointer<StorePopupScreen> self(q);
        std::optional<QString> picked;
        {
            // The file dialog is a question: the button is held, without its pulse yet.
            kit::QuietBusy choosing;
            auto picking = platform::filePicker().pickImage(1400, 75);
            picked = co_await std::move(picking);
        }
        if (!self || !picked) co_return;
        // The ticket is taken after the dialog, so a remove or a second pick made during this
        // upload makes isNewest(ticket) false and the result is ignored.
        const int ticket = self->d->pictureUpload.ask();
        const QStringList one{*picked};
        auto keeping = PickedFiles::keep(one);
        const QStringList kept = co_await std::move(keeping);
        // If keeping returned no path, the originally picked path is uploaded instead.
        auto uploadingTask = CatalogExtras::uploadPopupImage(kept.value(0, *picked));
        auto attempting = async::attempt(std::move(uploadingTask));
        auto result = co_await std::move(attempting);
        auto releasing = PickedFiles::release(kept);
        co_await std::move(releasing);
        if (!self) co_return;
        if (!result) {
            common::showAppSnack(self, u("تعذّر رفع الصورة: ") + result.error(), true);
        } else if (result->isEmpty()) {
            // An answer without an address keeps the picture there was.
            common::showAppSnack(self, u("تعذّر رفع الصورة: لم يرجع المتجر رابط الصورة."), true);
        } else if (self->d->pictureUpload.isNewest(ticket)) {
            self->d->form.imageUrl = *result;
        }
        self->d->refresh();
    }
};

// Builds the form, wraps it in a LoadView that shows a six-row skeleton until the record arrives,
// creates the save button and then starts the first load.
StorePopupScreen::StorePopupScreen(QWidget* parent)
    : kit::Page(u("النافذة المنبثقة"), Body::Scroll, parent), d(std::make_unique<Impl>(this)) {
    setObjectName(QStringLiteral("storePopupScreen"));
    setPageKey(QStringLiteral("popup"), Aid::Lesson);
    QWidget* content = d->build();
    d->view = new kit::LoadView(content, new FormSkeleton(6));
    d->view->setObjectName(QStringLiteral("popupLoad"));
    // Saving the starting values after a failed load would replace the stored pop-up: the
    // failure keeps the form and the save away until a load succeeds.
    d->view->setErrorName(QStringLiteral("popupError"));
    column()->addWidget(d->view);
    QPointer<StorePopupScreen> self(this);
    // A failed load also shows its error text in a snack, besides the LoadView's own error state.
    connect(d->view, &kit::LoadView::stateChanged, this, [self](kit::LoadView::State s) {
        if (self && s == kit::LoadView::State::Error) common::showAppSnack(self, self->d->view->errorText(), true);
    });
    d->save = new kit::BusyButton(u("حفظ النافذة"), QStringLiteral("savePopup"));
    d->save->setIcon(app_icon::icon(QStringLiteral("checkmark"), AppTheme::onPrimary));
    kit::submit(d->save, [self]() -> QCoro::Task<> {
        if (!self) co_return;
        // While it saves the button says so, beside the pulse, and reads as before in every outcome.
        QPointer<kit::BusyButton> button(self->d->save);
        button->setLabel(u("جارٍ الحفظ…"));
        // The guard restores the label on return and when saveNow() throws. It holds a guarded
        // pointer because the button may be destroyed while the save awaits.
        const auto restore = qScopeGuard([button] {
            if (button) button->setLabel(u("حفظ النافذة"));
        });
        auto saving = self->d->saveNow();
        co_await std::move(saving);
    });
    d->load();
}

StorePopupScreen::~StorePopupScreen() = default;
