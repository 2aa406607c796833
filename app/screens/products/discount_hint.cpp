/*
 * Computes a whole-number discount from two typed prices and shows it as a tinted badge row that
 * follows two line edits. parseTyped turns Arabic-Indic and Persian digits into ASCII before
 * parsing, and discountPercent builds on it. discountHint connects both edits' textChanged to one
 * refresh closure that recomputes the badge and shows the row only while a discount exists; the
 * closure also runs once at creation.
 */
#include "screens/products/discount_hint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <cmath>

#include "ui/theme.h"
#include "widgets/tinted_label.h"

namespace common {

namespace {

// Users may type Arabic-Indic or Persian digits and the Arabic decimal separator.
std::optional<double> parseTyped(const QString& raw) {
    QString text = raw.trimmed();
    // Each character is replaced in place by its offset from the range start, so 0x0663 becomes
    // '0' + 3, that is '3'.
    for (QChar& c : text) {
        const ushort u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            c = QChar('0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar('0' + (u - 0x06F0));
        else if (u == 0x066B)
            c = QChar('.');
    }
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Infinite or NaN results are refused as well as unparsable text, so the division in
    // discountPercent only ever sees finite numbers.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

std::optional<int> discountPercent(const QString& price, const QString& compareAt) {
    const auto p = parseTyped(price);
    const auto c = parseTyped(compareAt);
    // A compare-at price of 0 or below is refused, which also keeps the division below from
    // dividing by zero. Equal prices give no discount: 100 and 100 fail the check.
    if (!p || !c || *c <= 0 || *p >= *c) return std::nullopt;
    // Rounded to the nearest whole percent: price 200 against 300 gives (1 − 0.6667) × 100 =
    // 33.33, shown as 33; price 75 against 100 gives 25.
    return int(std::round((1.0 - *p / *c) * 100.0));
}

QWidget* discountHint(QLineEdit* price, QLineEdit* compareAt, QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("discountHint"));
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, AppTheme::space::xs + AppTheme::space::xxs, 0, 0);
    kit::TintedLabelOptions tint;
    tint.role = AppTheme::TextRole::MetaStrong;
    tint.color = AppTheme::success;
    tint.fill = AppTheme::tileBg(AppTheme::success);
    tint.radius = AppTheme::radiusCard;
    auto* badge = kit::tintedLabel(QString(), tint);
    badge->setObjectName(QStringLiteral("discountBadge"));
    row->addWidget(badge);
    row->addStretch(1);

    // Guarded pointers: once an edit is destroyed, its text reads as empty, discountPercent
    // returns none and the row hides.
    QPointer<QLineEdit> p(price), c(compareAt);
    auto refresh = [holder, badge, p, c] {
        const auto n = discountPercent(p ? p->text() : QString(), c ? c->text() : QString());
        if (n) badge->setText(QStringLiteral("🏷️ خصم %1%").arg(*n));
        holder->setVisible(n.has_value());
    };
    // The connections use holder as their context, so they end when the row is destroyed.
    if (price) QObject::connect(price, &QLineEdit::textChanged, holder, refresh);
    if (compareAt) QObject::connect(compareAt, &QLineEdit::textChanged, holder, refresh);
    // The first call sets the badge and visibility from whatever the fields already hold.
    refresh();
    return holder;
}

}  // namespace common
