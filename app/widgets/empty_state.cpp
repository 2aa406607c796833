/*
 * Assembles what an empty list shows: a picture chosen from the options, a muted centred message,
 * and an optional hint, action and tutorial card, stacked in a top-aligned column. The default
 * picture, TrayGlyph, paints either a named app icon or a hand-drawn tray outline at 40% opacity.
 */
#include "widgets/empty_state.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/app_icon.h"
#include "ui/theme.h"
#include "widgets/mascot.h"

namespace {

// The default picture: an open tray, drawn in muted grey at 40 %.
class TrayGlyph : public QWidget {
public:
    // The glyph is fixed at 52 by 52, the size that both the icon pixmap and the 24-unit drawing
    // use.
    explicit TrayGlyph(const QString& icon) : icon_(icon) {
        setObjectName(QStringLiteral("emptyIcon"));
        setFixedSize(52, 52);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(0.4);
        // A named icon is drawn as a pixmap at the screen's pixel ratio, and the outline is
        // skipped.
        if (!icon_.isEmpty()) {
            p.drawPixmap(0, 0, app_icon::pixmap(icon_, 52, AppTheme::muted, devicePixelRatioF()));
            return;
        }
        // Coordinates lie on a 24-unit grid scaled to the widget. At 52 pixels, s is about 2.17,
        // so the point (3, 13) lands near (6.5, 28.2).
        const double s = width() / 24.0;  // drawn on a 24-unit grid
        QPainterPath tray;
        tray.moveTo(3 * s, 13 * s);
        tray.lineTo(6 * s, 5 * s);
        tray.lineTo(18 * s, 5 * s);
        tray.lineTo(21 * s, 13 * s);
        tray.lineTo(21 * s, 18 * s);
        tray.quadTo(21 * s, 20 * s, 19 * s, 20 * s);
        tray.lineTo(5 * s, 20 * s);
        tray.quadTo(3 * s, 20 * s, 3 * s, 18 * s);
        tray.closeSubpath();
        // The well is an open path: the tray's rim line, with a dip between x 8.5 and 15.5,
        // stroked over the tray outline.
        QPainterPath well;
        well.moveTo(3 * s, 13 * s);
        well.lineTo(8.5 * s, 13 * s);
        well.quadTo(9.5 * s, 16 * s, 12 * s, 16 * s);
        well.quadTo(14.5 * s, 16 * s, 15.5 * s, 13 * s);
        well.lineTo(21 * s, 13 * s);
        // The stroke width scales with s as well, to about 3.5 pixels at 52.
        p.setPen(QPen(AppTheme::muted, 1.6 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tray);
        p.drawPath(well);
    }

private:
    QString icon_;
};

// Each caption is plain, wrapped, centred and muted; only its point size and object name differ.
QLabel* centredText(const QString& text, double size, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(AppTheme::font(size, 400));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(AppTheme::muted)));
    return label;
}

}  // namespace

EmptyState::EmptyState(const QString& message, Options options, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 48, 0, 48);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    // An explicit mascot asset is checked first, then the default-mascot flag, and only then the
    // tray glyph with the given icon.
    if (!options.mascotAsset.isEmpty())
        picture_ = new Mascot(options.mascotAsset, 160, true);
    else if (options.mascot)
        picture_ = new Mascot(QStringLiteral("assets/mascot/mascot_empty.json"), 150, true);
    else
        picture_ = new TrayGlyph(options.icon);
    column->addWidget(picture_, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    column->addWidget(centredText(message, 13.5, "emptyMessage"));

    if (!options.hint.isEmpty()) {
        auto* hint = centredText(options.hint, 12, "emptyHint");
        // Side margins of 28 keep the hint narrower than the message above it.
        hint->setContentsMargins(28, 6, 28, 0);
        column->addWidget(hint);
    }
    // The action and the tutorial card each go into a holder widget whose side margins keep them
    // off the edges. The action is also capped at 340 wide.
    if (options.action) {
        column->addSpacing(16);
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(32, 0, 32, 0);
        options.action->setMaximumWidth(340);
        row->addWidget(options.action, 0, Qt::AlignHCenter);
        column->addWidget(holder);
    }
    if (options.tutorialCard) {
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(20, 0, 20, 0);
        row->addWidget(options.tutorialCard);
        column->addWidget(holder);
    }
}
