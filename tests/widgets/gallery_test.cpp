// Renders every shared control to PNG (KAVREL_SCREENSHOT_DIR) so they can be looked at.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "screens/orders/item_thumb.h"
#include "screens/products/discount_hint.h"
#include "widgets/form_group.h"
#include "ui/alert_dialog.h"
#include "ui/app_sheet.h"
#include "ui/motion.h"
#include "ui/snack.h"
#include "ui_fixture.h"
#include "widgets/app_switch.h"
#include "widgets/brand_logo.h"
#include "widgets/busy_pulse.h"
#include "widgets/country_phone_field.h"
#include "widgets/desktop_narrow.h"
#include "widgets/empty_state.h"
#include "widgets/error_retry.h"
#include "widgets/help_tip.h"
#include "widgets/kpi_card.h"
#include "widgets/list_skeleton.h"
#include "widgets/section_card.h"
#include "widgets/shimmer.h"
#include "widgets/status_chip.h"
#include "widgets/sticky_action_bar.h"
#include "widgets/store_avatar.h"
#include "widgets/tabular_text.h"

namespace {

// Builds one screenshot page as a child of the test window, filled with AppTheme::backdrop and
// sized up front. setAutoFillBackground is what makes Qt paint the Window palette role, so without
// it the grabbed image would not carry the backdrop colour.
QWidget* board(QWidget* window, QSize size) {
    auto* page = new QWidget(window);
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, AppTheme::backdrop);
    page->setPalette(pal);
    page->resize(size);
    return page;
}

// The button takes no parent here; the layout it is later added to reparents it. Its look is
// requested through the dynamic property "kind" instead of a style call, and the object name lets
// the button be found again with findChild.
QPushButton* filled(const QString& text, const char* name) {
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("kind", QStringLiteral("filled"));
    return b;
}

// Lets animations reach their resting frames before the picture is taken.
QString snap(QWidget* w, const QString& name, int settleMs = 700) {
    // Showing first lets layout and painting happen, and the event drain then lets animations
    // finish. Callers pass a shorter or longer settle time depending on how much on the page still
    // moves.
    w->show();
    harness::drainEvents(settleMs);
    const QString path = harness::saveScreenshot(w, name);
    // A null image when reading the saved file back means nothing readable was written. The
    // failure carries the path, but the test goes on and the path is still returned.
    EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
    return path;
}

}  // namespace

// Lays out KPI cards, status chips, a price pair with its discount hint, and an item row inside a
// section card, all on a single 1060×440 page.
TEST_F(UiTest, GalleryCardsChipsAndStates) {
    // The static store name is set before any widget is built, so a widget that reads it while it
    // is being constructed sees this value.
    ApiClient::storeName = QStringLiteral("متجر النور");
    QWidget* page = board(window_.get(), QSize(1060, 440));
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);

    // The KPI row sits in grid row 0 and spans both columns (row span 1, column span 2). The
    // section card below uses the same span in row 1.
    auto* kpis = new QHBoxLayout;
    // The three cards pass different numbers of trailing arguments. This puts the longest and
    // shorter constructor forms used here into one shot.
    kpis->addWidget(new KpiCard(QStringLiteral("مبيعات اليوم"), QStringLiteral("1,250,000 ل.س"),
                                QStringLiteral("money"), AppTheme::success, QStringLiteral("+12%"),
                                0.64));
    kpis->addWidget(new KpiCard(QStringLiteral("طلبات جديدة"), QStringLiteral("37"),
                                QStringLiteral("cart"), AppTheme::primary));
    kpis->addWidget(new KpiCard(QStringLiteral("منتجات قليلة المخزون"), QStringLiteral("5"),
                                QStringLiteral("box"), AppTheme::warning, QStringLiteral("انتبه")));
    grid->addLayout(kpis, 0, 0, 1, 2);

    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    // Each pair keeps the Latin-1 status key, which is used only to look up the chip colour, apart
    // from the UTF-8 label that is shown. This gives seven chips in all.
    const std::pair<const char*, const char*> statuses[] = {
        {"pending", "قيد الانتظار"}, {"confirmed", "مؤكد"},       {"processing", "قيد التجهيز"},
        {"shipped", "تم الشحن"},     {"delivered", "تم التسليم"}, {"cancelled", "ملغي"},
        {"refunded", "مسترجع"}};
    for (const auto& [key, label] : statuses)
        chipRow->addWidget(new StatusChip(QString::fromUtf8(label),
                                          common::orderStatusColor(QString::fromLatin1(key))));
    // The stretch keeps all chips packed at one end instead of spreading them across the row.
    chipRow->addStretch(1);
    auto* price = new QLineEdit(QStringLiteral("80"));
    auto* compare = new QLineEdit(QStringLiteral("100"));
    auto* priceColumn = new QWidget;
    auto* priceBox = new QVBoxLayout(priceColumn);
    priceBox->setContentsMargins(0, 0, 0, 0);
    auto* priceRow = new QHBoxLayout;
    priceRow->addWidget(price);
    priceRow->addWidget(compare);
    priceBox->addLayout(priceRow);
    // The hint receives the two line edits themselves, not their numbers. It is therefore built
    // from the live fields, which hold "80" and "100" here.
    priceBox->addWidget(common::discountHint(price, compare));
    auto* sectionBody = new QWidget;
    auto* sectionColumn = new QVBoxLayout(sectionBody);
    sectionColumn->setContentsMargins(0, 0, 0, 0);
    sectionColumn->addWidget(chips);
    sectionColumn->addWidget(priceColumn);
    auto* itemRow = new QHBoxLayout;
    // std::nullopt gives the thumbnail no image, so the shot shows its empty form.
    itemRow->addWidget(new ItemThumb(std::nullopt));
    auto* itemText = new QVBoxLayout;
    itemText->addWidget(new QLabel(QStringLiteral("قميص قطني أزرق")));
    itemText->addWidget(new SkuLine(QStringLiteral("TS-BLU-42")));
    itemRow->addLayout(itemText, 1);
    itemRow->addWidget(new StoreAvatar(40));
    auto* total = new TabularText(QStringLiteral("الإجمالي: 1,250.00 ل.س"));
    // The total gets a large, heavy font (size 18, weight 800) on top of TabularText.
    total->setFont(AppTheme::font(18, 800));
    itemRow->addWidget(total);
    sectionColumn->addLayout(itemRow);
    auto* more = new QPushButton(QStringLiteral("عرض الكل"));
    more->setProperty("kind", QStringLiteral("text"));
    // The card is given a title, the stacked body and a trailing text-kind button. It is placed at
    // row 1, column 0, spanning 2 columns.
    grid->addWidget(new SectionCard(QStringLiteral("حالات الطلبات"), sectionBody, more), 1, 0, 1,
                    2);

    snap(page, QStringLiteral("gallery_cards"), 300);
}

TEST_F(UiTest, GalleryEmptyAndErrorStates) {
    QWidget* page = board(window_.get(), QSize(1060, 560));
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);
    // The first empty state sets the mascot, a hint and an action button. The third card uses the
    // title-only constructor, so both option forms appear side by side.
    EmptyStateOptions empty;
    empty.mascot = true;
    empty.hint = QStringLiteral("أضف أول منتج حتى يظهر هون، وبتقدر تعدّله بأي وقت.");
    empty.action = filled(QStringLiteral("إضافة منتج"), "addProduct");
    auto* emptyCard = new CardFrame;
    (new QVBoxLayout(emptyCard))
        ->addWidget(new EmptyState(QStringLiteral("ما في منتجات لسا"), empty));
    grid->addWidget(emptyCard, 0, 0);
    auto* errorCard = new CardFrame;
    (new QVBoxLayout(errorCard))
        ->addWidget(new ErrorRetry(QStringLiteral("تعذّر الاتصال بالخادم"), [] {}));
    grid->addWidget(errorCard, 0, 1);
    auto* trayCard = new CardFrame;
    (new QVBoxLayout(trayCard))->addWidget(new EmptyState(QStringLiteral("ما في نتائج للبحث")));
    grid->addWidget(trayCard, 0, 2);

    // A 900 ms settle is used here, longer than the 300 ms on the other pages.
    snap(page, QStringLiteral("gallery_states"), 900);
}

TEST_F(UiTest, GalleryFormsSwitchesAndPhone) {
    QWidget* page = board(window_.get(), QSize(760, 900));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(12);

    auto* name = new QLineEdit(QStringLiteral("قميص قطني"));
    auto* nameLabel = new TipLabel(QStringLiteral("اسم المنتج"),
                                   QStringLiteral("الاسم اللي بيشوفه الزبون بالمتجر"));
    column->addWidget(new FormGroup(QStringLiteral("المعلومات الأساسية"), {nameLabel, name},
                                    QStringLiteral("هدول الحقول بتظهر بصفحة المنتج")));

    CountryPhoneFieldOptions phone;
    // The phone field starts from a partial number. The default-constructed first argument leaves
    // every other setting at its default.
    phone.initial.emplace(QStringLiteral("+963 944 12"));
    phone.label = QStringLiteral("رقم الزبون");
    phone.help = QStringLiteral("منبعتلو إشعار الطلب على واتساب");
    auto* phoneField = new CountryPhoneField({}, phone);
    column->addWidget(phoneField);
    // One digit is typed into the inner field after construction, so the shot shows the field
    // after user input and not only its initial value.
    QTest::keyClicks(phoneField->field(), QStringLiteral("3"));

    auto* switches = new CardFrame;
    auto* switchColumn = new QVBoxLayout(switches);
    switchColumn->setContentsMargins(0, 6, 0, 6);
    switchColumn->addWidget(new AppSwitchListTile(
        QStringLiteral("إظهار المنتج بالمتجر"), true, [](bool) {},
        QStringLiteral("الزبائن بيشوفوه فوراً")));
    switchColumn->addWidget(
        new AppSwitchListTile(QStringLiteral("تتبّع المخزون"), false, [](bool) {}));
    // The third tile passes an empty callback ({}) where the others pass no-op lambdas, so that
    // constructor path is rendered too.
    switchColumn->addWidget(new AppSwitchListTile(QStringLiteral("الدفع عند الاستلام"), true, {}));
    column->addWidget(switches);

    // The first fold group builds its children from the factory and passes the trailing true. The
    // second has an empty factory and the default flag.
    column->addWidget(new FoldGroup(
        QStringLiteral("خيارات إضافية"),
        [] {
            return QList<QWidget*>{new TipLabel(QStringLiteral("الوزن (كغ)")),
                                   new QLineEdit(QStringLiteral("0.5"))};
        },
        true));
    column->addWidget(
        new FoldGroup(QStringLiteral("خيارات متقدمة"), [] { return QList<QWidget*>{}; }));

    auto* busy = new QHBoxLayout;
    busy->addWidget(new BusyPulse);
    // The second pulse is built with explicit arguments and pinned to 48×48 next to the default
    // one.
    auto* bar = new BusyPulse(std::nullopt, 0.4);
    bar->setFixedSize(48, 48);
    busy->addWidget(bar);
    // Every brand listed here is drawn at size 28. One extra WhatsApp logo follows with the extra
    // flag and the muted colour.
    for (Brand b :
         {Brand::whatsapp, Brand::instagram, Brand::facebook, Brand::telegram, Brand::youtube,
          Brand::x, Brand::paypal, Brand::stripe, Brand::claude, Brand::babel, Brand::shamcash})
        busy->addWidget(new BrandLogo(b, 28));
    busy->addWidget(new BrandLogo(Brand::whatsapp, 28, true, AppTheme::muted));
    busy->addStretch(1);
    column->addLayout(busy);
    // With the stretch and the zero bottom margin, the action bar is pushed to the page's lower
    // edge.
    column->addStretch(1);
    auto* save = filled(QStringLiteral("حفظ المنتج"), "saveProduct");
    auto* draft = new QPushButton(QStringLiteral("حفظ كمسودة"));
    column->addWidget(new StickyActionBar(save, draft));

    snap(page, QStringLiteral("gallery_forms"), 900);
}

TEST_F(UiTest, GallerySkeletons) {
    struct Shot {
        const char* name;
        // A factory is used, so each skeleton is only constructed once its own page exists.
        std::function<QWidget*()> make;
    };
    const Shot shots[] = {
        {"skeleton_list", [] { return static_cast<QWidget*>(new ListSkeleton); }},
        {"skeleton_cards", [] { return static_cast<QWidget*>(new CardsSkeleton(false, 3, 3)); }},
        {"skeleton_pos", [] { return static_cast<QWidget*>(new PosSkeleton); }},
        {"skeleton_settings", [] { return static_cast<QWidget*>(new SettingsSkeleton(6)); }},
        {"skeleton_dashboard", [] { return static_cast<QWidget*>(new DashboardSkeleton); }},
    };
    // Each page is deleted after its shot so the next one is not drawn over it in the shared
    // window. The skeleton goes with it, because the layout reparented it to the page.
    for (const Shot& s : shots) {
        QWidget* page = board(window_.get(), QSize(520, 640));
        auto* box = new QVBoxLayout(page);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(s.make());
        snap(page, QString::fromLatin1(s.name), 300);
        delete page;
    }
}

TEST_F(UiTest, GalleryOverlays) {
    resizeWindow(1000, 680);
    // The page has no parent of its own. Pushing it onto root_ is what places it in the window,
    // and the push result is deliberately discarded.
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    auto* sidebar = new QLabel(QStringLiteral("الشريط الجانبي"));
    sidebar->setFixedWidth(240);
    row->addWidget(sidebar);
    auto* tab = new Navigator;
    // With no transition, the pushed list shows at once instead of sliding in.
    tab->setTransition(Navigator::Transition::None);
    row->addWidget(tab, 1);
    (void)root_->push(page);
    auto* list = new QLabel(QStringLiteral("قائمة المنتجات"));
    list->setAlignment(Qt::AlignCenter);
    (void)tab->push(list);
    harness::drainEvents();

    auto* menu = new SheetMenu;
    menu->addAction(QStringLiteral("edit"), QStringLiteral("تعديل المنتج"), QStringLiteral("edit"));
    menu->addAction(QStringLiteral("copy"), QStringLiteral("نسخ الرابط"), QStringLiteral("copy"));
    menu->addSpacer();
    menu->addAction(QStringLiteral("delete"), QStringLiteral("حذف المنتج"),
                    QStringLiteral("delete"), true);
    // The sheet is anchored at the list and stays pending while the shot is taken.
    Pending<app_sheet::Result> sheet(app_sheet::showAppSheet(list, menu));
    snap(window_.get(), QStringLiteral("overlay_sheet"), 400);

    Pending<std::optional<bool>> confirm(
        common::confirmDelete(list, QStringLiteral("رح ينحذف «قميص قطني» نهائياً. متأكد؟")));
    snap(window_.get(), QStringLiteral("overlay_dialog"), 400);
    // Nothing in the test answers the dialog or the sheet, so each wait comes only after a pop.
    root_->pop();
    confirm.wait();
    tab->pop();
    sheet.wait();

    // A time scale of 1.0 gives the snack real timing for its shot.
    SnackMessenger::instance().setTimeScale(1.0);
    common::showAppSnack(window_.get(), QStringLiteral("تعذّر حفظ المنتج، جرّب مرة تانية"), true);
    snap(window_.get(), QStringLiteral("overlay_snack"), 300);
    // The current snack is hidden before the undo snack is shown, so the two never overlap in a
    // picture.
    common::hideCurrentSnack();
    Pending<bool> undo(common::undoWindow(window_.get(), QStringLiteral("عم ينحذف «قميص قطني»…")));
    snap(window_.get(), QStringLiteral("overlay_undo"), 400);
    common::hideCurrentSnack();
    // The undo snack is hidden without its action being pressed, and the test expects the undo
    // window to resolve to true in that case.
    EXPECT_TRUE(undo.wait());
}
