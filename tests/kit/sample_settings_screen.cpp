/*
 * Builds a store-settings form whose name field and open checkbox are bound to the JSON keys
 * "name" and "is_open". It loads the stored values into them and puts a save button in a sticky
 * bar. Pressing save hands the form a send step that PUTs the body to /settings, and the form runs
 * it through the busy button. askPaper shows a sheet offering two paper widths and yields the
 * chosen value, or none when it is dismissed.
 */
#include "sample_settings_screen.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/async.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/form_binder.h"
#include "kit/form_part.h"
#include "widgets/sticky_action_bar.h"
#include "widgets/unsaved_guard.h"

SampleSettingsScreen::SampleSettingsScreen(const Json& stored, QWidget* parent)
    : kit::Page(QStringLiteral("إعدادات المتجر"), Body::Scroll, parent), form_(new kit::Form(this)) {
    setObjectName(QStringLiteral("sampleSettingsScreen"));
    auto* fields = new kit::FormBinder;
    auto* name = kit::ltrField(QStringLiteral("storeName"), QString());
    auto* open = new QCheckBox(QStringLiteral("المتجر مفتوح"));
    open->setObjectName(QStringLiteral("storeOpen"));
    auto* col = new QVBoxLayout(fields);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(kit::label(QStringLiteral("اسم المتجر")));
    col->addWidget(name);
    col->addWidget(open);
    fields->bind(QStringLiteral("name"), name);
    fields->bind(QStringLiteral("is_open"), open);
    form_->add(fields);
    column()->addWidget(form_->guard(fields));
    form_->load(stored);

    auto* save = new kit::BusyButton(QStringLiteral("حفظ"), QStringLiteral("saveSettings"));
    // The handler holds a QPointer, so a press after the form is destroyed does nothing.
    QPointer<kit::Form> form(form_);
    connect(save, &QPushButton::clicked, this, [form, save] {
        if (!form) return;
        kit::Form::Send send = [](Json body) -> QCoro::Task<> {
            const QString path = QStringLiteral("/settings");
            (void)co_await ApiClient::put(path, body);
        };
        // The save task is spawned, because the click handler cannot await it.
        async::spawn(form->save(save, std::move(send)));
    });
    setStickyBar(new StickyActionBar(save));
}

QCoro::Task<std::optional<QString>> askPaper(QWidget* context) {
    auto* menu = new SheetMenu;
    menu->addAction(QString(), QStringLiteral("58 مم"), QStringLiteral("58"));
    menu->addAction(QString(), QStringLiteral("80 مم"), QStringLiteral("80"));
    auto showing = app_sheet::showAppSheet<QString>(context, menu);
    std::optional<QString> paper = co_await std::move(showing);
    co_return paper;
}
