#include "screens/screen_registry.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <map>

#include "core/theme.h"

namespace screens {

namespace {
std::map<QString, Factory>& table() {
    static std::map<QString, Factory> t;
    return t;
}

QWidget* placeholder(const QString& name, const QString& title) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("placeholder_") + name);
    auto* col = new QVBoxLayout(page);
    col->addStretch();
    auto* head = new QLabel(title.isEmpty() ? name : title);
    head->setTextFormat(Qt::PlainText);
    head->setFont(AppTheme::font(20, 700));
    head->setAlignment(Qt::AlignCenter);
    auto* note = new QLabel(QStringLiteral("هذه الشاشة قيد التجهيز"));
    note->setTextFormat(Qt::PlainText);
    note->setProperty("kind", "muted");
    note->setAlignment(Qt::AlignCenter);
    col->addWidget(head);
    col->addWidget(note);
    col->addStretch();
    return page;
}
}  // namespace

void registerScreen(const QString& name, Factory factory) { table()[name] = std::move(factory); }

bool isRegistered(const QString& name) { return table().count(name) != 0; }

QWidget* create(const QString& name, const QString& title) {
    auto it = table().find(name);
    if (it != table().end() && it->second) return it->second();
    return placeholder(name, title);
}

}  // namespace screens
