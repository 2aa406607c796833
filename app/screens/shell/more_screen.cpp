#include "screens/shell/more_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <optional>

#include "core/api_client.h"
#include "core/api_client_notifier.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/formatters.h"
#include "ui/navigator.h"
#include "core/platform_env.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "models/pos_records.h"
#include "platform/platform.h"
#include "screens/screen_registry.h"
#include "screens/shell/account_actions.h"
#include "screens/shell/hub_rows.h"
#include "screens/shell/shell_rules.h"
#include "services/addons_service.h"
#include "services/auth_service.h"
#include "services/pos_service.h"
#include "widgets/busy_pulse.h"
#include "widgets/card_frame.h"
#include "widgets/desktop_narrow.h"
#include "widgets/empty_state.h"
#include "widgets/section_card.h"
#include "widgets/status_chip.h"
#include "widgets/store_avatar.h"
#include "widgets/app_icon.h"

struct MoreScreen::State {
    std::optional<PosToday> today;
    bool posLoading = true;
    bool posShown = false;
    QString versionLabel;
    bool journeyActive = false;
    QVBoxLayout* column = nullptr;
};

namespace {

QLabel* label(const QString& text, double size, int weight, const QColor& color) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setFont(AppTheme::font(size, weight));
    l->setStyleSheet(QStringLiteral("color:%1;").arg(AppTheme::css(color)));
    return l;
}

QWidget* factTile(const QString& objectName, const QString& icon, const QString& title, const QString& value) {
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(14, 12, 14, 12);
    h->setSpacing(12);
    auto* i = new QLabel;
    i->setPixmap(app_icon::pixmap(icon, 21, AppTheme::muted));
    h->addWidget(i);
    h->addWidget(label(title, 13.5, 400, AppTheme::ink), 1);
    QLabel* v = label(value, 12.5, 600, AppTheme::muted);
    v->setObjectName(objectName + QStringLiteral("Value"));
    h->addWidget(v);
    return row;
}

QWidget* posCell(const QString& title, const QString& value) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    col->addWidget(label(title, 12, 400, AppTheme::muted));
    QLabel* v = label(value, 14, 800, AppTheme::ink);
    v->setObjectName(QStringLiteral("posCellValue"));
    col->addWidget(v);
    return w;
}

QWidget* dangerRow(const QString& objectName, const QString& icon, const QString& title, const QString& subtitle,
                   std::function<void()> action) {
    QWidget* row = hub_rows::linkRow(objectName, icon, title, subtitle, std::move(action));
    // Red icon and title; the generic row draws them in the primary colour and ink.
    const auto labels = row->findChildren<QLabel*>();
    for (QLabel* l : labels) {
        if (l->text() == title) {
            l->setFont(AppTheme::font(14, 700));
            l->setStyleSheet(QStringLiteral("color:%1;").arg(AppTheme::css(AppTheme::danger)));
        } else if (!l->pixmap().isNull() && l != labels.last()) {
            l->setPixmap(app_icon::pixmap(icon, 22, AppTheme::danger, 2.0));
            l->setFixedSize(22, 22);
        }
    }
    return row;
}

}  // namespace

MoreScreen::MoreScreen(QWidget* parent) : QWidget(parent), d(std::make_unique<State>()) {
    setObjectName(QStringLiteral("moreScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(hub_rows::appBar(QStringLiteral("المزيد"), true));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("moreContent"));
    d->column = new QVBoxLayout(inner);
    d->column->setContentsMargins(14, 14, 14, 14);
    d->column->setSpacing(12);
    // At most 720 wide, centred; the row keeps the column's full height for scrolling.
    inner->setMaximumWidth(720);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch();
    centre->addWidget(inner, 100);
    centre->addStretch();
    scroll->setWidget(holder);
    scroll->viewport()->setAutoFillBackground(false);
    holder->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    // The desktop stand-in for pull-to-refresh.
    auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    QPointer<MoreScreen> self(this);
    connect(reload, &QShortcut::activated, this, [self] {
        if (self) async::spawn(self->refresh());
    });

    connect(&ApiClient::notifier(), &ApiClientNotifier::featuresTickChanged, this, [self] {
        if (self) self->onAddonsChanged();
    });
    rebuild();
    async::spawn(loadPos());
    async::spawn(loadVersion());
    async::spawn(loadJourneyFlag());
}

MoreScreen::~MoreScreen() = default;

void MoreScreen::open(const QString& screen, const QVariantList& args) {
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    QWidget* page = args.isEmpty() ? screens::create(screen) : screens::createWith(screen, args);
    async::spawn(nav->push(page));
}

void MoreScreen::rebuild() {
    while (QLayoutItem* it = d->column->takeAt(0)) {
        if (it->widget()) it->widget()->deleteLater();
        delete it;
    }
    const shell::MoreHubPlan plan = shell::moreHubPlan(d->journeyActive);
    QPointer<MoreScreen> self(this);
    auto opener = [self](QString screen, QVariantList args) {
        return [self, screen, args] {
            if (self) self->open(screen, args);
        };
    };

    // 1. Account.
    {
        auto* frame = new CardFrame;
        frame->setObjectName(QStringLiteral("accountCard"));
        auto* h = new QHBoxLayout(frame);
        h->setContentsMargins(14, 14, 14, 14);
        h->setSpacing(12);
        h->addWidget(new StoreAvatar(50));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* store = label(ApiClient::storeName.value_or(QStringLiteral("كافريل")), 15, 800, AppTheme::ink);
        store->setObjectName(QStringLiteral("accountStoreName"));
        texts->addWidget(store);
        texts->addWidget(label(ApiClient::userName.value_or(QString()), 12, 400, AppTheme::muted));
        h->addLayout(texts, 1);
        d->column->addWidget(frame);
    }
    // 2. Management rows.
    if (!plan.manage.empty()) {
        QList<QWidget*> rows;
        for (const shell::HubRow& r : plan.manage)
            rows << hub_rows::navTile(QStringLiteral("more_") + r.id, r.icon, r.title, r.subtitle,
                                      opener(r.screen, r.screenArgs));
        QWidget* c = hub_rows::card(rows);
        c->setObjectName(QStringLiteral("manageCard"));
        d->column->addWidget(c);
    }
    // 3. Add-ons.
    if (plan.addons) {
        QWidget* trailing = nullptr;
        if (ApiClient::addonsSuggested > 0) {
            auto* chip = new StatusChip(QString::number(ApiClient::addonsSuggested) + QStringLiteral(" مقترحة"),
                                        AppTheme::primary);
            chip->setObjectName(QStringLiteral("addonsSuggestedChip"));
            trailing = chip;
        }
        d->column->addWidget(hub_rows::card({hub_rows::navTile(
            QStringLiteral("more_addons"), QStringLiteral("apps"), QStringLiteral("الإضافات"),
            QStringLiteral("نقطة البيع، والمخزون، والمحاسبة، والنقاط… أضِفها حين تحتاجها"),
            opener(QStringLiteral("AddonsScreen"), {QStringLiteral("merchant")}), trailing, true)}));
    }
    // 4. Settings.
    if (plan.settings) {
        d->column->addWidget(hub_rows::card({hub_rows::navTile(QStringLiteral("more_settings"), QStringLiteral("options"),
                                                               QStringLiteral("الإعدادات"), plan.settingsSubtitle,
                                                               opener(QStringLiteral("SettingsHubScreen"), {}))}));
    }
    // 5. Warehouse.
    if (plan.warehouse) {
        d->column->addWidget(hub_rows::card({hub_rows::navTile(
            QStringLiteral("more_warehouse"), QStringLiteral("box"), QStringLiteral("المستودع"),
            QStringLiteral("المخزون، الموردون، المستودعات، أوامر الشراء، والحركات"),
            opener(QStringLiteral("InventoryHubScreen"), {}), nullptr, true)}));
    }
    // 6. Accounting.
    if (plan.accounting) {
        d->column->addWidget(hub_rows::card({hub_rows::navTile(
            QStringLiteral("more_accounting"), QStringLiteral("money"), QStringLiteral("المحاسبة"),
            QStringLiteral("الأرباح والخسائر، الضرائب، المصاريف"), opener(QStringLiteral("AccountingScreen"), {}),
            nullptr, true)}));
    }
    // 7. The counter today, then its rows.
    if (plan.counter) {
        QWidget* chip = nullptr;
        if (d->today) {
            chip = d->today->hasOpenSession ? new StatusChip(QStringLiteral("شفت مفتوح"), AppTheme::success)
                                            : new StatusChip(QStringLiteral("لا يوجد شفت"), AppTheme::muted);
            chip->setObjectName(QStringLiteral("posShiftChip"));
        }
        QWidget* body = nullptr;
        if (d->posLoading) {
            body = new QWidget;
            auto* h = new QHBoxLayout(body);
            h->setContentsMargins(12, 12, 12, 12);
            auto* pulse = new BusyPulse;
            pulse->setFixedSize(24, 24);
            h->addWidget(pulse, 0, Qt::AlignCenter);
        } else if (!d->today) {
            body = new EmptyState(QStringLiteral("تعذّر جلب بيانات نقطة البيع"));
        } else {
            body = new QWidget;
            auto* h = new QHBoxLayout(body);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(posCell(QStringLiteral("المبيعات"), Fmt::money(d->today->todaySales, ApiClient::currency)), 1);
            h->addWidget(posCell(QStringLiteral("الفواتير"), Fmt::number(d->today->todayTxCount)), 1);
            h->addWidget(posCell(QStringLiteral("القطع المباعة"), Fmt::number(d->today->todayItems)), 1);
        }
        auto* section = new SectionCard(QStringLiteral("نقطة البيع — اليوم"), body, chip);
        section->setObjectName(QStringLiteral("posTodayCard"));
        auto* pair = new QWidget;
        auto* pcol = new QVBoxLayout(pair);
        pcol->setContentsMargins(0, 0, 0, 0);
        pcol->setSpacing(8);
        pcol->addWidget(section);
        pcol->addWidget(hub_rows::card(
            {hub_rows::linkRow(QStringLiteral("more_pos_invoices"), QStringLiteral("document_text"),
                               QStringLiteral("فواتير نقطة البيع"),
                               QStringLiteral("كل بيعة تمّت في المحل — ومنها تطبعها من جديد"),
                               opener(QStringLiteral("PosInvoicesScreen"), {})),
             hub_rows::linkRow(QStringLiteral("more_debts"), QStringLiteral("book"), QStringLiteral("دفتر الدين"),
                               QStringLiteral("مَن عليه، وكم، واستلام دفعة وتذكير على واتساب"),
                               opener(QStringLiteral("DebtsScreen"), {})),
             hub_rows::linkRow(QStringLiteral("more_printer"), QStringLiteral("print"), QStringLiteral("الطابعة"),
                               QStringLiteral("اختر الطابعة وعرض الورق، والطباعة التلقائية بعد كل بيعة"),
                               opener(QStringLiteral("PrinterSettingsScreen"), {}))}));
        d->column->addWidget(pair);
    }
    // 8. Web.
    {
        QList<QWidget*> rows;
        rows << hub_rows::linkRow(QStringLiteral("more_web_dashboard"), QStringLiteral("grid"),
                                  QStringLiteral("لوحة تحكم الويب"), QStringLiteral("افتح لوحة متجرك الكاملة في المتصفح"),
                                  [self] {
                                      if (self) async::spawn(self->openWebDashboard());
                                  },
                                  true);
        if (plan.storePreview) {
            rows << hub_rows::linkRow(QStringLiteral("more_store_preview"), QStringLiteral("building_shop"),
                                      QStringLiteral("معاينة المتجر"),
                                      AuthServiceInfo::subdomainOf() + QStringLiteral(".") + ApiClient::serviceDomain(),
                                      [self] {
                                          if (self) async::spawn(self->openUrl(ApiClient::storefrontUrl));
                                      },
                                      true, true);
        }
        d->column->addWidget(hub_rows::card(rows));
    }
    // 9-10. Lessons and help.
    d->column->addWidget(hub_rows::card({hub_rows::linkRow(
        QStringLiteral("more_lessons"), QStringLiteral("play"), QStringLiteral("دروس الفيديو"),
        QStringLiteral("شروحات قصيرة بالفيديو لكل مهمة في التطبيق"), opener(QStringLiteral("LessonsScreen"), {0}))}));
    d->column->addWidget(hub_rows::card({hub_rows::linkRow(
        QStringLiteral("more_help"), QStringLiteral("question_circle"), QStringLiteral("مركز المساعدة"),
        QStringLiteral("أدلة الاستخدام وأسئلة شائعة وخطوات البدء"), opener(QStringLiteral("HelpCenterScreen"), {}))}));
    // 11. Facts.
    d->column->addWidget(hub_rows::card(
        {factTile(QStringLiteral("more_currency"), QStringLiteral("money"), QStringLiteral("عملة المتجر"),
                  Fmt::currencySymbol(ApiClient::currency)),
         factTile(QStringLiteral("more_version"), QStringLiteral("info"), QStringLiteral("إصدار التطبيق"),
                  d->versionLabel.isEmpty() ? QStringLiteral("…") : d->versionLabel)}));
    // 12-13. Sign-out and deletion.
    d->column->addWidget(hub_rows::card({dangerRow(QStringLiteral("more_logout"), QStringLiteral("sign_out"),
                                                   QStringLiteral("تسجيل الخروج"), QString(), [self] {
                                                       if (self) async::spawn(account_actions::confirmLogout(self));
                                                   })}));
    d->column->addWidget(hub_rows::card({dangerRow(QStringLiteral("more_delete_account"), QStringLiteral("delete"),
                                                   QStringLiteral("حذف الحساب نهائياً"),
                                                   QStringLiteral("حذف نهائي لا يمكن التراجع عنه"), [self] {
                                                       if (self) async::spawn(account_actions::confirmDeleteAccount(self));
                                                   })}));
    d->column->addStretch();
}

QCoro::Task<> MoreScreen::loadPos() {
    QPointer<MoreScreen> self(this);
    d->posShown = shell::counterOn();
    if (!d->posShown) {
        d->posLoading = false;
        co_return;
    }
    d->posLoading = true;
    rebuild();
    try {
        const PosToday today = co_await PosService::today();
        if (!self) co_return;
        d->today = today;
        d->posLoading = false;
        rebuild();
    } catch (const ApiException&) {
        // Earlier figures stay on screen.
        if (!self) co_return;
        d->posLoading = false;
        rebuild();
    }
}

QCoro::Task<> MoreScreen::loadVersion() {
    QPointer<MoreScreen> self(this);
    const QString version = co_await platform::appVersion().version();
    const QString build = co_await platform::appVersion().buildNumber();
    if (!self) co_return;
    d->versionLabel = version + QStringLiteral(" (") + build + QStringLiteral(")");
    rebuild();
}

QCoro::Task<> MoreScreen::loadJourneyFlag() {
    if (ApiClient::role == QStringLiteral("cashier") || ApiClient::permissions.has_value()) co_return;
    QPointer<MoreScreen> self(this);
    try {
        const QString path = QStringLiteral("/dashboard/onboarding");
        const Json answer = co_await ApiClient::get(path);
        if (!self) co_return;
        const Json& flag = json::field(answer, "journey_active");
        d->journeyActive = flag.is_boolean() && flag.get<bool>();
        rebuild();
    } catch (...) {
    }
}

void MoreScreen::onAddonsChanged() {
    const bool on = shell::counterOn();
    rebuild();
    if (on && !d->posShown) async::spawn(loadPos());
}

QCoro::Task<> MoreScreen::refresh() {
    auto pos = loadPos();
    auto addons = AddonsService::refresh();
    co_await std::move(pos);
    co_await std::move(addons);
}

QCoro::Task<> MoreScreen::openUrl(std::optional<QString> url) {
    QPointer<MoreScreen> self(this);
    if (!url || url->trimmed().isEmpty()) {
        common::showAppSnack(this, QStringLiteral("الرابط غير متوفّر."), true);
        co_return;
    }
    // Links from the server open only as https with a host.
    bool opened = false;
    if (platform_env::safeExternalUrl(url)) {
        const bool launched = co_await platform_env::launchExternalSafe(url);
        opened = launched;
    }
    if (!opened && self) common::showAppSnack(self, QStringLiteral("تعذّر فتح الرابط."), true);
}

QCoro::Task<> MoreScreen::openWebDashboard() {
    std::optional<QString> link = co_await ApiClient::webHandoffUrl();
    if (!link || link->isEmpty()) link = ApiClient::dashboardUrl;
    co_await openUrl(link);
}

namespace {
const bool kRegistered = [] {
    screens::registerScreen(QStringLiteral("MoreScreen"), [] { return new MoreScreen; });
    return true;
}();
}  // namespace
