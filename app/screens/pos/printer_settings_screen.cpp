/*
 * Builds the page where this computer's receipt printer, paper width, automatic printing, copy
 * count and footer line are set, plus a test print. The constructor shows a skeleton and starts
 * load(), which reads the saved PrinterPrefs, builds the form, runs sync() and then lists the
 * system's printers. Every control writes into the shared prefs and calls save(), which stores
 * them at once and calls sync() to bring the controls back in line. Each handler and coroutine
 * keeps a QPointer to the screen and stops if the screen is gone.
 */
#include "screens/pos/printer_settings_screen.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QSysInfo>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>
#include <vector>

#include "core/api_client.h"
#include "core/attempt.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "platform/platform.h"
#include "screens/pos/pos_style.h"
#include "screens/pos/receipt_printer.h"
#include "services/printer_prefs.h"
#include "services/receipt_data.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/form_binder.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/app_switch.h"
#include "widgets/card_frame.h"
#include "widgets/list_skeleton.h"

namespace {

// Wrapping text in a text role of the theme.
QLabel* label(const QString& text, kit::TextRole role, kit::Tone tone, bool wrap = true) {
    // wrap picks a paragraph label that breaks long text over lines; without it the text stays on
    // one line.
    QLabel* l = wrap ? kit::paragraph(text, role, tone) : kit::label(text, role, tone);
    return l;
}

QWidget* hintBox(const QString& objectName, const QString& text) {
    // A padded card holding one line of ink text, used for the driver hint and for the empty
    // printer list.
    auto* card = new CardFrame;
    card->setObjectName(objectName);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(receipt_tokens::gap, receipt_tokens::gap, receipt_tokens::gap, receipt_tokens::gap);
    col->addWidget(label(text, kit::TextRole::Label, kit::Tone::Ink));
    return card;
}

// The fixed receipt of the test print.
ReceiptData testReceipt(StoreHeader header) {
    // With no store name, the whole header is replaced, so any phone or address the given header
    // carried is dropped. The name comes from the signed-in store, or the fixed fallback if that
    // is empty too.
    if (header.name.isEmpty()) {
        StoreHeader h;
        h.name = ApiClient::storeName.value_or(QString());
        if (h.name.isEmpty()) h.name = QStringLiteral("محلّي");
        header = h;
    }
    ReceiptData d;
    d.header = header;
    d.number = QStringLiteral("تجربة");
    d.date = app_clock::now();
    // The sums agree with each other: 2 × 5000 = 10000 and 1 × 2500 = 2500 give the 12500 subtotal
    // and total, and 15000 paid leaves 2500 change.
    d.lines = {ReceiptLine{QStringLiteral("صنف تجربة"), QString(), 2, 5000, 10000},
               ReceiptLine{QStringLiteral("صنف آخر"), QStringLiteral("أحمر"), 1, 2500, 2500}};
    d.subtotal = 12500;
    d.total = 12500;
    d.currency = ApiClient::currency;
    d.cashier = ApiClient::userName.value_or(QString());
    d.method = QStringLiteral("cash");
    d.paid = 15000;
    d.change = 2500;
    d.status = QStringLiteral("completed");
    return d;
}

}  // namespace

// Held by the screen through d_, so it lives exactly as long as the screen. Each coroutine and
// slot checks a QPointer to the screen before it touches these members.
struct PrinterSettingsScreen::State {
    QPointer<PrinterSettingsScreen> q;
    // Empty until load() finishes. The builders dereference it directly, so they may only run
    // after it is set.
    std::optional<PrinterPrefs> prefs;
    std::vector<platform::PrinterInfo> printers;
    // Starts true so the first showPrinters() call draws the skeleton rather than "no printers".
    bool printersLoading = true;

    // Index 0 is the loading skeleton; load() adds the built form and switches to it.
    QStackedLayout* body = nullptr;
    QWidget* printersArea = nullptr;
    QVBoxLayout* printersColumn = nullptr;
    QToolButton* refresh = nullptr;
    QButtonGroup* paperGroup = nullptr;
    QButtonGroup* printerGroup = nullptr;
    AppSwitch* autoSwitch = nullptr;
    QLabel* autoSubtitle = nullptr;
    QPushButton* minus = nullptr;
    QPushButton* plus = nullptr;
    QLabel* copies = nullptr;
    QLineEdit* footer = nullptr;
    kit::BusyButton* test = nullptr;
    // The page's form: the footer line is its plain bound part; every change is saved at once.
    kit::Form form;
    // Null until buildFooter() runs, so save() skips reading the footer before the form exists.
    kit::FormBinder* footerPart = nullptr;

    QCoro::Task<> load();
    QCoro::Task<> refreshPrinters();
    void choose(size_t index);
    void save();
    QCoro::Task<> runTest();

    QWidget* buildForm();
    void buildPrinterChoice(QVBoxLayout* col);
    void buildPaper(QVBoxLayout* col, QWidget* owner);
    void buildAutoPrint(QVBoxLayout* col);
    void buildCopies(QVBoxLayout* col);
    void buildFooter(QVBoxLayout* col);
    void buildTestAndNotes(QVBoxLayout* col);
    void showPrinters();
    void sync();
};

PrinterSettingsScreen::PrinterSettingsScreen(QWidget* parent)
    : kit::Page(QStringLiteral("الطابعة"), Body::Fill, parent), d_(std::make_unique<State>()) {
    setObjectName(QStringLiteral("printerSettingsScreen"));
    setPageKey(QStringLiteral("printer"), Aid::Lesson);
    d_->q = this;
    auto* holder = new QWidget;
    d_->body = new QStackedLayout(holder);
    d_->body->addWidget(new FormSkeleton(5));
    setBody(holder);

    // Fire-and-forget: the coroutine outlives this constructor and guards itself against the
    // screen closing first.
    async::spawn(d_->load());
}

PrinterSettingsScreen::~PrinterSettingsScreen() = default;

QCoro::Task<> PrinterSettingsScreen::State::load() {
    // The screen owns this State, so once the screen is destroyed any use of `this` after a
    // co_await would reach freed memory. Every resume point below tests `screen` first.
    QPointer<PrinterSettingsScreen> screen = q;
    printers.clear();
    printersLoading = true;
    const PrinterPrefs loaded = co_await PrinterPrefs::load();
    if (!screen) co_return;
    prefs = loaded;
    QWidget* form = buildForm();
    body->addWidget(form);
    body->setCurrentWidget(form);
    // sync() needs the widgets that buildForm() stored, which is why it comes after the form is
    // built.
    sync();
    // The printers are listed after the form is shown, so the page is usable while the system is
    // queried.
    co_await refreshPrinters();
    if (!screen) co_return;
    // Changes in the store settings reach the receipts; this runs on after the screen closes.
    async::spawn(StoreHeader::load(true));
}

QCoro::Task<> PrinterSettingsScreen::State::refreshPrinters() {
    QPointer<PrinterSettingsScreen> screen = q;
    // Shows the skeleton and disables the refresh button until the listing returns, so a second
    // press cannot start an overlapping listing.
    printersLoading = true;
    showPrinters();
    // A print system that cannot be asked lists no printer; the page says so as for none.
    auto listing = async::attempt(platform::printers().list());
    auto found = co_await std::move(listing);
    if (!screen) co_return;
    // A failed listing leaves `found` empty and is treated as an empty list, so the page shows the
    // "no printers" hint.
    printers = found ? std::move(*found) : std::vector<platform::PrinterInfo>{};
    printersLoading = false;
    showPrinters();
}

void PrinterSettingsScreen::State::choose(size_t index) {
    // The index comes from a radio built by showPrinters() over this same vector. The bound check
    // keeps a stale index from reading past a shorter list.
    if (!prefs || index >= printers.size()) return;
    prefs->url = printers[index].url;
    prefs->name = printers[index].name;
    save();
}

void PrinterSettingsScreen::State::save() {
    if (!prefs) return;
    // The footer text is read from the form's payload rather than the line edit, and trimmed, so a
    // footer of spaces is stored as empty.
    if (footerPart) prefs->footer = formatters::asString(json::field(form.payload(), "footer")).trimmed();
    form.markSaved();
    // Saving is spawned and not awaited; sync() then updates the controls from the in-memory prefs
    // straight away.
    async::spawn(prefs->save());
    sync();
}

QCoro::Task<> PrinterSettingsScreen::State::runTest() {
    QPointer<PrinterSettingsScreen> screen = q;
    if (!prefs) co_return;
    // Stores the page's current settings before printing, so the test matches what is saved.
    save();
    auto loading = StoreHeader::load();
    const StoreHeader header = co_await std::move(loading);
    ReceiptData sample = testReceipt(header);
    auto printing = ReceiptPrinter::print(std::move(sample));
    const PrintResult result = co_await std::move(printing);
    if (!screen) co_return;
    if (result.sent()) {
        common::SnackOptions green;
        green.background = AppTheme::success;
        common::showAppSnack(QStringLiteral("أُرسلت ورقة التجربة إلى الطابعة ✓"), green);
    } else if (result.failed()) {
        // The error text comes from the print result as is, shown as an error snack on this
        // screen.
        common::showAppSnack(screen, result.error, true);
    }
    // A cancelled print dialog says nothing: nothing was sent.
}

QWidget* PrinterSettingsScreen::State::buildForm() {
    // The form scrolls as a whole. widgetResizable lets the inner column take the scroll area's
    // width.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("printerForm"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    const int pad = receipt_tokens::pagePadding;
    col->setContentsMargins(pad, pad, pad, pad);
    col->setSpacing(receipt_tokens::gap);
    scroll->setWidget(inner);

    // The hint text depends on the desktop system the program runs on; see driverHint below.
    col->addWidget(hintBox(QStringLiteral("printerHint"), printer_settings::driverHint(QSysInfo::productType())));
    buildPrinterChoice(col);
    buildPaper(col, inner);
    buildAutoPrint(col);
    buildCopies(col);
    buildFooter(col);
    buildTestAndNotes(col);
    // The stretch keeps the sections packed at the top when the window is taller than the form.
    col->addStretch();
    return scroll;
}

// The printers' heading with its refresh, over the list that showPrinters() fills.
void PrinterSettingsScreen::State::buildPrinterChoice(QVBoxLayout* col) {
    QPointer<PrinterSettingsScreen> screen = q;
    auto* heading = new QHBoxLayout;
    heading->addWidget(label(QStringLiteral("الطابعة"), kit::TextRole::BodyStrong, kit::Tone::Ink, false), 1);
    refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("printersRefresh"));
    refresh->setText(QStringLiteral("تحديث"));
    refresh->setIcon(app_icon::icon(QStringLiteral("arrow_clockwise"), AppTheme::primary, 18));
    refresh->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    refresh->setAutoRaise(true);
    // The button is the connection's context, so the slot is dropped with the button. The screen
    // check guards a click that arrives while the page is closing.
    QObject::connect(refresh, &QToolButton::clicked, refresh, [this, screen] {
        if (screen) async::spawn(refreshPrinters());
    });
    heading->addWidget(refresh);
    col->addLayout(heading);

    // An empty holder that showPrinters() clears and refills on each listing.
    printersArea = new QWidget;
    printersColumn = new QVBoxLayout(printersArea);
    printersColumn->setContentsMargins(0, 0, 0, 0);
    col->addWidget(printersArea);
}

// The paper widths, one chosen; `owner` keeps their group.
void PrinterSettingsScreen::State::buildPaper(QVBoxLayout* col, QWidget* owner) {
    QPointer<PrinterSettingsScreen> screen = q;
    col->addWidget(label(QStringLiteral("عرض الورق"), kit::TextRole::BodyStrong, kit::Tone::Ink, false));
    auto* paperRow = new QHBoxLayout;
    // Parented to the form's inner widget so the group is deleted with the form.
    paperGroup = new QButtonGroup(owner);
    paperGroup->setExclusive(true);
    // The key is what is stored in prefs->paper and what the object name ends with. sync() relies
    // on "paper_" + key to find the chosen button.
    const std::pair<QString, QString> papers[] = {{QStringLiteral("58"), QStringLiteral("58 مم")},
                                                  {QStringLiteral("80"), QStringLiteral("80 مم")},
                                                  {QStringLiteral("a4"), QStringLiteral("A4")}};
    for (const auto& [key, text] : papers) {
        auto* b = new QPushButton(text);
        b->setObjectName(QStringLiteral("paper_") + key);
        b->setCheckable(true);
        // Requires prefs to be loaded; buildForm() is called only after load() has set it.
        b->setChecked(prefs->paper == key);
        b->setMinimumHeight(AppTheme::size::buttonHeight);
        paperGroup->addButton(b);
        paperRow->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, b, [this, screen, key = key] {
            if (!screen || !prefs) return;
            prefs->paper = key;
            // save() then runs sync(), which restyles the paper buttons to mark the new choice.
            save();
        });
    }
    col->addLayout(paperRow);
    col->addWidget(label(QStringLiteral("الطابعات الحرارية الصغيرة 58 أو 80 مم (مكتوب على الطابعة أو على اللفّة). A4 "
                                        "للطابعات العادية."),
                         kit::TextRole::Caption, kit::Tone::Muted));
}

void PrinterSettingsScreen::State::buildAutoPrint(QVBoxLayout* col) {
    auto* autoRow = new QHBoxLayout;
    auto* autoText = new QVBoxLayout;
    autoText->addWidget(label(QStringLiteral("اطبع الفاتورة تلقائيًا بعد كل بيعة"), kit::TextRole::LabelStrong, kit::Tone::Ink));
    autoSubtitle = label(QString(), kit::TextRole::Caption, kit::Tone::Muted);
    autoSubtitle->setObjectName(QStringLiteral("autoPrintSubtitle"));
    autoText->addWidget(autoSubtitle);
    autoRow->addLayout(autoText, 1);
    // Only the starting value is set here; sync() attaches or removes the switch's change handler
    // depending on whether a printer is chosen.
    autoSwitch = new AppSwitch(prefs->autoPrint);
    autoSwitch->setObjectName(QStringLiteral("autoPrintSwitch"));
    autoRow->addWidget(autoSwitch);
    col->addLayout(autoRow);
}

// One to three copies of every receipt.
void PrinterSettingsScreen::State::buildCopies(QVBoxLayout* col) {
    QPointer<PrinterSettingsScreen> screen = q;
    auto* copiesRow = new QHBoxLayout;
    copiesRow->addWidget(label(QStringLiteral("عدد النسخ"), kit::TextRole::LabelStrong, kit::Tone::Ink, false), 1);
    minus = new QPushButton(QStringLiteral("−"));
    minus->setObjectName(QStringLiteral("copiesMinus"));
    copies = label(QString(), kit::TextRole::Heading, kit::Tone::Ink, false);
    copies->setObjectName(QStringLiteral("copiesCount"));
    copies->setAlignment(Qt::AlignCenter);
    plus = new QPushButton(QStringLiteral("+"));
    plus->setObjectName(QStringLiteral("copiesPlus"));
    // Right to left: plus first, at the start of the row.
    copiesRow->addWidget(plus);
    copiesRow->addWidget(copies);
    copiesRow->addWidget(minus);
    QObject::connect(minus, &QPushButton::clicked, minus, [this, screen] {
        // The handlers keep copies within 1..3 even if a disabled button's click slipped through;
        // sync() also disables the button at each end.
        if (!screen || !prefs || prefs->copies <= 1) return;
        --prefs->copies;
        save();
    });
    QObject::connect(plus, &QPushButton::clicked, plus, [this, screen] {
        if (!screen || !prefs || prefs->copies >= 3) return;
        ++prefs->copies;
        save();
    });
    col->addLayout(copiesRow);
}

// The footer line is the form's one bound part; every change is saved at once.
void PrinterSettingsScreen::State::buildFooter(QVBoxLayout* col) {
    QPointer<PrinterSettingsScreen> screen = q;
    col->addWidget(label(QStringLiteral("سطر آخر الفاتورة"), kit::TextRole::LabelStrong, kit::Tone::Ink, false));
    footer = new QLineEdit(prefs->footer);
    footer->setObjectName(QStringLiteral("footerField"));
    footer->setPlaceholderText(PrinterPrefs::kDefaultFooter);
    // Caps the footer at 80 characters, so any stored footer is at most that long.
    footer->setMaxLength(80);
    footerPart = new kit::FormBinder;
    footerPart->bind(QStringLiteral("footer"), footer);
    // The binder widget wraps the line edit, so the form sees the footer as one bound part named
    // "footer".
    auto* footerColumn = new QVBoxLayout(footerPart);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->addWidget(footer);
    form.add(footerPart);
    // Loading the saved value gives the form a starting state equal to what is stored. markSaved()
    // in save() then resets that baseline after each change.
    form.load(Json{{"footer", prefs->footer.toStdString()}});
    // Fires on each edit, so every keystroke in the footer is saved at once. The footer widget is
    // the context, so the connection ends with it.
    QObject::connect(&form, &kit::Form::changed, footer, [this, screen] {
        if (screen) save();
    });
    col->addWidget(footerPart);
}

void PrinterSettingsScreen::State::buildTestAndNotes(QVBoxLayout* col) {
    auto* testRow = new QHBoxLayout;
    test = new kit::BusyButton(QStringLiteral("اطبع ورقة تجربة"), QStringLiteral("testPrint"));
    test->setIcon(app_icon::icon(QStringLiteral("print"), AppTheme::onPrimary, AppTheme::size::iconSm));
    testRow->addWidget(test, 1);
    // One sheet at a time: a press while one prints is ignored.
    kit::submit(test, [this] { return runTest(); });
    col->addLayout(testRow);

    auto* note = label(QStringLiteral("يظهر اسم المحل وهاتفه وعنوانه أعلى الفاتورة من إعدادات المتجر."),
                       kit::TextRole::Caption, kit::Tone::Muted);
    note->setAlignment(Qt::AlignCenter);
    col->addWidget(note);
    // The labels print on a printer of their own, chosen where the labels are made.
    auto* labels = label(QStringLiteral("طابعة الملصقات تُختار وحدها: من «ملصقات الباركود» ← «المقاس والطابعة»."),
                         kit::TextRole::Caption, kit::Tone::Muted);
    labels->setObjectName(QStringLiteral("labelPrinterNote"));
    labels->setAlignment(Qt::AlignCenter);
    col->addWidget(labels);
}

void PrinterSettingsScreen::State::showPrinters() {
    // Null until buildPrinterChoice() has run; a listing that finishes before the form exists
    // draws nothing.
    if (!printersColumn) return;
    kit::clearLayout(printersColumn);
    // The previous list's group is deleted before a new one is built, so an old group cannot keep
    // hold of radios from an earlier listing.
    delete printerGroup;
    printerGroup = nullptr;
    if (refresh) refresh->setEnabled(!printersLoading);
    // Three outcomes: a two-row skeleton while listing, a hint when no printer is found, otherwise
    // a card with one radio per printer.
    if (printersLoading) {
        ListSkeleton::Options o;
        o.count = 2;
        o.fixed = true;
        o.padding = QMargins();
        auto* s = new ListSkeleton(o);
        s->setObjectName(QStringLiteral("printersLoading"));
        printersColumn->addWidget(s);
        return;
    }
    if (printers.empty()) {
        printersColumn->addWidget(hintBox(QStringLiteral("noPrinters"),
                                          QStringLiteral("لا توجد أي طابعة مثبّتة على هذا الجهاز. ثبّت تعريف الطابعة ثم "
                                                         "اضغط «تحديث».")));
        return;
    }
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("printersCard"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(receipt_tokens::gap, receipt_tokens::gap, receipt_tokens::gap, receipt_tokens::gap);
    printerGroup = new QButtonGroup(card);
    printerGroup->setExclusive(true);
    QPointer<PrinterSettingsScreen> screen = q;
    // The list is rebuilt from `printers` on each listing, so the index each radio captures always
    // refers to the vector it was built from.
    for (size_t i = 0; i < printers.size(); ++i) {
        const platform::PrinterInfo& p = printers[i];
        auto* radio = new QRadioButton(p.name);
        radio->setObjectName(QStringLiteral("printer_%1").arg(i));
        radio->setFont(AppTheme::font(kit::TextRole::LabelStrong));
        // A printer is marked only when its URL equals the saved one; a saved printer no longer
        // listed leaves every radio unchecked.
        radio->setChecked(prefs && prefs->url && *prefs->url == p.url);
        printerGroup->addButton(radio);
        col->addWidget(radio);
        QStringList notes;
        if (p.isDefault) notes << QStringLiteral("الافتراضية في ويندوز");
        if (!p.available) notes << QStringLiteral("غير متاحة الآن");
        // The notes line appears only when the printer is the system default or is unavailable;
        // with both, they are joined as "default · unavailable".
        if (!notes.isEmpty()) {
            auto* n = label(notes.join(QStringLiteral(" · ")), kit::TextRole::Caption, kit::Tone::Muted);
            n->setObjectName(QStringLiteral("printerNote_%1").arg(i));
            col->addWidget(n);
        }
        QObject::connect(radio, &QRadioButton::clicked, radio, [this, screen, i] {
            if (screen) choose(i);
        });
    }
    printersColumn->addWidget(card);
}

void PrinterSettingsScreen::State::sync() {
    // autoSwitch is set only once the form is built, and the other widgets used below are built in
    // the same pass, so this one check covers them.
    if (!prefs || !autoSwitch) return;
    const bool has = prefs->hasPrinter();
    autoSubtitle->setText(has ? QStringLiteral("دون أن تضغط «طباعة» — تُطبع فور انتهاء البيعة.")
                              : QStringLiteral("اختر طابعة أولًا."));
    QPointer<PrinterSettingsScreen> screen = q;
    // Auto printing can only be switched with a printer chosen. Without one, the handler is
    // removed and the switch disabled, though it still shows the stored value.
    if (has) {
        autoSwitch->setOnChanged([this, screen](bool on) {
            if (!screen || !prefs) return;
            prefs->autoPrint = on;
            // Sets the switch to the new value before save(), which calls sync() and sets the same
            // value again.
            autoSwitch->setValue(on);
            save();
        });
    } else {
        autoSwitch->setOnChanged({});
    }
    autoSwitch->setEnabled(has);
    autoSwitch->setValue(prefs->autoPrint);
    copies->setText(QString::number(prefs->copies));
    // Together these keep copies within 1..3: at 1 only plus is enabled, at 3 only minus, at 2
    // both.
    minus->setEnabled(prefs->copies >= 2);
    plus->setEnabled(prefs->copies <= 2);
    // The chosen paper is filled like a chosen chip; the others stay plain.
    for (QAbstractButton* b : paperGroup->buttons()) {
        // Matches by object name, so a stored paper key outside 58/80/a4 leaves every button
        // unchecked and plain.
        const bool chosen = b->objectName() == QStringLiteral("paper_") + prefs->paper;
        b->setChecked(chosen);
        b->setProperty("kind", chosen ? QStringLiteral("filled") : QString());
        // A changed dynamic property is not picked up by the style sheet until the widget is
        // unpolished and polished again.
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
}

namespace printer_settings {

QString driverHint(const QString& productType) {
    const QString tail = QStringLiteral("، ثم اخترها من هنا. تُطبع الفاتورة عليها مباشرة — دون نافذة طباعة كل مرة.");
    // Both "macos" and "osx" pick the macOS wording, depending on which name QSysInfo gives; any
    // other value gets the generic desktop wording.
    if (productType == QLatin1String("windows"))
        return QStringLiteral("وصّل الطابعة وثبّت تعريفها على ويندوز (يأتي معها)") + tail;
    if (productType == QLatin1String("macos") || productType == QLatin1String("osx"))
        return QStringLiteral("وصّل الطابعة وأضِفها من إعدادات النظام ← الطابعات والماسحات") + tail;
    return QStringLiteral("وصّل الطابعة وأضِفها من إعدادات الطابعات في نظامك (تعريفها من حزم الطابعات أو من صانعها)") + tail;
}

}  // namespace printer_settings
