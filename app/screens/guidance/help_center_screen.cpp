/*
 * Builds the help centre: a scrolling column with a welcome card, a lessons tile, six numbered
 * start steps, expandable question and guide cards, two quick-link tiles and a WhatsApp support
 * button. Steps and answers pass through prepaidText, so a digital or service store sees prepaid
 * wording in place of any text that mentions cash on delivery. Moves within the app go through
 * pushOn on the navigator that owns the widget, and outside links go through openOrSay, which
 * reports a failed launch in a snack. Callbacks hold the screen in a QPointer and do nothing once
 * it is gone.
 */
#include "screens/guidance/help_center_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>

#include "core/api_client.h"
#include "core/async.h"
#include "core/platform_env.h"
#include "screens/guidance/lesson_button.h"
#include "screens/common/support_contact.h"
#include "screens/guidance/tour_help_button.h"
#include "screens/guidance/guidance_style.h"
#include "screens/screen_registry.h"
#include "kit/controls.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "widgets/brand_logo.h"
#include "widgets/card_frame.h"
#include "screens/addons/addons_routes.h"
#include "screens/guidance/guidance_routes.h"
#include "screens/inventory/inventory_routes.h"
#include "screens/orders/orders_routes.h"
#include "screens/products/products_routes.h"
#include "screens/settings/settings_routes.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// The phrase prepaidText looks for; the third start step and the second question's answer contain
// it.
const QString kCod = QStringLiteral("الدفع عند الاستلام");

// One start step; its position in startSteps is the index openStep switches on.
struct StartStep {
    const char* icon;
    QString title;
    QString text;
};

// The order is a contract with openStep: step i opens case i, so inserting or reordering a step
// without changing openStep sends its tile to another destination.
std::vector<StartStep> startSteps() {
    return {
        {"settings", QStringLiteral("اضبط إعدادات متجرك"),
         QStringLiteral("أضف اسم متجرك وشعاره واختر عملتك، وأدخل رقم تواصلك ومناطق الشحن — من الإعدادات.")},
        {"box", QStringLiteral("أضف منتجاتك"),
         QStringLiteral("أضف منتجاتك بصورها وأسعارها وكمياتها. تحتاج فقط الاسم والسعر لتبدأ.")},
        {"money", QStringLiteral("فعّل طرق الدفع"),
         QStringLiteral("الدفع عند الاستلام مفعّل تلقائياً. أضف شام كاش أو سيرياتيل/MTN كاش أو الحوالات من «طرق الدفع» إن رغبت.")},
        {"building_shop", QStringLiteral("عايِن متجرك وشاركه"),
         QStringLiteral("افتح متجرك لتراه كما يراه الزبون، ثم انسخ رابطه وشاركه على واتساب ومواقع التواصل.")},
        {"document_text", QStringLiteral("استقبل الطلبات"),
         QStringLiteral("يصلك إشعار وإيميل بكل طلب جديد. تابعها وغيّر حالتها من تبويب «الطلبات».")},
        {"barcode_scanner", QStringLiteral("للأعمال الأكبر"),
         QStringLiteral("استخدم نقطة البيع والمخزون والمحاسبة") + QLatin1Char(' ') + QStringLiteral("لإدارة متجرك ومحلّك معاً.")},
    };
}

// Question and answer pairs built on each call; the first answer embeds ApiClient::serviceDomain()
// as it is at that moment.
std::vector<std::pair<QString, QString>> questions() {
    return {
        {QStringLiteral("كيف يجدني الزبائن؟ كيف أشارك كافريل؟"),
         QStringLiteral("لكل متجر رابط خاص (مثل yourstore.") + ApiClient::serviceDomain() +
             QStringLiteral("). انسخه من قائمة خطوات البدء بالشاشة الرئيسية أو من «معاينة المتجر»، وشاركه مع زبائنك على واتساب "
                            "وإنستغرام وفيسبوك — يفتحونه ويطلبون مباشرة.")},
        {QStringLiteral("كيف يدفع الزبائن؟"),
         QStringLiteral("الدفع عند الاستلام (نقدًا عند التوصيل) مفعّل تلقائيًا. تستطيع إضافة «شام كاش» أو «سيرياتيل/MTN كاش» أو "
                        "«الحوالات المالية» — يحوّل الزبون المبلغ ويرفق صورة الإيصال مع الطلب لتتحقق منها.")},
        {QStringLiteral("كيف تصلني الطلبات؟"),
         QStringLiteral("عند وصول طلب جديد يصلك إشعار على هذا التطبيق وبريد فوري. يظهر الطلب في تبويب «الطلبات»، وتستطيع تغيير "
                        "حالته (مؤكد/قيد التجهيز/تم الشحن/تم التسليم).")},
        {QStringLiteral("ما معنى «المتغيّرات»؟"),
         QStringLiteral("هي الأشكال المختلفة لنفس المنتج — مثل الألوان (أحمر/أزرق) أو المقاسات (S/M/L). فعّلها عند إضافة المنتج "
                        "فقط إن كان لمنتجك أكثر من شكل، وحدّد لكل شكل كميته وسعره.")},
        {QStringLiteral("كيف أعدّل سعر منتج أو كميته؟"),
         QStringLiteral("من تبويب «المزيد ← المنتجات»، اضغط على المنتج لتعديل سعره أو وصفه أو صوره. لتعديل الكميات بدقة استخدم "
                        "«المخزون».")},
        {QStringLiteral("زبون دفع عبر شام كاش — كيف أتأكد؟"),
         QStringLiteral("افتح الطلب من تبويب «الطلبات»؛ ستجد «رقم عملية شام كاش» الذي أدخله الزبون. تحقّق منه في تطبيق شام "
                        "كاش، ثم غيّر حالة الطلب إلى «مؤكد».")},
    };
}

// A detailed guide: its colour fills the icon box in the card head, and its points become
// check-marked lines in the hidden body.
struct Guide {
    const char* icon;
    QColor colour;
    QString title;
    QStringList points;
};

std::vector<Guide> guides() {
    return {
        {"barcode_scanner", guidance_style::green, QStringLiteral("دليل نقطة البيع"),
         {QStringLiteral("افتح شفتاً برصيد افتتاحي قبل بدء البيع، وأغلقه آخر اليوم بالرصيد الفعلي لمطابقة الصندوق."),
          QStringLiteral("أضف المنتجات للسلة بمسح الباركود بالكاميرا أو بالبحث بالاسم/الـSKU."),
          QStringLiteral("تُحسب الضريبة تلقائياً من السيرفر، ويظهر الباقي للزبون عند الدفع نقداً."),
          QStringLiteral("يعمل البيع دون إنترنت ويُزامَن تلقائياً عند عودة الاتصال (لا تتكرّر الفواتير).")}},
        {"box", guidance_style::indigo, QStringLiteral("دليل المخزون"),
         {QStringLiteral("كل متغيّر منتج له مستوى مخزون مستقل قابل للتعديل (ضبط/زيادة/نقص/تالف)."),
          QStringLiteral("أضف المستودعات والموردين، ثم سجّل أوامر الشراء لاستلام البضاعة وزيادة المخزون."),
          QStringLiteral("حركات المخزون تُسجَّل تلقائياً مع كل عملية بيع أو شراء أو تعديل."),
          QStringLiteral("تنبيه نفاد المخزون يصلك بالبريد عند وصول المنتج للحد المنخفض.")}},
        {"money", guidance_style::amber, QStringLiteral("دليل المحاسبة"),
         {QStringLiteral("نظام قيد مزدوج كامل: كل عملية بيع/شراء/مصروف تُرحَّل تلقائياً للحسابات."),
          QStringLiteral("فعّل دليل الحسابات الافتراضي مرة واحدة ليبدأ الترحيل التلقائي."),
          QStringLiteral("سجّل المصاريف وصنّفها لتظهر في تقرير الأرباح والخسائر."),
          QStringLiteral("التقارير الجاهزة: الأرباح والخسائر، الميزانية العمومية، ميزان المراجعة، وتقرير الضرائب.")}},
    };
}

// An icon and heading row that opens a section; the top margin separates it from the cards above.
QWidget* sectionTitle(const QString& objectName, const QString& icon, const QString& text) {
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, space::md, 0, 0);
    h->setSpacing(space::sm);
    h->addWidget(kit::icon(icon, AppTheme::size::iconSm, guidance_style::indigo));
    h->addWidget(kit::label(text, TextRole::Heading), 1);
    return row;
}

// A card that shows its body under its head when tapped.
QWidget* expandable(const QString& objectName, QWidget* head, QWidget* body) {
    // The body starts hidden and each tap on the head flips its visibility; the chevron is fixed
    // and does not turn. Part names derive from the given one, so helpFaq3 gives helpFaq3Head and
    // helpFaq3Body.
    auto* card = new CardFrame;
    card->setObjectName(objectName);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* tap = new TapSurface;
    tap->setObjectName(objectName + QStringLiteral("Head"));
    auto* tapRow = new QHBoxLayout(tap);
    tapRow->setContentsMargins(space::gutter, space::md, space::gutter, space::md);
    tapRow->addWidget(head, 1);
    auto* chevron = kit::icon(QStringLiteral("chevron_down"), AppTheme::size::iconSm, AppTheme::muted);
    tapRow->addWidget(chevron);
    col->addWidget(tap);
    body->setObjectName(objectName + QStringLiteral("Body"));
    body->hide();
    col->addWidget(body);
    // The layout makes body a child of the card, alongside tap, so both go away together.
    tap->setOnTap([body] { body->setVisible(!body->isVisible()); });
    return card;
}

// Background for the welcome card: a diagonal indigo to deep-indigo fill from top-left to
// bottom-right, with corners twice the card radius and no outline.
class GradientCard : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, guidance_style::indigo);
        g.setColorAt(1, guidance_style::indigoDeep);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), AppTheme::radiusCard * 2, AppTheme::radiusCard * 2);
    }
};

// Opens a route on the navigator that owns from; without a navigator nothing happens. The push is
// spawned, so the caller does not wait for the new screen.
void pushOn(QWidget* from, const routes::Route& route) {
    Navigator* nav = Navigator::of(from);
    if (nav) async::spawn(nav->push(screens::open(route)));
}

// The safe launcher answers false, never throws, when a link cannot be opened (not https,
// no browser, refused): that answer is what says so to the merchant.
QCoro::Task<> openOrSay(QPointer<QWidget> page, QString url, QString failure) {
    auto launching = platform_env::launchExternalSafe(url);
    const bool opened = co_await std::move(launching);
    // The page may be destroyed while the launch is awaited; the QPointer is then null and no
    // snack is shown.
    if (!opened && page) common::showAppSnack(page, failure, true);
}

// A store whose storefront URL is unknown or empty gets an immediate snack and no launch attempt.
void openStore(QWidget* from) {
    QPointer<QWidget> page(from);
    const QString url = ApiClient::storefrontUrl.value_or(QString());
    if (url.isEmpty()) {
        common::showAppSnack(page, QStringLiteral("الرابط غير متوفّر."), true);
        return;
    }
    const QString failure = QStringLiteral("تعذّر فتح الرابط.");
    async::spawn(openOrSay(page, url, failure));
}

QWidget* welcomeCard() {
    auto* welcome = new GradientCard;
    welcome->setObjectName(QStringLiteral("helpWelcome"));
    auto* wcol = new QVBoxLayout(welcome);
    wcol->setContentsMargins(space::lg, space::lg, space::lg, space::lg);
    auto* whead = new QHBoxLayout;
    whead->addWidget(kit::icon(QStringLiteral("book"), AppTheme::size::icon, AppTheme::onPrimary));
    whead->addWidget(kit::label(QStringLiteral("مرحباً بك في منصة كافريل"), TextRole::Headline, Tone::OnPrimary), 1);
    wcol->addLayout(whead);
    wcol->addWidget(kit::paragraph(QStringLiteral("منصة متكاملة: متجر إلكتروني، نقطة بيع، مخزون، ومحاسبة — كلها مترابطة تلقائياً. "
                                                  "هنا تجد خطوات البدء وكل الأدلة في مكان واحد."),
                                   TextRole::Meta, Tone::OnPrimary));
    return welcome;
}

// The six numbered steps under their title; a tap on one is `open(its index)`.
void addStartSteps(QVBoxLayout* col, const std::function<void(int)>& open) {
    QWidget* stepsTitle = sectionTitle(QStringLiteral("helpStepsTitle"), QStringLiteral("arrow_trending"),
                                       QStringLiteral("كيف تبدأ — ٦ خطوات"));
    // A title written with its Arabic-Indic six, not a figure the locale formats.
    for (QLabel* l : stepsTitle->findChildren<QLabel*>()) l->setProperty("literalDigits", true);
    col->addWidget(stepsTitle);
    const auto steps = startSteps();
    // Tiles are numbered from 1 in their text and object names, helpStep1 to helpStep6, while open
    // receives the 0-based index.
    for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
        const StartStep& st = steps[static_cast<size_t>(i)];
        auto* tile = kit::navTile(QStringLiteral("helpStep%1").arg(i + 1), QString::fromLatin1(st.icon),
                                  QString::number(i + 1) + QStringLiteral(". ") + st.title,
                                  HelpCenterScreen::prepaidText(st.text), [open, i] { open(i); });
        col->addWidget(kit::card({tile}));
    }
}

// The answer goes through prepaidText; the question text does not.
QWidget* questionCard(int number, const QString& question, const QString& text) {
    auto* body = new QWidget;
    auto* bcol = new QVBoxLayout(body);
    bcol->setContentsMargins(space::gutter, 0, space::gutter, space::md);
    auto* answer = kit::paragraph(HelpCenterScreen::prepaidText(text), TextRole::Label, Tone::Muted);
    answer->setObjectName(QStringLiteral("helpFaqAnswer"));
    bcol->addWidget(answer);
    return expandable(QStringLiteral("helpFaq%1").arg(number), kit::paragraph(question, TextRole::BodyStrong), body);
}

// The head is the coloured icon box and the title; the body lists each point with a check mark
// pinned to the top, so it stays beside the first line of a wrapped point.
QWidget* guideCard(int number, const Guide& g) {
    auto* head = new QWidget;
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(space::md);
    h->addWidget(kit::iconBox(QString::fromLatin1(g.icon), AppTheme::size::iconSm, AppTheme::onPrimary, g.colour,
                              AppTheme::size::tileBox, AppTheme::radiusCard));
    h->addWidget(kit::label(g.title, TextRole::BodyStrong), 1);
    auto* body = new QWidget;
    auto* bcol = new QVBoxLayout(body);
    bcol->setContentsMargins(space::gutter, 0, space::gutter, space::md);
    for (const QString& point : g.points) {
        auto* prow = new QHBoxLayout;
        prow->addWidget(kit::icon(QStringLiteral("checkmark"), AppTheme::size::iconXs, guidance_style::green), 0, Qt::AlignTop);
        prow->addWidget(kit::paragraph(point, TextRole::Label), 1);
        bcol->addLayout(prow);
    }
    return expandable(QStringLiteral("helpGuide%1").arg(number), head, body);
}

QWidget* quickLinkTile(const QString& name, const QString& icon, const QString& label, std::function<void()> action) {
    auto* tile = new kit::TapCard;
    tile->setObjectName(name);
    auto* col = new QVBoxLayout(tile);
    col->setContentsMargins(space::md, space::lg, space::md, space::lg);
    col->addWidget(kit::icon(icon, AppTheme::size::icon, guidance_style::indigo), 0, Qt::AlignHCenter);
    auto* l = kit::label(label, TextRole::BodyStrong);
    l->setAlignment(Qt::AlignCenter);
    col->addWidget(l);
    // The tile is the connection's context, so the action is dropped along with the tile.
    QObject::connect(tile, &kit::TapCard::tapped, tile, std::move(action));
    return tile;
}

// Adding a product and seeing the store, side by side.
QWidget* quickLinks(const QPointer<QWidget>& page) {
    auto* quick = new QWidget;
    auto* qrow = new QHBoxLayout(quick);
    qrow->setContentsMargins(0, 0, 0, 0);
    qrow->setSpacing(space::md);
    // The add tile checks page first, since pushOn needs a live widget to find its navigator.
    qrow->addWidget(quickLinkTile(QStringLiteral("helpQuickAdd"), QStringLiteral("add"), QStringLiteral("إضافة منتج"), [page] {
                        if (page) pushOn(page, routes::AddProduct{});
                    }),
                    1);
    qrow->addWidget(quickLinkTile(QStringLiteral("helpQuickStore"), QStringLiteral("building_shop"), QStringLiteral("معاينة المتجر"),
                              [page] { openStore(page); }),
                    1);
    return quick;
}

// The question, the WhatsApp button with a message that names the store, and its note.
void addSupport(QVBoxLayout* col, const QPointer<QWidget>& page) {
    auto* more = kit::label(QStringLiteral("تحتاج مساعدة إضافية؟"), TextRole::BodyStrong);
    more->setAlignment(Qt::AlignCenter);
    col->addWidget(more);
    auto* wa = new QPushButton(QStringLiteral("تواصل مع الدعم عبر واتساب"));
    wa->setObjectName(QStringLiteral("helpSupport"));
    wa->setMinimumHeight(AppTheme::size::buttonHeight);
    wa->setProperty("kind", "whatsapp");
    // The button carries its own layout so the logo sits at its start, pushed there by the
    // stretch; the logo ignores the mouse so a click on it still reaches the button.
    auto* waRow = new QHBoxLayout(wa);
    waRow->setContentsMargins(space::lg, 0, space::lg, 0);
    auto* logo = new BrandLogo(Brand::whatsapp, AppTheme::size::iconSm + 2, true, AppTheme::onPrimary);
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    waRow->addWidget(logo);
    waRow->addStretch(1);
    QObject::connect(wa, &QPushButton::clicked, wa, [page] {
        // Built at click time, so the store name and link are the ones known then; the message is
        // percent-encoded into the text parameter of the chat link.
        const QString link = QStringLiteral("https://wa.me/") + common::kSupportWhatsApp + QStringLiteral("?text=") +
                             QString::fromLatin1(QUrl::toPercentEncoding(HelpCenterScreen::supportMessage()));
        const QString failure = QStringLiteral("تعذّر فتح واتساب.");
        async::spawn(openOrSay(page, link, failure));
    });
    col->addWidget(wa);
    auto* note = kit::paragraph(QStringLiteral("يفتح واتساب برسالة جاهزة تحمل اسم متجرك ورابطه."), TextRole::Caption, Tone::Muted);
    note->setAlignment(Qt::AlignCenter);
    col->addWidget(note);
}

}  // namespace

// Returns text unchanged unless the store is digital or service and the text contains kCod; then
// the whole text, not just the phrase, is replaced by one fixed prepaid explanation.
QString HelpCenterScreen::prepaidText(const QString& text) {
    if (!ApiClient::isDigitalOrService() || !text.contains(kCod)) return text;
    return QStringLiteral("متجرك مدفوع مسبقًا — لا يوجد دفع عند الاستلام. فعّل «شام كاش» أو «سيرياتيل/MTN كاش» أو «الحوالات "
                          "المالية» من «طرق الدفع»: يحوّل الزبون المبلغ ويرفق صورة الإيصال مع الطلب لتتحقق منها.");
}

// Greeting, store line, optional link line and an open request line the merchant completes. An
// unknown name falls back to the fixed name literal, and an unknown link drops its line, leaving
// three lines instead of four.
QString HelpCenterScreen::supportMessage() {
    const QString name = ApiClient::storeName.value_or(QString());
    const QString link = ApiClient::storefrontUrl.value_or(QString());
    QString m = QStringLiteral("مرحباً فريق كافريل 👋") + QLatin1Char('\n') + QStringLiteral("أنا صاحب متجر «");
    m += name.isEmpty() ? QStringLiteral("كافريل") : name;
    m += QStringLiteral("».") + QLatin1Char('\n');
    if (!link.isEmpty()) m += QStringLiteral("رابط كافريل: ") + link + QLatin1Char('\n');
    m += QStringLiteral("أحتاج مساعدة في: ");
    return m;
}

// Builds the sections in a fixed order into the page's scrolling column; the lesson and tour
// buttons go into the page actions.
HelpCenterScreen::HelpCenterScreen(QWidget* parent) : kit::Page(QStringLiteral("مركز المساعدة"), Body::Scroll, parent) {
    setObjectName(QStringLiteral("helpCenterScreen"));
    addAction(new LessonButton(QStringLiteral("help")));
    // Tapping runs the help_center tour with the last argument true, unlike the automatic run
    // below, which passes false.
    addAction(new TourHelpButton([] { page_tour::run(QStringLiteral("help_center"), {}, true); }));
    // Captured by the lambdas below so a tap arriving after the screen is destroyed does nothing.
    QPointer<HelpCenterScreen> self(this);
    QVBoxLayout* col = column();
    col->setSpacing(space::md);

    // 1. Welcome; 2. lessons.
    col->addWidget(welcomeCard());
    col->addWidget(kit::card({kit::navTile(QStringLiteral("helpLessons"), QStringLiteral("play"), QStringLiteral("دروس الفيديو"),
                                           QStringLiteral("شروحات قصيرة لكل مهمة في التطبيق"),
                                           [self] {
                                               // Opens the lessons screen on its first tab.
                                               if (self) pushOn(self, routes::Lessons{.tab = 0});
                                           })}));
    // 3. Start steps.
    addStartSteps(col, [self](int i) {
        if (self) self->openStep(i);
    });
    // 4. Questions; 5. guides.
    col->addWidget(sectionTitle(QStringLiteral("helpFaqTitle"), QStringLiteral("question_circle"), QStringLiteral("أسئلة شائعة")));
    // Numbering starts at 1 because of the pre-increment, giving helpFaq1 to helpFaq6 and
    // helpGuide1 to helpGuide3.
    int qn = 0;
    for (const auto& [q, a] : questions()) col->addWidget(questionCard(++qn, q, a));
    col->addWidget(sectionTitle(QStringLiteral("helpGuidesTitle"), QStringLiteral("book"), QStringLiteral("الأدلة التفصيلية")));
    int gn = 0;
    for (const Guide& g : guides()) col->addWidget(guideCard(++gn, g));
    // 6. Quick links.
    col->addWidget(sectionTitle(QStringLiteral("helpQuickTitle"), QStringLiteral("sparkle"), QStringLiteral("روابط سريعة")));
    col->addWidget(quickLinks(QPointer<QWidget>(this)));
    // 7. Support.
    addSupport(col, QPointer<QWidget>(this));
    col->addStretch(1);

    // The page's own tour is asked for after its first frame; this platform shows none.
    QTimer::singleShot(0, this, [] { page_tour::run(QStringLiteral("help_center"), {}, false); });
}

// Maps the 0-based step index from addStartSteps to a destination; any index outside 0 to 5 does
// nothing.
void HelpCenterScreen::openStep(int index) {
    switch (index) {
    case 0: pushOn(this, routes::Settings{}); break;
    case 1: pushOn(this, routes::AddProduct{}); break;
    case 2: pushOn(this, routes::PaymentMethods{}); break;
    // The preview step opens the storefront outside the app instead of pushing a screen.
    case 3: openStore(this); break;
    case 4: pushOn(this, routes::Orders{.status = QString()}); break;
    case 5:
        // The larger-business step opens the inventory hub when the add-on system is inactive or
        // either the inventory or the pos add-on is on; otherwise it opens the add-ons screen with
        // source "merchant".
        if (!ApiClient::addonsActive() || ApiClient::addonOn(QStringLiteral("inventory")) ||
            ApiClient::addonOn(QStringLiteral("pos")))
            pushOn(this, routes::InventoryHub{});
        else
            pushOn(this, routes::Addons{.source = QStringLiteral("merchant")});
        break;
    default: break;
    }
}
