/*
 * Shows the store's newest newsletter subscribers on a scrolling page and lets the merchant copy
 * one address or every shown address to the clipboard. The constructor builds the page and its
 * copy-all action. reload then hands NewsletterService::fetch to the LoadView, which passes the
 * resulting page to Impl::fill. fill replaces the kept items and rebuilds the whole column each
 * time: a header card with the total, then either an empty-state card or one row per subscriber,
 * then a note when the server holds more than it returned. day turns each subscription timestamp
 * into a local calendar day for the rows.
 */
#include "screens/customers/newsletter_screen.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "platform/platform.h"
#include "screens/common/card_ui.h"
#include "services/customers_service.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/reload.h"
#include "ui/snack.h"
#include "widgets/list_skeleton.h"

namespace {
using AppTheme::TextRole;
using AppTheme::Tone;
}  // namespace

// Keeps the last fetched page so the copy-all action, which runs later, reads the same subscribers
// the rows show. column and copyAll are set by the constructor before the first fill.
struct NewsletterScreen::Impl {
    NewsletterScreen* q;
    std::vector<NewsletterSubscriber> items;
    // The server's full count, which may be larger than items.size(); the header and the partial
    // note both use it.
    int total = 0;
    kit::LoadView* view = nullptr;
    QVBoxLayout* column = nullptr;
    QToolButton* copyAll = nullptr;

    // Rebuilds from scratch on every load, so nothing from an earlier page survives in the column.
    // The copy-all action is hidden while the list is empty.
    bool fill(const NewsletterPage& page) {
        items = page.items;
        total = page.total;
        kit::clearLayout(column);
        copyAll->setVisible(!items.empty());

        auto* header = card_ui::card(QStringLiteral("newsletterHeader"));
        auto* h = new QHBoxLayout(header);
        h->setContentsMargins(AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg, AppTheme::space::lg);
        h->setSpacing(AppTheme::space::md);
        h->addWidget(kit::icon(QStringLiteral("mail"), AppTheme::size::icon, AppTheme::primary), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        auto* count = kit::label(QString::number(total) + QStringLiteral(" مشترك"), TextRole::BodyStrong);
        count->setObjectName(QStringLiteral("subscriberTotal"));
        texts->addWidget(count);
        texts->addWidget(kit::paragraph(QStringLiteral("كل بريد يُسجَّل مرة واحدة فقط. للتصدير CSV افتح «مشتركو النشرة» من لوحة التحكم على الويب."),
                                        TextRole::Meta, Tone::Muted));
        h->addLayout(texts, 1);
        column->addWidget(header);

        if (items.empty()) {
            auto* empty = card_ui::card(QStringLiteral("newsletterEmpty"));
            auto* v = new QVBoxLayout(empty);
            v->setContentsMargins(AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl);
            v->addWidget(kit::icon(QStringLiteral("mail"), AppTheme::size::icon, AppTheme::muted), 0, Qt::AlignHCenter);
            auto* title = kit::label(QStringLiteral("لا يوجد مشتركون بعد"), TextRole::BodyStrong);
            title->setLogicalAlignment(Qt::AlignCenter);
            v->addWidget(title);
            auto* text = kit::paragraph(QStringLiteral("أضف قسم «نشرة بريدية» لصفحتك الرئيسية من «تصميم المتجر»، وكل بريد يسجّله زائر سيظهر هنا."),
                                        TextRole::Meta, Tone::Muted);
            text->setLogicalAlignment(Qt::AlignCenter);
            v->addWidget(text);
            column->addWidget(empty);
        } else {
            QList<QWidget*> rows;
            for (const NewsletterSubscriber& s : items) {
                auto* row = new QWidget;
                row->setObjectName(QStringLiteral("subscriberRow"));
                auto* r = new QHBoxLayout(row);
                r->setContentsMargins(AppTheme::space::lg, AppTheme::space::sm, AppTheme::space::sm, AppTheme::space::sm);
                auto* lines = new QVBoxLayout;
                lines->setSpacing(AppTheme::space::xxs);
                auto* email = kit::label(s.email, TextRole::BodyStrong);
                // The address is laid out left to right whatever the page's direction.
                email->setLayoutDirection(Qt::LeftToRight);
                lines->addWidget(email);
                lines->addWidget(kit::label(NewsletterScreen::day(s.createdAt), TextRole::Meta, Tone::Muted));
                r->addLayout(lines, 1);
                auto* copy = card_ui::iconButton(QStringLiteral("copyEmail"), QStringLiteral("copy"),
                                                      QStringLiteral("نسخ"), AppTheme::muted);
                // Copied by value so the click copies this row's address even after a later fill
                // replaces items. The QPointer keeps the snack off a destroyed screen.
                const QString address = s.email;
                QPointer<NewsletterScreen> self(q);
                QObject::connect(copy, &QToolButton::clicked, q, [self, address] {
                    platform::clipboard().setText(address);
                    if (self) common::showAppSnack(self, QStringLiteral("تم نسخ البريد."));
                });
                r->addWidget(copy);
                rows << row;
            }
            column->addWidget(kit::card(rows));
        }
        // Example: 50 subscribers returned out of a total of 120 adds a note naming 50 and 120;
        // when every subscriber was returned, nothing is added.
        if (static_cast<int>(items.size()) < total) {
            auto* note = kit::paragraph(QStringLiteral("يُعرَض أحدث ") + QString::number(items.size()) + QStringLiteral(" من ") +
                                            QString::number(total) +
                                            QStringLiteral(". للقائمة الكاملة والتصدير استخدم لوحة التحكم على الويب."),
                                        TextRole::Caption, Tone::Muted);
            note->setObjectName(QStringLiteral("partialNote"));
            note->setLogicalAlignment(Qt::AlignCenter);
            column->addWidget(note);
        }
        return true;  // the header card shows even with no subscribers
    }
};

NewsletterScreen::NewsletterScreen(QWidget* parent)
    : kit::Page(QStringLiteral("مشتركو النشرة"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("newsletterScreen"));
    setPageKey(QStringLiteral("newsletter"), Aid::Lesson);
    d->q = this;
    d->copyAll = card_ui::iconButton(QStringLiteral("copyAllEmails"), QStringLiteral("copy"),
                                          QStringLiteral("نسخ كل البريد"), AppTheme::ink);
    d->copyAll->hide();
    // Copies only the addresses in items, one per line, so with 50 of 120 shown, both the
    // clipboard and the snack's count hold 50.
    QObject::connect(d->copyAll, &QToolButton::clicked, this, [this] {
        QStringList all;
        for (const NewsletterSubscriber& s : d->items) all << s.email;
        platform::clipboard().setText(all.join(QLatin1Char('\n')));
        common::showAppSnack(this, QStringLiteral("نُسخ ") + QString::number(all.size()) +
                                       QStringLiteral(" بريد. الصقها في أي برنامج إرسال."));
    });
    addAction(d->copyAll);

    auto* content = new QWidget;
    d->column = new QVBoxLayout(content);
    d->column->setContentsMargins(0, 0, 0, 0);
    d->column->setSpacing(AppTheme::space::md);
    ListSkeleton::Options sk;
    sk.count = 8;
    // While a fetch runs, the view shows an eight-row list skeleton instead of content.
    d->view = new kit::LoadView(content, new ListSkeleton(sk));
    column()->addWidget(d->view, 1);
    // Lets the kit's reload hook refetch this page. The first load runs last, once column, copyAll
    // and view all exist, because fill uses them.
    kit::setReload(this, [this] { reload(); });
    reload();
}

NewsletterScreen::~NewsletterScreen() = default;

void NewsletterScreen::reload() {
    Impl* me = d.get();
    d->view->load([] { return NewsletterService::fetch(); }, [me](const NewsletterPage& p) { return me->fill(p); });
}

// Tries the ISO form with milliseconds first and falls back to plain ISO, so timestamps with and
// without milliseconds both parse; if neither parses, the result is an empty string.
QString NewsletterScreen::day(const QString& iso) {
    const QDateTime t = QDateTime::fromString(iso, Qt::ISODateWithMs);
    const QDateTime u = t.isValid() ? t : QDateTime::fromString(iso, Qt::ISODate);
    if (!u.isValid()) return {};
    // The day is taken after converting to local time, so a UTC time late in the evening can fall
    // on the next day in a zone ahead of UTC.
    const QDate local = u.toLocalTime().date();
    // Month and day are padded to two digits with '0', so month 3 becomes 03 and day 7 becomes 07.
    return QString::number(local.year()) + QLatin1Char('-') + QStringLiteral("%1").arg(local.month(), 2, 10, QLatin1Char('0')) +
           QLatin1Char('-') + QStringLiteral("%1").arg(local.day(), 2, 10, QLatin1Char('0'));
}
