/*
 * Builds the text and actions a screen uses to reach a customer or a courier about an order.
 * courierMessage assembles a plain-text summary line by line from the order's customer, address,
 * items and payment state, and shareToCourier hands that text to the platform share facility.
 * showPhoneActions strips a phone number to dialable characters and shows a sheet with call,
 * WhatsApp and copy actions. Once the sheet closes it starts the chosen one, but only while the
 * calling widget still exists. copyWithSnack serves that sheet and other callers alike.
 */
#include "screens/common/order_contact.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include "core/api_client.h"
#include "core/formatters.h"
#include "core/phone_text.h"
#include "core/platform_env.h"
#include "core/wa_phone.h"
#include "models/order.h"
#include "platform/platform.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "ui/snack.h"
#include "widgets/brand_logo.h"

namespace order_contact {

namespace {

// The size of the WhatsApp mark in the phone sheet.
constexpr double kWhatsappMark = 24;

// Picks the collection line by payment state: a paid order comes first, then any method other than
// cash on delivery, and only then an amount to collect.
QString collectLine(const OrderDetail& order, const QString& currency) {
    if (order.paymentStatus == QLatin1String("paid")) return QStringLiteral("✅ مدفوع — ما في تحصيل");
    if (order.paymentMethod != QLatin1String("cod"))
        return QStringLiteral("💳 ") + order.paymentMethodLabel() + QStringLiteral(" — ما في تحصيل نقدي");
    // The remaining cash-on-delivery amount wins when present, so a partly settled order asks only
    // for the rest; without it the whole order total is asked.
    const double due = order.remainingCod.value_or(order.summary.total);
    return QStringLiteral("💵 حصّل من الزبون: ") + Fmt::money(due, currency);
}

QString addressText(const Json& address, const char* key) {
    return formatters::asString(json::field(address, key)).trimmed();
}

// True only for an object holding the key with a non-null value, so a missing or null coordinate
// drops the map line.
bool present(const Json& address, const char* key) {
    return address.is_object() && address.contains(key) && !address[key].is_null();
}

}  // namespace

QString mapLink(const QString& lat, const QString& lng) {
    // Each coordinate is encoded on its own so the comma between them stays a literal separator;
    // digits, "." and "-" pass unchanged, e.g. "33.5" and "-1.2" give query=33.5,-1.2.
    return QStringLiteral("https://www.google.com/maps/search/?api=1&query=") +
           QString::fromLatin1(QUrl::toPercentEncoding(lat)) + QLatin1Char(',') +
           QString::fromLatin1(QUrl::toPercentEncoding(lng));
}

QString courierMessage(const OrderDetail& order) {
    QStringList lines;
    lines << QStringLiteral("📦 طلب ") + order.summary.number;
    if (!order.summary.customer.isEmpty()) lines << QStringLiteral("👤 ") + order.summary.customer;
    if (!order.phone.isEmpty()) lines << QStringLiteral("📞 ") + order.phone;
    const Json& a = order.shippingAddress;
    const QString address = addressText(a, "address");
    const QString line1 = addressText(a, "address_line1");
    const QString city = addressText(a, "city");
    if (!address.isEmpty() || !line1.isEmpty() || !city.isEmpty()) {
        QStringList parts;
        // The "address" field wins over "address_line1", and the city follows after a comma; a
        // city alone gives just the city.
        const QString street = address.isEmpty() ? line1 : address;
        if (!street.isEmpty()) parts << street;
        if (!city.isEmpty()) parts << city;
        lines << QStringLiteral("📍 ") + parts.join(QStringLiteral("، "));
    }
    if (present(a, "lat") && present(a, "lng"))
        lines << QStringLiteral("🗺️ ") + mapLink(formatters::asString(a["lat"]), formatters::asString(a["lng"]));
    // Empty entries become blank separator lines between the header, the items and the payment
    // part.
    lines << QString();
    for (const OrderItemLine& item : order.items) {
        QString line = QStringLiteral("• ") + item.productName;
        if (!item.variantName.isEmpty() && item.variantName != QLatin1String("Default"))
            line += QStringLiteral(" (") + item.variantName + QLatin1Char(')');
        line += QStringLiteral(" × ") + Fmt::number(item.quantity);
        lines << line;
    }
    lines << QString();
    lines << collectLine(order, ApiClient::currency);
    const QString notes = order.notes.value_or(QString()).trimmed();
    if (!notes.isEmpty()) lines << QStringLiteral("📝 ") + notes;
    // With no items the two separators meet and the join gives "\n\n\n"; this collapses such runs
    // to one blank line, and trimmed() drops any leading or trailing blank.
    static const QRegularExpression runs(QStringLiteral("\n{3,}"));
    return lines.join(QLatin1Char('\n')).replace(runs, QStringLiteral("\n\n")).trimmed();
}

void copyWithSnack(QWidget* context, const QString& text) {
    // The clipboard is written even without a context; only the snack needs one.
    platform::clipboard().setText(text);
    if (context) common::showAppSnack(context, QStringLiteral("تم النسخ ✓"));
}

// Taking the order by value keeps it in the coroutine frame, so the caller's object may go away
// while the share is awaited.
QCoro::Task<> shareToCourier(OrderDetail order) {
    const QString text = courierMessage(order);
    auto sharing = platform::share().shareText(text, QString());
    co_await std::move(sharing);
}

QCoro::Task<> showPhoneActions(QWidget* context, QString phone) {
    static const QRegularExpression notDialable(QStringLiteral("[^0-9+]"));
    // Everything but digits and "+" is removed, e.g. "+963 (9) 12-3" becomes "+9639123". The tel:
    // link uses this, while the WhatsApp link gets the same digits without the plus.
    const QString number = QString(phone).remove(notDialable);
    const QString digits = QString(number).remove(QLatin1Char('+'));
    auto* menu = new SheetMenu;
    menu->setObjectName(QStringLiteral("phoneSheet"));
    kit::Label* shown = kit::label(phone_text::shown(phone), AppTheme::TextRole::Heading);
    shown->setObjectName(QStringLiteral("phoneSheetNumber"));
    shown->setLayoutDirection(Qt::LeftToRight);
    shown->setLogicalAlignment(Qt::AlignCenter);
    menu->addWidget(shown);
    menu->addAction(QStringLiteral("phone"), QStringLiteral("اتصل"), QStringLiteral("call"))->setObjectName(QStringLiteral("phoneCall"));
    auto* mark = new BrandLogo(Brand::whatsapp, kWhatsappMark);
    mark->setObjectName(QStringLiteral("phoneWhatsappMark"));
    menu->addAction(mark, QStringLiteral("راسله على واتساب"), QStringLiteral("wa"))
        ->setObjectName(QStringLiteral("phoneWhatsapp"));
    menu->addAction(QStringLiteral("copy"), QStringLiteral("انسخ الرقم"), QStringLiteral("copy"))->setObjectName(QStringLiteral("phoneCopy"));
    // Guards the context across the await, since the sheet can outlive the screen that opened it.
    QPointer<QWidget> ctx(context);
    auto showing = app_sheet::showAppSheet(context, menu);
    const app_sheet::Result choice = co_await std::move(showing);
    // An empty result means the sheet was dismissed without a choice.
    if (!choice || !ctx) co_return;
    const QString key = choice->toString();
    if (key == QLatin1String("call")) {
        const QUrl tel(QStringLiteral("tel:") + number);
        auto opening = platform::urlLauncher().open(tel);
        (void)co_await std::move(opening);
    } else if (key == QLatin1String("wa")) {
        // The project's number rules: a local "09…" number becomes an international chat.
        const std::optional<QString> link = wa_phone::waLink(digits);
        auto opening = platform_env::launchExternalSafe(link);
        (void)co_await std::move(opening);
    } else if (key == QLatin1String("copy")) {
        // ctx is known to be alive here because of the check after the await.
        copyWithSnack(ctx, number);
    }
}

}  // namespace order_contact
