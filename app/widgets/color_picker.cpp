/*
 * Holds one opaque colour as three doubles from 0 to 1, hue_, sat_ and val_. The friend widgets
 * ColorArea and HueSlider read them to paint and write them directly on a press or drag. Every
 * change, whether from those widgets, setColor or the hex field, goes through changed(). changed()
 * repaints both widgets, rewrites the hex field unless the change came from it, and emits
 * colorChanged. pick() puts a picker under an optional message and palette in an AlertDialog,
 * keeps a shared copy of its colour, and turns the dialog's result into a colour or none.
 */
#include "widgets/color_picker.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <memory>

#include "ui/alert_dialog.h"
#include "ui/app_sheet.h"
#include "ui/theme.h"

namespace {
// Hue track height, palette swatch diameter and the diameter of both thumbs, in logical pixels.
constexpr int kSliderHeight = 22;
constexpr int kSwatch = 36;
constexpr int kThumb = 18;
}  // namespace

// The saturation (across) and value (up) of the current hue.
class ColorArea : public QWidget {
public:
    explicit ColorArea(ColorPicker* picker) : QWidget(picker), picker_(picker) {
        setObjectName(QStringLiteral("colorArea"));
        // At kWidth 300 the area is 300 by 210 pixels.
        setFixedSize(ColorPicker::kWidth, ColorPicker::kWidth * 7 / 10);
        setCursor(Qt::CrossCursor);
        setLayoutDirection(Qt::LeftToRight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), AppTheme::radiusCard, AppTheme::radiusCard);
        p.setClipPath(clip);
        // Three layers inside the rounded clip: the pure hue, then a left-to-right fade from the
        // surface colour to transparent for saturation, then a top-to-bottom fade to black for
        // value.
        p.fillRect(rect(), QColor::fromHsvF(float(picker_->hue_), 1.f, 1.f));
        QLinearGradient white(0, 0, width(), 0);
        white.setColorAt(0, AppTheme::surface);
        white.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(rect(), white);
        QLinearGradient black(0, 0, 0, height());
        black.setColorAt(0, QColor(0, 0, 0, 0));
        black.setColorAt(1, QColor(0, 0, 0, 255));
        p.fillRect(rect(), black);
        // Clipping is dropped so a thumb at an edge or corner can overhang the rounded area.
        p.setClipping(false);
        // With sat_ 0.5 and val_ 0.25 in a 300 by 210 area, the thumb's centre lands at (150,
        // 157.5), because value grows upward.
        const QPointF at(picker_->sat_ * width(), (1 - picker_->val_) * height());
        p.setPen(QPen(AppTheme::surface, 2));
        p.setBrush(picker_->color());
        p.drawEllipse(at, kThumb / 2.0, kThumb / 2.0);
    }
    void mousePressEvent(QMouseEvent* e) override { take(e->position()); }
    void mouseMoveEvent(QMouseEvent* e) override {
        // A press with any button picks a colour, but a drag picks only while the left button is
        // held.
        if (e->buttons() & Qt::LeftButton) take(e->position());
    }

private:
    void take(const QPointF& pos) {
        // Clamping lets a drag run past the edges: an x of -20 gives saturation 0, and a y below
        // the bottom gives value 0.
        picker_->sat_ = std::clamp(pos.x() / width(), 0.0, 1.0);
        picker_->val_ = std::clamp(1 - pos.y() / height(), 0.0, 1.0);
        picker_->changed(false);
    }
    ColorPicker* picker_;
};

// The hue, left to right; the thumb is filled with the picked colour.
class HueSlider : public QWidget {
public:
    explicit HueSlider(ColorPicker* picker) : QWidget(picker), picker_(picker) {
        setObjectName(QStringLiteral("colorHue"));
        setFixedSize(ColorPicker::kWidth, kSliderHeight);
        setCursor(Qt::PointingHandCursor);
        setLayoutDirection(Qt::LeftToRight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The track is inset by half a thumb on each side so the thumb stays whole at both ends;
        // it is 10 pixels high and centred vertically.
        const QRectF track(kThumb / 2.0, height() / 2.0 - 5, width() - kThumb, 10);
        QLinearGradient g(track.topLeft(), track.topRight());
        // Seven stops sit at sixths of the track; the last asks for 0.9999, the same cap take()
        // puts on hue_, so the band ends at red as it began.
        for (int i = 0; i <= 6; ++i) g.setColorAt(i / 6.0, QColor::fromHsvF(float(i / 6.0 == 1 ? 0.9999 : i / 6.0), 1.f, 1.f));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(track, 5, 5);
        // With kWidth 300 the track runs from x 9 to x 291, 282 wide, so a hue_ of 0.5 puts the
        // thumb at x 150.
        const QPointF at(track.left() + picker_->hue_ * track.width(), height() / 2.0);
        p.setPen(QPen(AppTheme::surface, 3));
        p.setBrush(picker_->color());
        p.drawEllipse(at, kThumb / 2.0, kThumb / 2.0);
    }
    void mousePressEvent(QMouseEvent* e) override { take(e->position()); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) take(e->position());
    }

private:
    void take(const QPointF& pos) {
        // Inverse of the paint mapping: x 150 gives (150 - 9) / 282 = 0.5; a point beyond the
        // track clamps to 0 or 0.9999.
        picker_->hue_ = std::clamp((pos.x() - kThumb / 2.0) / (width() - kThumb), 0.0, 0.9999);
        picker_->changed(false);
    }
    ColorPicker* picker_;
};

// area_ and slider_ are created first and setColor runs last, because changed() touches both of
// them and the hex field.
ColorPicker::ColorPicker(const QColor& start, bool hexInput, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("colorPicker"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AppTheme::space::md);
    area_ = new ColorArea(this);
    slider_ = new HueSlider(this);
    col->addWidget(area_, 0, Qt::AlignHCenter);
    col->addWidget(slider_, 0, Qt::AlignHCenter);
    if (hexInput) {
        hex_ = new QLineEdit;
        hex_->setObjectName(QStringLiteral("colorHex"));
        hex_->setLayoutDirection(Qt::LeftToRight);
        hex_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Seven characters: an optional "#" and six hexadecimal digits.
        hex_->setMaxLength(7);
        hex_->setFixedWidth(kWidth);
        hex_->setMinimumHeight(AppTheme::size::fieldHeight);
        // The validator accepts partial input of zero to six digits so typing can proceed; the
        // handler below acts only on complete entries.
        hex_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("#?[0-9A-Fa-f]{0,6}")), hex_));
        col->addWidget(hex_, 0, Qt::AlignHCenter);
        connect(hex_, &QLineEdit::textEdited, this, [this](const QString& t) {
            QString digits = t;
            digits.remove(QLatin1Char('#'));
            // Until six digits are typed, the picker keeps its colour.
            if (digits.size() != 6) return;
            const QColor c(QLatin1Char('#') + digits);
            if (!c.isValid()) return;
            float h, s, v;
            c.getHsvF(&h, &s, &v);
            // getHsvF gives a hue of -1 for greys, white and black; keeping hue_ then leaves the
            // hue thumb where it was.
            if (h >= 0) hue_ = h;
            sat_ = s;
            val_ = v;
            // Passing true means the field is not rewritten while the user types in it, so their
            // "#" and letter case stay as typed.
            changed(true);
        });
    }
    setColor(start.isValid() ? start : AppTheme::primary);
}

// Converts the stored HSV values to RGB, so callers get a plain opaque colour.
QColor ColorPicker::color() const { return QColor::fromHsvF(float(hue_), float(sat_), float(val_)).toRgb(); }

void ColorPicker::setColor(const QColor& c) {
    float h, s, v;
    c.toHsv().getHsvF(&h, &s, &v);
    // Same rule as the hex field: a colour with no hue keeps the current hue_. Any alpha in c is
    // dropped.
    if (h >= 0) hue_ = h;
    sat_ = s;
    val_ = v;
    changed(false);
}

void ColorPicker::changed(bool fromHex) {
    area_->update();
    slider_->update();
    // The hex field shows uppercase text, for example #1A2B3C.
    if (hex_ && !fromHex) hex_->setText(color().name(QColor::HexRgb).toUpper());
    Q_EMIT colorChanged(color());
}

namespace {

// A round palette swatch; a tap closes the dialog with its colour.
class Swatch : public QAbstractButton {
public:
    explicit Swatch(const QColor& c) : color_(c) {
        setObjectName(QStringLiteral("colorSwatch"));
        setFixedSize(kSwatch, kSwatch);
        setCursor(Qt::PointingHandCursor);
        setToolTip(c.name().toUpper());
    }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppTheme::outline, 1));
        p.setBrush(color_);
        // The ellipse is inset by 1 pixel so the 1-pixel outline stays within the widget.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    QColor color_;
};

}  // namespace

namespace color_picker {

// Builds the content top to bottom (message, palette, divider, picker), then awaits the dialog and
// maps its result.
QCoro::Task<std::optional<QColor>> pick(QWidget* context, Ask ask) {
    auto* dialog = new AlertDialog(ask.title);
    dialog->setObjectName(QStringLiteral("colorDialog"));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AppTheme::space::md);
    if (!ask.message.isEmpty()) {
        auto* message = new QLabel(ask.message);
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        message->setFont(AppTheme::font(AppTheme::TextRole::Label));
        col->addWidget(message);
    }
    if (!ask.palette.isEmpty()) {
        auto* grid = new QWidget;
        auto* rows = new QVBoxLayout(grid);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(AppTheme::space::sm);
        QHBoxLayout* row = nullptr;
        for (int i = 0; i < ask.palette.size(); ++i) {
            // Six swatches go in each row, so eight colours give one row of six and one row of
            // two.
            if (i % 6 == 0) {
                row = new QHBoxLayout;
                row->setSpacing(AppTheme::space::sm);
                rows->addLayout(row);
            }
            auto* swatch = new Swatch(ask.palette[i]);
            // The swatch is the connection's context; closing the sheet hands back its QColor,
            // which the result check at the end tells apart from an action's string.
            QObject::connect(swatch, &QAbstractButton::clicked, swatch, [swatch] {
                app_sheet::close(swatch, QVariant::fromValue(swatch->color()));
            });
            row->addWidget(swatch);
        }
        // Only the last row gets a stretch, so a short last row starts at the leading edge like
        // the full rows above it.
        if (row) row->addStretch(1);
        col->addWidget(grid);
        // A 1-pixel divider under the palette, painted in the divider colour through the Window
        // role and autofill.
        auto* line = new QWidget;
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, AppTheme::lightDivider);
        line->setPalette(pal);
        col->addWidget(line);
    }
    // The colour is held by a shared pointer, owned jointly by the coroutine and the colorChanged
    // lambda. After the await, the last shown colour is read from it without going through the
    // picker.
    auto kept = std::make_shared<QColor>(ask.start.isValid() ? ask.start : AppTheme::primary);
    auto* picker = new ColorPicker(*kept, ask.hexInput);
    QObject::connect(picker, &ColorPicker::colorChanged, picker, [kept](const QColor& c) { *kept = c; });
    col->addWidget(picker, 0, Qt::AlignHCenter);
    dialog->setContent(content);
    dialog->addAction(ask.cancel, QStringLiteral("cancel"))->setObjectName(QStringLiteral("colorCancel"));
    dialog->addAction(ask.confirm, QStringLiteral("choose"), AlertDialog::ActionKind::Filled)
        ->setObjectName(QStringLiteral("colorChoose"));
    auto showing = app_sheet::showAppDialog(context, dialog);
    const app_sheet::Result answer = co_await std::move(showing);
    // An empty result, from Esc or a tap outside, gives none.
    if (!answer) co_return std::nullopt;
    // A swatch closes the dialog with a QColor, and an action closes it with its key. Only
    // "choose" gives the kept colour; "cancel" falls through to none.
    if (answer->metaType() == QMetaType::fromType<QColor>()) co_return answer->value<QColor>();
    if (answer->toString() == QLatin1String("choose")) co_return *kept;
    co_return std::nullopt;
}

}  // namespace color_picker
