/*
 * Supplies the page tour helpers and the tour help button. tourStep only packs its arguments into
 * a Step, and run ignores everything it is given. The button is a fixed square with a centred help
 * mark, and each click calls the action it was built with.
 */
#include "screens/guidance/tour_help_button.h"

#include "screens/guidance/page_help.h"
#include "ui/theme.h"

namespace page_tour {

Step tourStep(QWidget* target, const QString& title, const QString& text, bool above) {
    return Step{target, title, text, above};
}

// Every argument is ignored, so any call returns at once and shows nothing.
void run(const QString&, const std::vector<Step>&, bool) {
    // Page tours are described by the pages but not presented on this platform.
}

}  // namespace page_tour

TourHelpButton::TourHelpButton(std::function<void()> action, QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("tourHelpButton"));
    setToolTip(QStringLiteral("شرح الصفحة"));
    setProperty("kind", QStringLiteral("text"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    auto* mark = new ArabicHelpMark(this);
    // Centres the mark using the button size fixed on the line above.
    mark->move((width() - mark->width()) / 2, (height() - mark->height()) / 2);
    // An empty action is accepted: the guard turns its clicks into no-ops.
    connect(this, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}
