#include "kit/reveal.h"

#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace kit {

namespace {

// Looks at the target once per turn of the event loop until its place has held still for
// two turns in a row, then scrolls it into view and goes.
class Revealer : public QObject {
public:
    Revealer(QWidget* target, int margin) : QObject(target), target_(target), margin_(margin) {
        setObjectName(QStringLiteral("kitRevealer"));
        QTimer::singleShot(0, this, [this] { look(); });
    }
    // Follows whichever widget under `scope` bears `name`: one drawn again meanwhile replaces it.
    Revealer(QWidget* scope, QString name, int margin)
        : QObject(scope), scope_(scope), name_(std::move(name)), margin_(margin) {
        setObjectName(QStringLiteral("kitRevealer"));
        setProperty("kitRevealName", name_);
        QTimer::singleShot(0, this, [this] { look(); });
    }

private:
    // Where the target stands in each scroll that holds it, and how large each scrolled
    // content is: what has to hold still.
    std::vector<QRect> place() const {
        std::vector<QRect> out;
        out.emplace_back(target_->mapTo(target_->window(), QPoint(0, 0)), target_->size());
        for (QScrollArea* area : areas()) {
            if (QWidget* content = area->widget())
                out.emplace_back(target_->mapTo(content, QPoint(0, 0)), content->size());
        }
        return out;
    }
    std::vector<QScrollArea*> areas() const {
        std::vector<QScrollArea*> out;  // innermost first
        for (QWidget* w = target_->parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget() && area->widget()->isAncestorOf(target_))
                out.push_back(area);
        return out;
    }
    void look() {
        if (scope_) {
            QWidget* now = scope_->findChild<QWidget*>(name_);
            if (now != target_) last_.clear();
            target_ = now;
        }
        if (!target_) {
            // A named target may be drawn again on a later turn; one given outright is gone.
            if (scope_ && ++turns_ < kMostTurns) {
                QTimer::singleShot(0, this, [this] { look(); });
                return;
            }
            deleteLater();
            return;
        }
        const bool shown = target_->isVisible();
        const std::vector<QRect> now = shown ? place() : std::vector<QRect>{};
        stillTurns_ = shown && now == last_ ? stillTurns_ + 1 : 0;
        last_ = now;
        if (stillTurns_ >= kStillTurns || ++turns_ >= kMostTurns) {
            if (shown) scroll();
            deleteLater();
            return;
        }
        QTimer::singleShot(0, this, [this] { look(); });
    }
    void scroll() {
        for (QScrollArea* area : areas()) area->ensureWidgetVisible(target_, 0, margin_);
    }

    static constexpr int kStillTurns = 2;
    static constexpr int kMostTurns = 20;
    QPointer<QWidget> scope_;
    QString name_;
    QPointer<QWidget> target_;
    int margin_;
    std::vector<QRect> last_;
    int stillTurns_ = 0;
    int turns_ = 0;
};

}  // namespace

void reveal(QWidget* target, int margin) {
    if (!target) return;
    for (QObject* old : target->findChildren<QObject*>(QStringLiteral("kitRevealer"), Qt::FindDirectChildrenOnly))
        delete old;
    new Revealer(target, margin);
}

void reveal(QWidget* scope, const QString& name, int margin) {
    if (!scope) return;
    for (QObject* old : scope->findChildren<QObject*>(QStringLiteral("kitRevealer"), Qt::FindDirectChildrenOnly))
        if (old->property("kitRevealName").toString() == name) delete old;
    new Revealer(scope, name, margin);
}

}  // namespace kit
