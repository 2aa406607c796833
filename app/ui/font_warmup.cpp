/*
 * Measures a fixed Arabic, Latin and digit sample in each text role's font so Qt loads those fonts
 * ahead of use. start() warms one role per zero-delay timer, each turn scheduling the next until
 * every role is done, while warmAll() warms them all in a single loop.
 */
#include "ui/font_warmup.h"

#include <QFontMetricsF>
#include <QTimer>

#include "ui/theme.h"

namespace font_warmup {
namespace {

// Roles are counted from 0 through Shortcut, so a role declared after Shortcut would never be
// warmed.
constexpr int kRoles = static_cast<int>(AppTheme::TextRole::Shortcut) + 1;

void warmRole(int role) {
    // Arabic, Latin and digits: the scripts every screen mixes.
    static const QString sample = QStringLiteral("البيع بالعملتين ١٢٣ Kavrel 0123456789");
    QFontMetricsF metrics(AppTheme::font(static_cast<AppTheme::TextRole>(role)));
    (void)metrics.horizontalAdvance(sample);
}

void next(int role) {
    if (role >= kRoles) return;
    warmRole(role);
    // Rescheduling instead of looping lets the event loop handle input and painting between two
    // roles.
    QTimer::singleShot(0, [role] { next(role + 1); });
}

}  // namespace

void start() {
    QTimer::singleShot(0, [] { next(0); });
}

void warmAll() {
    for (int role = 0; role < kRoles; ++role) warmRole(role);
}

}  // namespace font_warmup
