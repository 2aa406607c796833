#include "screens/auth/intro_screen.h"

#include <QCoroTimer>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/theme.h"
#include "screens/screen_registry.h"

IntroScreen::IntroScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("introScreen"));
    auto* col = new QVBoxLayout(this);
    col->addStretch();
    auto* logo = new QLabel;
    logo->setPixmap(QPixmap(QStringLiteral(":/assets/logo.png"))
                        .scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setAlignment(Qt::AlignCenter);
    auto* name = new QLabel(QStringLiteral("كافريل"));
    name->setFont(AppTheme::largeTitleFont());
    name->setAlignment(Qt::AlignCenter);
    col->addWidget(logo);
    col->addSpacing(12);
    col->addWidget(name);
    col->addStretch();
}

QString IntroScreen::nextHomeName() {
    if (!ApiClient::token || !ApiClient::subdomain) return QStringLiteral("AuthChoiceScreen");
    if (ApiClient::role == QStringLiteral("cashier")) return QStringLiteral("PosScreen");
    return QStringLiteral("ShellScreen");
}

QWidget* IntroScreen::nextHome() { return screens::create(nextHomeName()); }

void IntroScreen::showEvent(QShowEvent*) {
    if (started_) return;
    started_ = true;
    QPointer<IntroScreen> self(this);
    async::run([self]() -> QCoro::Task<> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1700 + 250));
        if (!self) co_return;
        Navigator* nav = Navigator::of(self);
        if (!nav) co_return;
        async::spawn(nav->replace(IntroScreen::nextHome()));
    });
}
