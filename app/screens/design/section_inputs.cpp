/*
 * Builds the input widget for each kind of section field. fieldInput switches on FieldKind and
 * names the result "field_<key>". Simple controls are wrapped by labelled (caption above, gap
 * below). Image, list, colour and picked-product inputs draw their own caption. Every input
 * reports edits through its OnValue callback with the new JSON value (a string, bool, number or
 * array) and keeps no link to the caller's data. List rows call fieldInput again for their item
 * fields, so lists hold inputs of the other kinds. Colour and date dialogs, image upload and
 * product search run as QCoro tasks. Each task checks a QPointer before touching its widget again.
 */
#include "screens/design/section_inputs.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSlider>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "core/bidi_text.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/picked_files.h"
#include "models/store_sections.h"
#include "platform/platform.h"
#include "screens/common/card_ui.h"
#include "screens/common/timing.h"
#include "screens/design/design_style.h"
#include "services/settings_service.h"
#include "services/store_design_service.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/color_picker.h"
#include "core/formatters.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "kit/latest.h"
#include "widgets/reorder_list.h"
#include "ui/snack.h"
#include "widgets/app_switch.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"
#include "widgets/fade_image.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;
using namespace design_style;

namespace design {

namespace {

// Catalogue labels, help and hints are UTF-8 C strings; this turns them into QString.
QString u(const char* s) { return QString::fromUtf8(s); }
// Turns a stored JSON value into the text an input starts from, through formatters::asString.
QString textOf(const Json& v) { return formatters::asString(v); }

// The caption block: the label, the help line under it.
QWidget* caption(const QString& label, const char* help) {
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(space::xxs);
    auto* l = kit::label(label, TextRole::LabelStrong);
    l->setFont(fieldCaption());
    col->addWidget(l);
    // A null or empty help string leaves the block as the label alone.
    if (help && *help) {
        auto* h = kit::paragraph(u(help), TextRole::Caption, Tone::Muted);
        h->setFont(fieldHelp());
        col->addWidget(h);
    }
    return box;
}

// `_labelled`: the caption, a small gap, the control and the gap below the block.
QWidget* labelled(const SectionField& field, QWidget* control) {
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    // The bottom gutter separates one field block from the next; the control sits xs+xxs under its
    // caption.
    col->setContentsMargins(0, 0, 0, space::gutter);
    col->setSpacing(space::xs + space::xxs);
    col->addWidget(caption(u(field.label), field.help));
    col->addWidget(control);
    return box;
}

QPushButton* outlined(const QString& icon, const QString& text, int height, const QString& name) {
    auto* b = new QPushButton(app_icon::icon(icon, AppTheme::primary), text);
    b->setObjectName(name);
    b->setProperty("outlined", true);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(height);
    return b;
}

// ---------------------------------------------------------------- text

QWidget* textInput(const SectionField& field, const Json& value, OnValue onChanged) {
    // A null value starts as empty text; any other value goes through textOf.
    const QString start = value.is_null() ? QString() : textOf(value);
    if (field.kind == FieldKind::multiline) {
        auto* edit = new QPlainTextEdit(start);
        edit->setObjectName(QStringLiteral("fieldText"));
        if (field.hint) edit->setPlaceholderText(bidi_text::isolateLatinRuns(u(field.hint)));
        // The height follows the font: with a 20 px line spacing the box ranges from 60 px (3
        // lines) to 120 px (6 lines), each plus space::lg.
        const int line = edit->fontMetrics().lineSpacing();
        edit->setMinimumHeight(line * textLinesMin + space::lg);
        edit->setMaximumHeight(line * textLinesMax + space::lg);
        // Reports the whole plain text as a JSON string on every change.
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit,
                         [edit, onChanged] { onChanged(Json(edit->toPlainText().toStdString())); });
        return edit;
    }
    auto* edit = new QLineEdit(start);
    edit->setObjectName(QStringLiteral("fieldText"));
    edit->setMinimumHeight(AppTheme::size::fieldHeight);
    // A link ("/products", an address) is written and read left to right, hint and value.
    const QString key = QString::fromLatin1(field.key);
    // The key "link" or any key ending in "_link", e.g. "button_link", gets a left-to-right box.
    if (key == QLatin1String("link") || key.endsWith(QLatin1String("_link"))) {
        edit->setLayoutDirection(Qt::LeftToRight);
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (field.hint) edit->setPlaceholderText(bidi_text::isolateLatinRuns(u(field.hint)));
    // textEdited fires only on the user's edits, so the start text set in the constructor is not
    // reported.
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [onChanged](const QString& t) { onChanged(Json(t.toStdString())); });
    return edit;
}

// ---------------------------------------------------------------- switch, choice, number, stars

QWidget* switchInput(const SectionField& field, const Json& value, OnValue onChanged) {
    // Only a JSON true starts on; null, the string "true" or the number 1 start off.
    const bool on = value.is_boolean() && value.get<bool>();
    auto* tile = new AppSwitchListTile(u(field.label), on, {}, field.help ? u(field.help) : QString());
    tile->setObjectName(QStringLiteral("fieldSwitch"));
    tile->setContentPadding(QMargins(0, 0, 0, 0));
    QPointer<AppSwitchListTile> t(tile);
    // The tile is updated through a QPointer, so a tile already destroyed is skipped while the
    // value is still reported.
    tile->setOnChanged([t, onChanged](bool v) {
        if (t) t->setValue(v);
        onChanged(Json(v));
    });
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, space::xs + space::xxs);
    col->addWidget(tile);
    return box;
}

QWidget* choiceInput(const SectionField& field, const Json& value, OnValue onChanged) {
    auto* combo = new QComboBox;
    combo->setObjectName(QStringLiteral("fieldChoice"));
    combo->setMinimumHeight(AppTheme::size::fieldHeight);
    // Each item carries the option's value as its data; the label is only shown.
    for (const FieldOption& o : field.options) combo->addItem(u(o.label), u(o.value));
    combo->setCurrentIndex(section_rules::choiceIndex(field, value));
    // activated fires only on the user's choice, not on the setCurrentIndex above, and reports the
    // option value, not the label.
    QObject::connect(combo, &QComboBox::activated, combo, [combo, onChanged](int i) {
        onChanged(Json(combo->itemData(i).toString().toStdString()));
    });
    return combo;
}

QWidget* numberInput(const SectionField& field, const Json& value, OnValue onChanged) {
    // Without a catalogue min the range starts at 0; without a max it ends one above min, e.g. min
    // 4 and no max gives 4..5.
    const int min = field.min.value_or(0);
    const int max = field.max.value_or(min + 1);
    // The label and tooltip start with the stored number as read; the slider's position comes from
    // sliderPosition over the same range.
    const int64_t shown = section_rules::number(value, min);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(space::sm);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("fieldSlider"));
    slider->setRange(min, max);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    // Set before the valueChanged connection, so the start position reports nothing.
    slider->setValue(section_rules::sliderPosition(shown, min, max));
    slider->setToolTip(QString::number(shown));
    auto* figure = kit::label(QString::number(shown), TextRole::BodyStrong);
    figure->setObjectName(QStringLiteral("fieldNumber"));
    figure->setFont(fieldValue());
    figure->setAlignment(Qt::AlignCenter);
    figure->setMinimumWidth(numberBox);
    h->addWidget(slider, 1);
    h->addWidget(figure);
    // Single and page steps of 1 make every move change the value by one, and each new value
    // updates the figure and tooltip and is reported as a JSON number.
    QObject::connect(slider, &QSlider::valueChanged, figure, [figure, slider, onChanged](int v) {
        figure->setText(QString::number(v));
        slider->setToolTip(QString::number(v));
        onChanged(Json(v));
    });
    return row;
}

// Five star buttons: tapping star n fills stars 1..n, shows "n/5" and reports n. The widget itself
// offers no way back to zero.
class StarsInput : public QWidget {
public:
    StarsInput(const Json& value, OnValue onChanged) : onChanged_(std::move(onChanged)) {
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        for (int n = 1; n <= 5; ++n) {
            auto* star = new QToolButton;
            star->setObjectName(QStringLiteral("star%1").arg(n));
            star->setAutoRaise(true);
            star->setCursor(Qt::PointingHandCursor);
            star->setToolTip(QString::number(n) + u(" من ٥"));
            star->setIconSize(QSize(starSize, starSize));
            QObject::connect(star, &QToolButton::clicked, this, [this, n] {
                display(n);
                onChanged_(Json(n));
            });
            stars_.append(star);
            h->addWidget(star);
        }
        h->addSpacing(space::xs);
        figure_ = kit::label(QString(), TextRole::CaptionStrong, Tone::Muted);
        figure_->setObjectName(QStringLiteral("starsValue"));
        h->addWidget(figure_);
        h->addStretch(1);
        // The start count comes from section_rules::stars; value_'s default of 5 is overwritten
        // here.
        display(section_rules::stars(value));
    }
    // The count shown last, whether from the start value or a tap.
    int filled() const { return value_; }

private:
    void display(int value) {
        value_ = value;
        for (int i = 0; i < stars_.size(); ++i) {
            // Star i (counted from 0) is filled when i+1 <= value, e.g. value 3 fills the first
            // three and the figure reads "3/5".
            const bool on = i + 1 <= value;
            stars_[i]->setIcon(app_icon::icon(on ? QStringLiteral("star:filled") : QStringLiteral("star"),
                                              on ? AppTheme::starOn : AppTheme::starOff, starSize));
            stars_[i]->setProperty("filled", on);
        }
        figure_->setText(QString::number(value) + QStringLiteral("/5"));
    }
    OnValue onChanged_;
    QList<QToolButton*> stars_;
    QLabel* figure_;
    int value_ = 5;
};

// ---------------------------------------------------------------- colour

class ColorInput : public QWidget {
public:
    // Keeps the field by reference, so the SectionField must outlive the widget.
    ColorInput(const SectionField& field, const Json& value, OnValue onChanged)
        : field_(field), onChanged_(std::move(onChanged)) {
        setObjectName(QStringLiteral("colorField"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, space::gutter);
        col->setSpacing(space::xs + space::xxs);
        col->addWidget(caption(u(field.label), field.help));
        auto* row = new QHBoxLayout;
        row->setSpacing(space::sm);
        swatch_ = new kit::TapCard;
        swatch_->setObjectName(QStringLiteral("colorSwatch"));
        swatch_->setFixedSize(colorSwatchW, colorSwatchH);
        swatchIcon_ = kit::icon(QStringLiteral("color"), AppTheme::size::iconSm, AppTheme::muted);
        auto* sl = new QHBoxLayout(swatch_);
        sl->setContentsMargins(0, 0, 0, 0);
        sl->addWidget(swatchIcon_, 0, Qt::AlignCenter);
        box_ = new kit::TapCard;
        box_->setObjectName(QStringLiteral("colorBox"));
        box_->setMinimumHeight(colorSwatchH);
        auto* bl = new QHBoxLayout(box_);
        bl->setContentsMargins(space::md, 0, space::md, 0);
        text_ = kit::label(QString(), TextRole::BodyStrong);
        text_->setObjectName(QStringLiteral("colorValue"));
        bl->addWidget(text_);
        bl->addStretch(1);
        clear_ = card_ui::iconButton(QStringLiteral("colorClear"), QStringLiteral("dismiss"), u("إرجاع للون الثيم"), AppTheme::muted);
        row->addWidget(swatch_);
        row->addWidget(box_, 1);
        row->addWidget(clear_);
        col->addLayout(row);
        // Both the swatch and the text box open the picker; spawn runs the task without waiting
        // for it.
        QObject::connect(swatch_, &kit::TapCard::tapped, this, [this] { async::spawn(pick()); });
        QObject::connect(box_, &kit::TapCard::tapped, this, [this] { async::spawn(pick()); });
        // Clearing stores and reports the empty string, shown with the theme-following label.
        QObject::connect(clear_, &QToolButton::clicked, this, [this] { set(QString()); });
        display(value.is_null() ? QString() : textOf(value).trimmed());
    }

private:
    // An empty or unparseable text leaves the swatch in the surface colour with its icon.
    // Non-empty text is shown as typed even when it does not parse. The clear button appears for
    // any non-empty text.
    void display(const QString& text) {
        text_value_ = text;
        const auto c = section_rules::parseColor(text);
        swatch_->setFill(c ? AppTheme::catalogColor(*c) : AppTheme::surface);
        swatch_->setBorder(AppTheme::outline);
        swatchIcon_->setVisible(!c);
        if (text.isEmpty()) {
            text_->setText(u("يتبع لون الثيم"));
            text_->setTone(Tone::Muted);
        } else {
            text_->setText(text);
            text_->setTone(Tone::Ink);
        }
        clear_->setVisible(!text.isEmpty());
    }
    void set(const QString& text) {
        display(text);
        onChanged_(Json(text.toStdString()));
    }
    // The picker opens on the current colour, or on design_colors::kFallback when the text does
    // not parse. A cancelled picker leaves the value as it was.
    QCoro::Task<> pick() {
        QPointer<ColorInput> self(this);
        color_picker::Ask ask;
        ask.title = u(field_.label);
        ask.start = AppTheme::catalogColor(section_rules::parseColor(text_value_).value_or(design_colors::kFallback));
        auto picking = color_picker::pick(this, ask);
        const std::optional<QColor> c = co_await std::move(picking);
        if (!self || !c) co_return;
        // The picked colour goes to ARGB and then to colorText's text, which is displayed and
        // reported.
        self->set(section_rules::colorText(AppTheme::argbOf(*c)));
    }
    const SectionField& field_;
    OnValue onChanged_;
    kit::TapCard* swatch_;
    QLabel* swatchIcon_;
    kit::TapCard* box_;
    kit::Label* text_;
    QToolButton* clear_;
    QString text_value_;
};

// ---------------------------------------------------------------- date and time

class DateTimeInput : public QWidget {
public:
    DateTimeInput(const Json& value, OnValue onChanged) : onChanged_(std::move(onChanged)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(space::sm);
        button_ = outlined(QStringLiteral("calendar"), QString(), pickButtonHeight, QStringLiteral("dateButton"));
        clear_ = card_ui::iconButton(QStringLiteral("dateClear"), QStringLiteral("dismiss"), u("مسح"), AppTheme::muted);
        row->addWidget(button_, 1);
        row->addWidget(clear_);
        QObject::connect(button_, &QPushButton::clicked, this, [this] { async::spawn(pick()); });
        QObject::connect(clear_, &QToolButton::clicked, this, [this] { set(QString()); });
        // Only a JSON string is kept as the stored text; any other value starts empty.
        display(value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString());
    }

private:
    void display(const QString& stored) {
        stored_ = stored;
        // When dateTimeShown gives no text, the button shows its placeholder and the clear button
        // hides, even if the stored text is not empty.
        const auto shown = section_rules::dateTimeShown(stored);
        button_->setText(shown.value_or(u("اختر التاريخ والوقت")));
        clear_->setVisible(shown.has_value());
    }
    void set(const QString& text) {
        display(text);
        onChanged_(Json(text.toStdString()));
    }
    // The day and the time in one dialog; the toolkit's pickers as the platform offers them.
    QCoro::Task<> pick() {
        QPointer<DateTimeInput> self(this);
        const QDateTime now = QDateTime::currentDateTime();
        // Without a parsable stored value the dialog starts 72 hours ahead, e.g. Monday 10:00
        // opens on Thursday 10:00.
        const QDateTime start = section_rules::parseDateTime(stored_).value_or(now.addSecs(72 * 3600));
        auto* dialog = new AlertDialog(u("اختر التاريخ والوقت"));
        dialog->setObjectName(QStringLiteral("dateDialog"));
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        auto* calendar = new QCalendarWidget;
        calendar->setObjectName(QStringLiteral("dateCalendar"));
        // Selectable days run from yesterday to 730 days ahead.
        calendar->setDateRange(now.addDays(-1).date(), now.addDays(730).date());
        // A start in the past selects today instead; the time box still shows the start's hour and
        // minute.
        calendar->setSelectedDate(start < now ? now.date() : start.date());
        auto* time = new QTimeEdit(QTime(start.time().hour(), start.time().minute()));
        time->setObjectName(QStringLiteral("dateTime"));
        time->setDisplayFormat(QStringLiteral("HH:mm"));
        time->setLayoutDirection(Qt::LeftToRight);
        col->addWidget(calendar);
        col->addWidget(time);
        dialog->setContent(content);
        dialog->addAction(u("إلغاء"), QStringLiteral("cancel"))->setObjectName(QStringLiteral("dateCancel"));
        dialog->addAction(u("اختيار"), QStringLiteral("choose"), AlertDialog::ActionKind::Filled)
            ->setObjectName(QStringLiteral("dateChoose"));
        // Shared between the two signal handlers and this task. The widgets are reached through
        // QPointers, so a handler never touches one already destroyed.
        auto chosen = std::make_shared<QDateTime>();
        QPointer<QCalendarWidget> cal(calendar);
        QPointer<QTimeEdit> te(time);
        auto grab = [cal, te, chosen] {
            if (cal && te) *chosen = QDateTime(cal->selectedDate(), QTime(te->time().hour(), te->time().minute()));
        };
        QObject::connect(calendar, &QCalendarWidget::selectionChanged, calendar, grab);
        QObject::connect(time, &QTimeEdit::timeChanged, time, grab);
        // Called once at once, so pressing "choose" without touching anything takes the start day
        // and time.
        grab();
        auto showing = app_sheet::showAppDialog(this, dialog);
        const app_sheet::Result answer = co_await std::move(showing);
        // Nothing changes if the widget is gone, the dialog was dismissed, another action was
        // chosen or no valid date-time was captured.
        if (!self || !answer || answer->toString() != QLatin1String("choose") || !chosen->isValid()) co_return;
        self->set(section_rules::dateTimeText(*chosen));
    }
    OnValue onChanged_;
    QPushButton* button_;
    QToolButton* clear_;
    QString stored_;
};

// ---------------------------------------------------------------- image

// `_MiniBtn`: a white pill over a picture.
QPushButton* miniButton(const QString& icon, const QString& label, bool danger, const QString& name) {
    auto* b = new QPushButton(app_icon::icon(icon, danger ? AppTheme::danger : AppTheme::ink, AppTheme::size::iconSm), label);
    b->setObjectName(name);
    b->setProperty("mini", true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(miniButtonHeight);
    return b;
}

class ImageInput : public QWidget {
public:
    // An empty url means no picture, and the field shows only the pick button.
    ImageInput(const QString& label, const char* help, const QString& url, OnValue onChanged)
        : url_(url), onChanged_(std::move(onChanged)) {
        setObjectName(QStringLiteral("imageField"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, space::gutter);
        col->setSpacing(space::xs + space::xxs);
        col->addWidget(caption(label, help));
        body_ = new QVBoxLayout;
        body_->setContentsMargins(0, 0, 0, 0);
        col->addLayout(body_);
        // The pick (or change) button is drawn again when the picture changes, also while an
        // upload runs; the lock holds whichever is drawn, and the field is drawn afresh when
        // the upload ends.
        actions_ = new kit::SubmitGroup(this);
        // Uploads set url_ without redrawing; the redraw comes here, when the submit group stops
        // running.
        QObject::connect(actions_, &kit::SubmitGroup::runningChanged, this, [this](bool running) {
            if (!running) render();
        });
        render();
    }

private:
    // Replaces the one widget under the caption. The old one is hidden and deleted with
    // deleteLater, so a button whose click is still being handled is not destroyed mid-call.
    void render() {
        if (current_) {
            body_->removeWidget(current_);
            current_->hide();
            current_->deleteLater();
            current_ = nullptr;
        }
        if (!url_.isEmpty()) {
            auto* holder = new QWidget;
            holder->setObjectName(QStringLiteral("imageHolder"));
            auto* stack = new QGridLayout(holder);
            stack->setContentsMargins(0, 0, 0, 0);
            FadeImageOptions options;
            options.fit = ImageFit::Cover;
            options.radius = AppTheme::radiusCard;
            // When the picture fails to load, a filled box with an image icon takes its place.
            options.errorBuilder = [] {
                auto* box = new CardFrame;
                box->setFill(AppTheme::designThumbFill);
                box->setBorderless();
                box->setRadius(AppTheme::radiusCard);
                auto* l = new QVBoxLayout(box);
                l->addWidget(kit::icon(QStringLiteral("image"), AppTheme::size::icon, AppTheme::hint), 0, Qt::AlignCenter);
                return static_cast<QWidget*>(box);
            };
            auto* picture = FadeImage::network(url_, options);
            picture->setObjectName(QStringLiteral("imagePicture"));
            picture->setMinimumHeight(imagePreviewHeight);
            stack->addWidget(picture, 0, 0);
            auto* buttons = new QWidget;
            auto* row = new QHBoxLayout(buttons);
            row->setContentsMargins(space::sm, space::sm, space::sm, space::sm);
            row->setSpacing(space::xs + space::xxs);
            auto* change = miniButton(QStringLiteral("edit"), u("تغيير"), false, QStringLiteral("imageChange"));
            auto* remove = miniButton(QStringLiteral("delete"), QString(), true, QStringLiteral("imageRemove"));
            row->addWidget(change);
            row->addWidget(remove);
            row->addStretch(1);
            // The buttons stand at the picture's top-left corner whatever the page's direction.
            buttons->setLayoutDirection(Qt::LeftToRight);
            stack->addWidget(buttons, 0, 0, Qt::AlignTop | Qt::AlignLeft);
            // Submitted through the group, so the change button stays locked while its pick task
            // runs.
            actions_->submit(change, [this] { return pick(); });
            QObject::connect(remove, &QPushButton::clicked, this, [this] { removePicture(); });
            current_ = holder;
        } else {
            auto* pick = outlined(QStringLiteral("image"), u("اختر صورة من الجهاز"), pickButtonHeight,
                                  QStringLiteral("imagePick"));
            actions_->submit(pick, [this] { return this->pick(); });
            current_ = pick;
        }
        body_->addWidget(current_);
    }
    // Reports the empty string and redraws at once with the pick button.
    void removePicture() {
        // An upload still running must not bring the removed picture back.
        upload_.dropAll();
        url_.clear();
        onChanged_(Json(""));
        render();
    }
    // The button pressed says that the picture uploads (once one was chosen).
    void showUploading() {
        // Without a picture current_ is the pick button itself; with one it is the holder,
        // searched for its change button.
        auto* button = qobject_cast<QPushButton*>(current_.data());
        if (!button) button = current_ ? current_->findChild<QPushButton*>(QStringLiteral("imageChange")) : nullptr;
        if (!button) return;
        // The pick button's text changes to the uploading message; the change button only loses
        // its icon.
        if (button->objectName() == QLatin1String("imagePick")) button->setText(u("جارٍ رفع الصورة…"));
        else button->setIcon(QIcon());
    }
    QCoro::Task<> pick() {
        QPointer<ImageInput> self(this);
        auto picking = platform::filePicker().pickImage(2000, 88);
        const std::optional<QString> picked = co_await std::move(picking);
        if (!self || !picked) co_return;
        self->showUploading();
        // The ticket is taken before the upload; a later pick or a removal in the meantime makes
        // it stale.
        const int ticket = self->upload_.ask();
        const QStringList one{*picked};
        // The picked file is kept around the upload and released afterwards. If keep returns
        // nothing, the picked path is used as it is.
        auto keeping = PickedFiles::keep(one);
        const QStringList kept = co_await std::move(keeping);
        const QString path = kept.value(0, *picked);
        auto uploading = SettingsService::uploadSectionImage(path);
        auto attempting = async::attempt(std::move(uploading));
        auto result = co_await std::move(attempting);
        // The release happens whether the upload succeeded or failed, before the widget is checked
        // again.
        auto releasing = PickedFiles::release(kept);
        co_await std::move(releasing);
        if (!self) co_return;
        // A failed upload shows a snack with the error text. A null, empty or stale answer changes
        // nothing. Only the newest upload sets url_ and reports it.
        if (!result) {
            common::showAppSnack(self, u("تعذّر رفع الصورة: ") + result.error(), true);
        } else if (*result && !(*result)->isEmpty() && self->upload_.isNewest(ticket)) {
            self->url_ = **result;
            self->onChanged_(Json(self->url_.toStdString()));
        }
    }
    QString url_;
    OnValue onChanged_;
    QVBoxLayout* body_;
    QPointer<QWidget> current_;
    kit::SubmitGroup* actions_ = nullptr;
    kit::Latest upload_;
};

// ---------------------------------------------------------------- list

class ListInput : public QWidget {
public:
    ListInput(const SectionField& field, const Json& value, OnValue onChanged)
        : field_(field), onChanged_(std::move(onChanged)) {
        setObjectName(QStringLiteral("listField"));
        // Without a catalogue maxItems, a list takes up to listLimit (12) rows.
        limit_ = field.maxItems.value_or(listLimit);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, space::gutter);
        col->setSpacing(space::sm);
        col->addWidget(caption(u(field.label), field.help));
        list_ = new ReorderList;
        list_->setObjectName(QStringLiteral("listItems"));
        col->addWidget(list_);
        empty_ = new CardFrame;
        empty_->setObjectName(QStringLiteral("listEmpty"));
        empty_->setBorder(AppTheme::outline);
        empty_->setRadius(AppTheme::radiusCard);
        auto* el = new QVBoxLayout(empty_);
        el->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
        auto* et = kit::paragraph(u("ما في ") + (field.itemNoun ? u(field.itemNoun) : u("عناصر")) +
                                      u(" بعد — اضغط الزر تحت لتضيف أول واحد."),
                                  TextRole::Caption, Tone::Muted);
        et->setAlignment(Qt::AlignCenter);
        el->addWidget(et);
        col->addWidget(empty_);
        add_ = outlined(QStringLiteral("add"), field.addLabel ? u(field.addLabel) : u("إضافة"), AppTheme::size::buttonHeight,
                        QStringLiteral("listAdd"));
        col->addWidget(add_);
        limitText_ = kit::label(u("وصلت للحد الأقصى (") + QString::number(limit_) + u(")."), TextRole::Caption, Tone::Muted);
        limitText_->setObjectName(QStringLiteral("listLimit"));
        col->addWidget(limitText_);
        // The starting rows are added without being reported.
        for (Json& row : section_rules::listRows(value)) addCard(std::move(row));
        // A new row starts as an empty object, and the whole list is reported at once.
        QObject::connect(add_, &QPushButton::clicked, this, [this] {
            addCard(Json::object());
            emitRows();
        });
        // rows_ and keys_ stay parallel, so both move the same way, e.g. keys [a,b,c] moved from 0
        // to 2 become [b,c,a]. The titles are then renumbered and the list reported.
        QObject::connect(list_, &ReorderList::moved, this, [this](int from, int to) {
            Json row = rows_[from];
            rows_.erase(rows_.begin() + from);
            rows_.insert(rows_.begin() + to, std::move(row));
            const int key = keys_.takeAt(from);
            keys_.insert(to, key);
            renumber();
            emitRows();
        });
        refresh();
    }

private:
    // Each card gets a key from nextKey_, which only grows. Callbacks find their row by the key's
    // current index, which stays right after moves and deletions.
    void addCard(Json row) {
        const int key = nextKey_++;
        rows_.push_back(std::move(row));
        keys_.append(key);
        auto* card = new CardFrame;
        card->setObjectName(QStringLiteral("row-%1").arg(key));
        card->setBorder(AppTheme::outline);
        card->setRadius(AppTheme::radiusCard);
        auto* col = new QVBoxLayout(card);
        col->setContentsMargins(space::md, space::sm, space::md, space::md);
        col->setSpacing(space::sm);
        auto* head = new QHBoxLayout;
        auto* handle = kit::icon(QStringLiteral("list"), handleIcon, AppTheme::muted);
        handle->setObjectName(QStringLiteral("itemHandle"));
        auto* title = kit::label(QString(), TextRole::CaptionStrong, Tone::Muted);
        title->setObjectName(QStringLiteral("itemTitle"));
        auto* bin = card_ui::iconButton(QStringLiteral("itemDelete"), QStringLiteral("delete"), u("حذف"), AppTheme::danger);
        head->addWidget(handle);
        head->addWidget(title, 1);
        head->addWidget(bin);
        col->addLayout(head);
        // Item fields are built by fieldInput itself, reading their start values from the row just
        // appended.
        for (const SectionField& f : field_.itemFields) {
            const Json& v = json::field(rows_.back(), f.key);
            const std::string k = f.key;
            col->addWidget(fieldInput(f, v, [this, key, k](Json value) {
                // A negative index means the row was already deleted; its late edits are dropped.
                const int i = int(keys_.indexOf(key));
                if (i < 0) return;
                rows_[i][k] = std::move(value);
                emitRows();
            }));
        }
        // Deleting removes the row, its key and its card, then renumbers, updates the empty and
        // limit state and reports the list.
        QObject::connect(bin, &QToolButton::clicked, this, [this, key] {
            const int i = int(keys_.indexOf(key));
            if (i < 0) return;
            rows_.erase(rows_.begin() + i);
            keys_.removeAt(i);
            list_->removeKey(key);
            renumber();
            refresh();
            emitRows();
        });
        list_->addItem(key, card, handle);
        renumber();
        refresh();
    }
    // Titles follow the current order: the noun, a space and the position from 1.
    void renumber() {
        const QString noun = field_.itemNoun ? u(field_.itemNoun) : u("عنصر");
        for (int i = 0; i < keys_.size(); ++i)
            if (QWidget* card = list_->itemOf(keys_[i]))
                if (auto* t = card->findChild<QLabel*>(QStringLiteral("itemTitle")))
                    t->setText(noun + QLatin1Char(' ') + QString::number(i + 1));
    }
    // With no rows only the empty card shows. At the limit the add button hides and the limit text
    // shows, e.g. 12 rows with limit 12.
    void refresh() {
        const int n = int(rows_.size());
        list_->setVisible(n > 0);
        empty_->setVisible(n == 0);
        add_->setVisible(n < limit_);
        limitText_->setVisible(n >= limit_);
    }
    // Each report sends a fresh array holding copies of every row.
    void emitRows() {
        Json list = Json::array();
        for (const Json& r : rows_) list.push_back(r);
        onChanged_(std::move(list));
    }
    const SectionField& field_;
    OnValue onChanged_;
    int limit_;
    std::vector<Json> rows_;
    QList<int> keys_;
    int nextKey_ = 0;
    ReorderList* list_;
    CardFrame* empty_;
    QPushButton* add_;
    QLabel* limitText_;
};

// ---------------------------------------------------------------- picked products

QWidget* thumb(const std::optional<QString>& url) {
    // Without a non-empty url the thumbnail is a plain filled box of the same size.
    if (url && !url->isEmpty()) {
        FadeImageOptions options;
        options.fit = ImageFit::Cover;
        options.radius = AppTheme::radiusCard;
        auto* img = FadeImage::network(*url, options);
        img->setFixedSize(thumbSize, thumbSize);
        return img;
    }
    auto* box = new CardFrame;
    box->setFill(AppTheme::designThumbFill);
    box->setBorderless();
    box->setRadius(AppTheme::radiusCard);
    box->setFixedSize(thumbSize, thumbSize);
    return box;
}

class PickedProductsInput : public QWidget {
public:
    PickedProductsInput(const SectionField& field, const Json& value, OnValue onChanged)
        : onChanged_(std::move(onChanged)) {
        setObjectName(QStringLiteral("pickedField"));
        // Without a catalogue max, up to pickedLimit (24) products can be picked.
        limit_ = field.max.value_or(pickedLimit);
        ids_ = section_rules::pickedIds(value);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, space::gutter);
        col->setSpacing(space::sm);
        col->addWidget(caption(u(field.label), field.help));
        rows_ = new QVBoxLayout;
        rows_->setSpacing(space::xs + space::xxs);
        col->addLayout(rows_);
        search_ = new QLineEdit;
        search_->setObjectName(QStringLiteral("pickedSearch"));
        search_->setPlaceholderText(u("ابحث عن منتج لتضيفه…"));
        search_->setMinimumHeight(AppTheme::size::fieldHeight);
        search_->addAction(app_icon::icon(QStringLiteral("search"), AppTheme::muted), QLineEdit::LeadingPosition);
        busy_ = new BusyPulse;
        busy_->setObjectName(QStringLiteral("pickedBusy"));
        busy_->hide();
        auto* searchRow = new QHBoxLayout;
        searchRow->addWidget(search_, 1);
        searchRow->addWidget(busy_);
        col->addLayout(searchRow);
        results_ = new QVBoxLayout;
        results_->setSpacing(space::xxs);
        col->addLayout(results_);
        limitText_ = kit::label(u("وصلت للحد الأقصى (") + QString::number(limit_) + u(")."), TextRole::Caption, Tone::Muted);
        limitText_->setObjectName(QStringLiteral("pickedLimit"));
        col->addWidget(limitText_);
        // Every text change starts a search task; seq_ lets only the newest one go on.
        QObject::connect(search_, &QLineEdit::textChanged, this, [this] { async::spawn(searchNow()); });
        render();
        // Names, SKUs and pictures of the already picked ids load in the background; until then
        // their rows show "…".
        async::spawn(fetchKnown());
    }

private:
    // Rebuilds every picked row and result card from ids_, known_ and results_data_ after each
    // change.
    void render() {
        kit::clearLayout(rows_);
        for (int i = 0; i < ids_.size(); ++i) {
            const QString id = ids_[i];
            const auto known = known_.find(id);
            auto* row = new CardFrame;
            row->setObjectName(QStringLiteral("pickedRow"));
            row->setBorder(AppTheme::outline);
            row->setRadius(AppTheme::radiusCard);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(space::sm, space::sm, space::sm, space::sm);
            h->setSpacing(space::sm);
            h->addWidget(thumb(known != known_.end() ? known->second.url : std::nullopt));
            auto* lines = new QVBoxLayout;
            lines->setSpacing(0);
            auto* name = kit::label(known != known_.end() ? known->second.name : u("…"), TextRole::BodyStrong);
            name->setObjectName(QStringLiteral("pickedName"));
            lines->addWidget(name);
            if (known != known_.end() && !known->second.sku.isEmpty()) {
                auto* sku = kit::label(known->second.sku, TextRole::Caption, Tone::Muted);
                sku->setLayoutDirection(Qt::LeftToRight);
                lines->addWidget(sku);
            }
            h->addLayout(lines, 1);
            auto* up = card_ui::iconButton(QStringLiteral("pickedUp"), QStringLiteral("chevron_up"), u("لفوق"), AppTheme::ink);
            // The first row has no place to move up to.
            up->setEnabled(i > 0);
            auto* remove = card_ui::iconButton(QStringLiteral("pickedRemove"), QStringLiteral("dismiss"), u("شيل"), AppTheme::danger);
            h->addWidget(up);
            h->addWidget(remove);
            // The lambdas capture the row index i; render runs after every set, so the indexes
            // match ids_ again.
            QObject::connect(up, &QToolButton::clicked, this, [this, i] {
                QStringList next = ids_;
                next.swapItemsAt(i - 1, i);
                set(next);
            });
            QObject::connect(remove, &QToolButton::clicked, this, [this, i] {
                QStringList next = ids_;
                next.removeAt(i);
                set(next);
            });
            rows_->addWidget(row);
        }
        // At the limit the search box, busy pulse and results hide and the limit text shows.
        const bool room = ids_.size() < limit_;
        search_->setVisible(room);
        busy_->setVisible(room && searching_);
        limitText_->setVisible(!room);
        kit::clearLayout(results_);
        if (!room) return;
        for (const section_rules::PickedRow& r : results_data_) results_->addWidget(resultCard(r));
    }

    // A search result: tapped, it joins the picked ones (once).
    QWidget* resultCard(const section_rules::PickedRow& r) {
        auto* card = new kit::TapCard;
        card->setObjectName(QStringLiteral("pickedResult"));
        card->setBorderless();
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(space::xs, space::xs, space::xs, space::xs);
        h->setSpacing(space::sm);
        h->addWidget(thumb(r.url));
        auto* lines = new QVBoxLayout;
        lines->setSpacing(0);
        lines->addWidget(kit::label(r.name, TextRole::Body));
        if (!r.sku.isEmpty()) {
            auto* sku = kit::label(r.sku, TextRole::Caption, Tone::Muted);
            sku->setLayoutDirection(Qt::LeftToRight);
            lines->addWidget(sku);
        }
        h->addLayout(lines, 1);
        h->addWidget(kit::icon(QStringLiteral("add"), AppTheme::size::iconSm, AppTheme::primary));
        // A product already picked shows disabled, so it cannot be added twice.
        const bool picked = ids_.contains(r.id);
        card->setEnabled(!picked);
        if (!picked) {
            const section_rules::PickedRow row = r;
            QObject::connect(card, &kit::TapCard::tapped, this, [this, row] {
                // The tapped row is remembered, so its name shows without another fetch.
                known_[row.id] = row;
                // The signal blocker keeps the clear from starting a search. Raising seq_ makes a
                // search still waiting or running drop its answer.
                QSignalBlocker quiet(search_);
                search_->clear();
                ++seq_;
                results_data_.clear();
                QStringList next = ids_;
                next.append(row.id);
                set(next);
            });
        }
        return card;
    }
    // Reports the ids as a JSON array of strings, then redraws.
    void set(const QStringList& ids) {
        ids_ = ids;
        Json list = Json::array();
        for (const QString& id : ids) list.push_back(id.toStdString());
        onChanged_(std::move(list));
        render();
    }
    // Asks only for ids not yet in known_. A failed request leaves those rows showing "…".
    QCoro::Task<> fetchKnown() {
        QPointer<PickedProductsInput> self(this);
        QStringList missing;
        for (const QString& id : ids_)
            if (!known_.count(id)) missing << id;
        if (missing.isEmpty()) co_return;
        auto asking = StoreDesignService::productsByIds(missing);
        auto attempting = async::attempt(std::move(asking));
        auto answer = co_await std::move(attempting);
        if (!self || !answer) co_return;
        for (section_rules::PickedRow& r : section_rules::pickedRows(*answer)) self->known_[r.id] = r;
        self->render();
    }
    QCoro::Task<> searchNow() {
        QPointer<PickedProductsInput> self(this);
        // The text is trimmed, and fewer than 2 characters clear the results without a request.
        const QString text = search_->text().trimmed();
        const int mine = ++seq_;
        if (text.size() < 2) {
            results_data_.clear();
            render();
            co_return;
        }
        // Debounce: typing "ab" then "abc" inside the delay makes the first task wake with an
        // older seq_ and return.
        co_await QCoro::sleepFor(std::chrono::milliseconds(timing::kPickedProductSearchMs));
        if (!self || self->seq_ != mine) co_return;
        self->searching_ = true;
        self->busy_->show();
        auto asking = StoreDesignService::searchProducts(text);
        auto attempting = async::attempt(std::move(asking));
        auto answer = co_await std::move(attempting);
        if (!self) co_return;
        // An answer for an older search is dropped; a failed search shows no results.
        if (self->seq_ != mine) co_return;
        self->results_data_ = answer ? section_rules::pickedRows(*answer) : std::vector<section_rules::PickedRow>{};
        self->searching_ = false;
        self->render();
    }
    OnValue onChanged_;
    int limit_;
    QStringList ids_;
    std::map<QString, section_rules::PickedRow> known_;
    std::vector<section_rules::PickedRow> results_data_;
    bool searching_ = false;
    int seq_ = 0;
    QVBoxLayout* rows_;
    QLineEdit* search_;
    BusyPulse* busy_;
    QVBoxLayout* results_;
    QLabel* limitText_;
};

}  // namespace

QWidget* fieldInput(const SectionField& field, const Json& value, OnValue onChanged) {
    QWidget* w = nullptr;
    switch (field.kind) {
        case FieldKind::text:
        // Both text kinds share textInput, which picks a multi-line or one-line box.
        case FieldKind::multiline: w = labelled(field, textInput(field, value, std::move(onChanged))); break;
        case FieldKind::image:
            // A null image value means no picture.
            w = new ImageInput(u(field.label), field.help, value.is_null() ? QString() : textOf(value), std::move(onChanged));
            break;
        case FieldKind::boolean: w = switchInput(field, value, std::move(onChanged)); break;
        case FieldKind::choice: w = labelled(field, choiceInput(field, value, std::move(onChanged))); break;
        case FieldKind::number: w = labelled(field, numberInput(field, value, std::move(onChanged))); break;
        case FieldKind::stars: w = labelled(field, new StarsInput(value, std::move(onChanged))); break;
        case FieldKind::datetime: w = labelled(field, new DateTimeInput(value, std::move(onChanged))); break;
        case FieldKind::list: w = new ListInput(field, value, std::move(onChanged)); break;
        case FieldKind::color: w = new ColorInput(field, value, std::move(onChanged)); break;
        case FieldKind::products: w = new PickedProductsInput(field, value, std::move(onChanged)); break;
    }
    // Overwrites the object name a class set for itself, e.g. key "title" gives "field_title".
    w->setObjectName(QStringLiteral("field_") + QString::fromUtf8(field.key));
    return w;
}

}  // namespace design
