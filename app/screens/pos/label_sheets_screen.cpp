/*
 * Lets the merchant pick store items, set how many labels each gets, and then print or share them
 * as a PDF. The State struct owns the selection: a map of picked items with their copies, plus the
 * order items were first picked. The paged list, the quick-select menu and the minus and plus
 * buttons all update this selection through setCopies, choose and quick, and refreshCounts then
 * syncs the visible counters and the print button. Printing and sharing both go through run. run
 * first asks, in readyJobs, to create any missing barcodes, then hands the jobs to LabelPrinter.
 * The label preferences are loaded once in the background and replaced only when the settings
 * sheet saves.
 */
#include "screens/pos/label_sheets_screen.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "platform/platform.h"
#include "screens/common/timing.h"
#include "screens/pos/label_printer.h"
#include "screens/pos/pos_style.h"
#include "services/barcode_labels_service.h"
#include "services/label_prefs.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/paged_list.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/app_switch.h"
#include "widgets/list_skeleton.h"
#include "widgets/sticky_action_bar.h"

namespace {

// Not const, so setSearchDelayForTest can change it. The value is shared by every screen built
// afterwards.
int labelSheetsSearchDelayMs = timing::kDebtorSearchMs;
// Upper bound on copies of one item. setCopies, choose and the stock choice all cap at it.
constexpr int kMaxCopies = 999;

// One and two items have their own phrasing; any other count goes through Fmt::count with the
// plural forms given.
QString missingPhrase(int n) {
    if (n == 1) return QStringLiteral("لصنف واحد");
    if (n == 2) return QStringLiteral("لصنفين");
    return QStringLiteral("لـ") + Fmt::count(n, QString(), QString(), QStringLiteral("أصناف"), QStringLiteral("صنفًا"));
}

// A total of zero or less shows a prompt instead of a count.
QString printText(int total) {
    if (total <= 0) return QStringLiteral("اختر أصنافًا للطباعة");
    return QStringLiteral("اطبع ") + Fmt::count(total, QStringLiteral("ملصقًا واحدًا"), QStringLiteral("ملصقين"),
                                               QStringLiteral("ملصقات"), QStringLiteral("ملصقًا"));
}

QString sentText(int total) {
    return QStringLiteral("أُرسل ") +
           Fmt::count(total, QStringLiteral("ملصق واحد"), QStringLiteral("ملصقان"), QStringLiteral("ملصقات"),
                      QStringLiteral("ملصقًا")) +
           QStringLiteral(" إلى الطابعة ✓");
}

// The icon is added only when a name is given. Buttons without one carry text set by the caller.
QToolButton* toolButton(const QString& objectName, const QString& icon, const QString& tooltip) {
    auto* b = new QToolButton;
    b->setObjectName(objectName);
    if (!icon.isEmpty()) b->setIcon(app_icon::icon(icon, AppTheme::ink, AppTheme::size::icon));
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    return b;
}

// The label settings: size, store name on the label and the label printer. Changes stay
// here until saved; the saved settings are what the sheet closes with.
class LabelSettingsSheet : public QWidget {
public:
    // The preferences are copied into fields, and every control edits only these copies. Nothing
    // reaches the caller until save has finished.
    LabelSettingsSheet(const LabelPrefs& prefs, std::shared_ptr<std::optional<LabelPrefs>> outcome)
        : outcome_(std::move(outcome)), size_(prefs.sizeId), showStore_(prefs.showStoreName), url_(prefs.url),
          name_(prefs.name) {
        setObjectName(QStringLiteral("labelSettingsSheet"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(pos_style::kSheetPadding, pos_style::kSheetPadding, pos_style::kSheetPadding,
                                pos_style::kSheetPadding);
        col->setSpacing(pos_style::kRowGap);
        col->addWidget(kit::label(QStringLiteral("مقاس الملصق"), AppTheme::TextRole::Heading));
        col->addWidget(kit::paragraph(
            QStringLiteral("بنفس مقاس لفّة الملصقات في طابعتك. ورقة A4 لأي طابعة عادية (ورق ملصقات 70×37)."),
            AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
        // The radios share this widget as parent, so checking one clears the others. Only the
        // radio turned on writes its id.
        for (const LabelSize& s : LabelSize::all()) {
            auto* radio = new QRadioButton(s.label);
            radio->setObjectName(QStringLiteral("labelSize_") + s.id);
            radio->setChecked(s.id == size_);
            // As wide as its text: a press anywhere on it chooses the size.
            radio->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            const QString id = s.id;
            QObject::connect(radio, &QRadioButton::toggled, this, [this, id](bool on) {
                if (on) size_ = id;
            });
            col->addWidget(radio);
        }
        // The callback stores the choice and sets the switch to match it.
        storeSwitch_ = new AppSwitchListTile(QStringLiteral("اسم المحلّ فوق الملصق"), showStore_,
                                             [this](bool on) {
                                                 showStore_ = on;
                                                 storeSwitch_->setValue(on);
                                             });
        storeSwitch_->setObjectName(QStringLiteral("labelStoreSwitch"));
        col->addWidget(storeSwitch_);
        col->addWidget(kit::label(QStringLiteral("طابعة الملصقات"), AppTheme::TextRole::Heading));
        // The list starts empty, showing its placeholder. listPrinters fills it when the platform
        // answers.
        printers_ = new QComboBox;
        printers_->setObjectName(QStringLiteral("labelPrinterChoice"));
        printers_->setPlaceholderText(QStringLiteral("اختر الطابعة (أو تظهر نافذة الطباعة كل مرة)"));
        printers_->setCurrentIndex(-1);
        // activated fires only on a user's choice. The index is checked because the list may still
        // be empty.
        QObject::connect(printers_, &QComboBox::activated, this, [this](int i) {
            if (i < 0 || i >= int(listed_.size())) return;
            url_ = listed_[size_t(i)].url;
            name_ = listed_[size_t(i)].name;
        });
        col->addWidget(printers_);
        save_ = new kit::BusyButton(QStringLiteral("احفظ"), QStringLiteral("labelSettingsSave"));
        col->addWidget(save_);
        QPointer<LabelSettingsSheet> self(this);
        // The guard is checked before and after the save because the sheet can be closed while it
        // runs. The result of save is ignored. The outcome is set and the sheet closed only after
        // the save has finished.
        kit::submit(save_, [self]() -> QCoro::Task<> {
            if (!self) co_return;
            LabelPrefs prefs;
            // url_ and name_ change only when a printer is picked, so a saved printer that is not
            // listed now is kept on save.
            prefs.url = self->url_;
            prefs.name = self->name_;
            prefs.sizeId = self->size_;
            prefs.showStoreName = self->showStore_;
            auto saving = prefs.save();
            (void)co_await std::move(saving);
            if (!self) co_return;
            *self->outcome_ = prefs;
            app_sheet::close(self, true);
        });
        // Started after every control exists, since the listing writes into printers_.
        async::spawn(listPrinters(self));
    }

private:
    static QCoro::Task<> listPrinters(QPointer<LabelSettingsSheet> self) {
        auto list = platform::printers().list();
        auto listing = async::attempt(std::move(list));
        auto listed = co_await std::move(listing);
        if (!self || !listed) co_return;  // an unreadable list leaves the drop-down empty
        self->listed_ = *listed;
        for (const platform::PrinterInfo& p : self->listed_) self->printers_->addItem(p.name);
        // The saved printer shows only when it is listed now.
        int current = -1;
        for (size_t i = 0; i < self->listed_.size(); ++i)
            if (self->url_ && self->listed_[i].url == *self->url_) current = int(i);
        self->printers_->setCurrentIndex(current);
    }

    // Shared with settings(). It stays empty unless saved, so dismissing the sheet leaves the
    // screen's preferences unchanged.
    std::shared_ptr<std::optional<LabelPrefs>> outcome_;
    QString size_;
    bool showStore_;
    std::optional<QString> url_;
    std::optional<QString> name_;
    std::vector<platform::PrinterInfo> listed_;
    AppSwitchListTile* storeSwitch_ = nullptr;
    QComboBox* printers_ = nullptr;
    kit::BusyButton* save_ = nullptr;
};

}  // namespace

struct BarcodeLabelsScreen::State {
    // The item is kept with its copies, so a pick survives a search that drops the item from the
    // list.
    struct Picked {
        int copies = 0;
        LabelItem item;
    };

    BarcodeLabelsScreen* q = nullptr;
    QLineEdit* search = nullptr;
    QTimer debounce;
    kit::Label* settingsLine = nullptr;
    kit::PagedList<LabelItem>* list = nullptr;
    kit::BusyButton* print = nullptr;
    QPushButton* share = nullptr;

    // The map orders by id, so this list supplies the print order. setCopies and choose keep both
    // in step.
    std::vector<QString> order;  // variant ids in the order first selected
    std::map<QString, Picked> selection;
    // Replaced by the currency of each fetched page.
    QString currency = ApiClient::currency;
    // Printing and sharing: one at a time, and neither while the other runs.
    kit::SubmitGroup* actions = nullptr;
    LabelPrefs prefs;

    int total() const {
        int n = 0;
        for (const auto& [id, p] : selection) n += p.copies;
        return n;
    }
    // Counts items without a barcode, whatever their copies.
    int missing() const {
        int n = 0;
        for (const auto& [id, p] : selection) n += p.item.barcode ? 0 : 1;
        return n;
    }
    int copiesOf(const LabelItem& item) const {
        const auto it = selection.find(item.variantId);
        return it == selection.end() ? 0 : it->second.copies;
    }

    // Zero or fewer removes the item from both containers. A new item goes to the end of the
    // order, and an existing one keeps its place. For example, + at 999 asks for 1000 and stays at
    // 999.
    void setCopies(const LabelItem& item, int n) {
        if (n <= 0) {
            selection.erase(item.variantId);
            order.erase(std::remove(order.begin(), order.end(), item.variantId), order.end());
        } else {
            const auto it = selection.find(item.variantId);
            if (it == selection.end()) {
                selection[item.variantId] = Picked{std::min(n, kMaxCopies), item};
                order.push_back(item.variantId);
            } else {
                it->second.copies = std::min(n, kMaxCopies);
            }
        }
        refreshCounts();
    }
    // The listed item replaces the stored one for the quick choices.
    void choose(const LabelItem& item, int n) {
        if (selection.find(item.variantId) == selection.end()) order.push_back(item.variantId);
        // Copies are clamped to 1..999. The caller refreshes the counters afterwards, as quick
        // does.
        selection[item.variantId] = Picked{std::clamp(n, 1, kMaxCopies), item};
    }

    void refreshSettingsLine() {
        // Shows the size's label and the saved printer's name, or a fallback phrase when there is
        // no name.
        const QString printer = prefs.name && !prefs.name->isEmpty() ? *prefs.name : QStringLiteral("بلا طابعة مختارة");
        settingsLine->setText(LabelSize::byId(prefs.sizeId).label + QStringLiteral(" · ") + printer);
    }

    void refreshCounts() {
        // Counters and minus buttons are found by the object names card gives them, so only rows
        // currently listed are updated.
        for (const LabelItem& item : list->items()) {
            const int n = copiesOf(item);
            if (auto* c = q->findChild<QLabel*>(QStringLiteral("labelCopies_") + item.variantId)) c->setText(Fmt::number(n));
            if (auto* m = q->findChild<QToolButton*>(QStringLiteral("labelMinus_") + item.variantId)) m->setEnabled(n > 0);
        }
        const int t = total();
        print->setLabel(printText(t));
        // While an action runs the group holds both buttons; they follow the count again
        // when it ends.
        if (actions && actions->isRunning()) return;
        print->setEnabled(t > 0);
        share->setEnabled(t > 0);
    }

    QWidget* card(const LabelItem& item) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("labelItem_") + item.variantId);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(AppTheme::space::gutter, AppTheme::space::sm, AppTheme::space::gutter, AppTheme::space::sm);
        auto* text = new QVBoxLayout;
        auto* title = kit::paragraph(item.title(), AppTheme::TextRole::BodyStrong);
        title->setObjectName(QStringLiteral("labelTitle_") + item.variantId);
        text->addWidget(title);
        QStringList parts{Fmt::money(item.price, currency),
                          item.barcode ? *item.barcode : QStringLiteral("بلا باركود — سيُنشأ له واحد")};
        if (item.trackInventory) parts << QStringLiteral("في المخزون ") + Fmt::number(item.stockQuantity);
        auto* meta = kit::label(parts.join(QStringLiteral(" · ")), AppTheme::TextRole::Meta,
                                item.barcode ? AppTheme::Tone::Muted : AppTheme::Tone::Warning);
        meta->setObjectName(QStringLiteral("labelMeta_") + item.variantId);
        text->addWidget(meta);
        row->addLayout(text, 1);

        auto* minus = toolButton(QStringLiteral("labelMinus_") + item.variantId, QString(), QStringLiteral("أقل"));
        minus->setText(QStringLiteral("−"));
        auto* count = kit::label(Fmt::number(copiesOf(item)), AppTheme::TextRole::Figure);
        count->setObjectName(QStringLiteral("labelCopies_") + item.variantId);
        count->setAlignment(Qt::AlignCenter);
        count->setMinimumWidth(AppTheme::size::iconButton);
        auto* plus = toolButton(QStringLiteral("labelPlus_") + item.variantId, QString(), QStringLiteral("أكثر"));
        plus->setText(QStringLiteral("+"));
        minus->setEnabled(copiesOf(item) > 0);
        // The click captures the id, not the item, so step acts on the row as it is listed at that
        // moment.
        const QString id = item.variantId;
        QObject::connect(minus, &QToolButton::clicked, box, [this, id] { step(id, -1); });
        QObject::connect(plus, &QToolButton::clicked, box, [this, id] { step(id, +1); });
        row->addWidget(minus);
        row->addWidget(count);
        row->addWidget(plus);
        return box;
    }

    // An id no longer in the list does nothing.
    void step(const QString& id, int delta) {
        for (const LabelItem& item : list->items()) {
            if (item.variantId != id) continue;
            setCopies(item, copiesOf(item) + delta);
            return;
        }
    }

    // Paging starts again from the first page, and the fetch reads the search text at that moment.
    void load() { list->restart(); }

    // "one" and "stock" touch only listed items and overwrite their copies; picks outside the list
    // stay. For example, a stock of 1500 gives 999 copies. "clear" drops every pick, listed or
    // not.
    void quick(const QString& value) {
        if (value == QLatin1String("one")) {
            for (const LabelItem& item : list->items()) choose(item, 1);
        } else if (value == QLatin1String("stock")) {
            for (const LabelItem& item : list->items())
                if (item.trackInventory && item.stockQuantity > 0)
                    choose(item, int(std::min<int64_t>(item.stockQuantity, kMaxCopies)));
        } else if (value == QLatin1String("clear")) {
            selection.clear();
            order.clear();
        }
        refreshCounts();
    }

    std::vector<LabelJob> jobs() const {
        std::vector<LabelJob> out;
        // Jobs follow the first-pick order, each with its copies and stored item.
        for (const QString& id : order) {
            const auto it = selection.find(id);
            if (it != selection.end()) out.push_back(LabelJob{it->second.copies, it->second.item});
        }
        return out;
    }

    // The jobs to print, after the barcodes that are missing were made; none when the
    // merchant went back.
    static QCoro::Task<std::optional<std::vector<LabelJob>>> readyJobs(QPointer<BarcodeLabelsScreen> screen) {
        // run has checked the screen before this call. After each await, the state is fetched
        // again from the screen.
        State* s = screen->d.get();
        const int missing = s->missing();
        if (missing == 0) co_return s->jobs();
        auto* dialog = new AlertDialog(QStringLiteral("توجد أصناف بلا باركود"),
                                       QStringLiteral("سننشئ باركودًا ") + missingPhrase(missing) +
                                           QStringLiteral(" ويُحفظ عليه — بعدها يجده الكاشير حين تمسحه."));
        dialog->setObjectName(QStringLiteral("missingBarcodesDialog"));
        dialog->addAction(QStringLiteral("رجوع"), false)->setObjectName(QStringLiteral("missingBack"));
        dialog->addAction(QStringLiteral("أنشئ واطبع"), true, AlertDialog::ActionKind::Filled)
            ->setObjectName(QStringLiteral("missingCreate"));
        QWidget* context = screen;
        bool agreed = false;
        {
            // The question is not the work yet: the buttons stay locked but show no pulse.
            kit::QuietBusy quiet;
            auto asking = app_sheet::showAppDialog(context, dialog);
            const app_sheet::Result answer = co_await std::move(asking);
            agreed = answer && answer->toBool();
        }
        // Any answer other than a true one counts as going back.
        if (!screen || !agreed) co_return std::nullopt;
        s = screen->d.get();
        QStringList ids;
        // Ids are collected in pick order, and only for picks still without a barcode.
        for (const QString& id : s->order)
            if (!s->selection.at(id).item.barcode) ids << id;
        auto making = BarcodeLabelsService::ensureBarcodes(ids);
        // A failure from the service ends this task and reaches the attempt in run, which shows
        // it.
        const MadeBarcodes made = co_await std::move(making);
        if (!screen) co_return std::nullopt;
        s = screen->d.get();
        for (const LabelItem& item : made.items) {
            const auto it = s->selection.find(item.variantId);
            // Each made item replaces both the stored pick and its listed row, so the card shows
            // the new barcode.
            if (it != s->selection.end()) it->second.item = item;
            s->list->update([&item](const LabelItem& listed) { return listed.variantId == item.variantId; },
                            [&item](LabelItem& listed) { listed = item; });
        }
        s->refreshCounts();
        if (!made.message.isEmpty()) common::showAppSnack(screen, made.message);
        co_return s->jobs();
    }

    // Nothing happens with no copies picked. Values are copied out of the state before printing,
    // since the screen can go away during the awaits.
    static QCoro::Task<> run(QPointer<BarcodeLabelsScreen> screen, bool share) {
        if (!screen) co_return;
        State* s = screen->d.get();
        if (s->total() == 0) co_return;
        auto prepare = readyJobs(screen);
        auto preparing = async::attempt(std::move(prepare));
        const auto prepared = co_await std::move(preparing);
        if (!screen) co_return;
        if (!prepared) {
            // Nothing is printed; the selection keeps its items without barcodes.
            common::showAppSnack(screen, prepared.error(), true);
            co_return;
        }
        const std::optional<std::vector<LabelJob>>& jobs = *prepared;
        // A nullopt here means the merchant went back, and no jobs means the picks were gone; both
        // end quietly.
        if (!jobs || jobs->empty()) co_return;
        s = screen->d.get();
        const QString currency = s->currency;
        const LabelPrefs prefs = s->prefs;
        const std::optional<QString> store = ApiClient::storeName;
        const std::vector<LabelJob> list = *jobs;
        // The total is taken now for the success message, after any barcodes were made.
        const int total = s->total();
        if (share) {
            auto shareTask = LabelPrinter::share(currency, list, prefs, store);
            auto sharing = async::attempt(std::move(shareTask));
            const auto shared = co_await std::move(sharing);
            // A share failure shows as an error snack, but only while the screen still exists.
            if (screen && !shared) common::showAppSnack(screen, shared.error(), true);
            co_return;
        }
        auto printing = LabelPrinter::print(currency, list, prefs, store);
        const PrintResult printed = co_await std::move(printing);
        // A dialog closed without printing sent nothing: no word either way.
        if (!screen || printed.outcome == PrintResult::Outcome::cancelled) co_return;
        // Sent or failed each give a snack. A failure shows the text that print built.
        if (printed.failed()) common::showAppSnack(screen, printed.error, true);
        else common::showAppSnack(screen, sentText(total));
    }

    static QCoro::Task<> settings(QPointer<BarcodeLabelsScreen> screen) {
        if (!screen) co_return;
        // The sheet writes to this shared slot only on save.
        auto outcome = std::make_shared<std::optional<LabelPrefs>>();
        auto* sheet = new LabelSettingsSheet(screen->d->prefs, outcome);
        QWidget* context = screen;
        auto showing = app_sheet::showAppSheet(context, sheet);
        (void)co_await std::move(showing);
        if (!screen || !*outcome) co_return;
        screen->d->prefs = **outcome;
        screen->d->refreshSettingsLine();
    }

    void buildBarActions();
    QWidget* buildList();
    QWidget* buildPrintBar();

    static QCoro::Task<> readPrefs(QPointer<BarcodeLabelsScreen> screen) {
        // Until this finishes, the settings line shows the defaults of an unloaded LabelPrefs.
        auto reading = LabelPrefs::load();
        const LabelPrefs prefs = co_await std::move(reading);
        if (!screen) co_return;
        screen->d->prefs = prefs;
        screen->d->refreshSettingsLine();
    }

};

BarcodeLabelsScreen::BarcodeLabelsScreen(QWidget* parent)
    : kit::Page(QStringLiteral("ملصقات الباركود"), Body::Scroll, parent), d(std::make_unique<State>()) {
    setObjectName(QStringLiteral("barcodeLabelsScreen"));
    setPageKey(QStringLiteral("barcode-labels"), Aid::Lesson);
    d->q = this;
    QPointer<BarcodeLabelsScreen> self(this);
    // The bar actions need q, which was set just before.
    d->buildBarActions();

    d->search = new QLineEdit;
    d->search->setObjectName(QStringLiteral("labelSearch"));
    d->search->setPlaceholderText(QStringLiteral("ابحث باسم الصنف أو الباركود…"));
    d->search->addAction(app_icon::icon(QStringLiteral("search"), AppTheme::muted, AppTheme::size::iconSm),
                         QLineEdit::LeadingPosition);
    d->search->setMinimumHeight(AppTheme::size::fieldHeight);
    column()->addWidget(d->search);

    auto* line = new QHBoxLayout;
    d->settingsLine = kit::label(QString(), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
    d->settingsLine->setObjectName(QStringLiteral("labelSettingsLine"));
    line->addWidget(d->settingsLine, 1);
    QPushButton* change = kit::link(QStringLiteral("غيّر"), QStringLiteral("labelSettingsChange"));
    connect(change, &QPushButton::clicked, this, [self] { async::spawn(State::settings(self)); });
    line->addWidget(change);
    column()->addLayout(line);
    // Filled right away with the default preferences; readPrefs corrects the line later.
    d->refreshSettingsLine();

    column()->addWidget(d->buildList(), 1);
    setStickyBar(d->buildPrintBar());
    // Runs after the list and print bar exist, because refreshCounts uses list, print and share.
    d->refreshCounts();

    // Each keystroke restarts the single-shot timer, so the list reloads only after typing pauses
    // for the delay.
    d->debounce.setSingleShot(true);
    d->debounce.setInterval(labelSheetsSearchDelayMs);
    connect(&d->debounce, &QTimer::timeout, this, [this] { d->load(); });
    connect(d->search, &QLineEdit::textChanged, this, [this] { d->debounce.start(); });

    async::spawn(State::readPrefs(self));
    // The page's reload hook restarts the list, just as a finished search delay does.
    kit::setReload(this, [this] { d->load(); }, kit::RefreshAction::None);
    d->load();
}

// The app bar's quick selection menu and the settings button.
void BarcodeLabelsScreen::State::buildBarActions() {
    QPointer<BarcodeLabelsScreen> self(q);
    auto* quickButton = toolButton(QStringLiteral("labelQuickSelect"), QStringLiteral("list"), QStringLiteral("تحديد سريع"));
    quickButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(quickButton);
    // These keys are the values quick() compares against.
    const std::pair<const char*, QString> entries[] = {
        {"one", QStringLiteral("ملصق لكل صنف في القائمة")},
        {"stock", QStringLiteral("كل صنف بعدد قطعه في المخزون")},
        {"clear", QStringLiteral("امسح التحديد")},
    };
    for (const auto& [value, text] : entries) {
        QAction* action = menu->addAction(text);
        const QString key = QString::fromLatin1(value);
        action->setObjectName(QStringLiteral("quick_") + key);
        QObject::connect(action, &QAction::triggered, q, [this, key] { quick(key); });
    }
    quickButton->setMenu(menu);
    q->addAction(quickButton);
    auto* settingsButton =
        toolButton(QStringLiteral("labelSettings"), QStringLiteral("settings"), QStringLiteral("المقاس والطابعة"));
    QObject::connect(settingsButton, &QToolButton::clicked, q, [self] { async::spawn(State::settings(self)); });
    q->addAction(settingsButton);
}

// The items of the store, a page at a time, each with its copies.
QWidget* BarcodeLabelsScreen::State::buildList() {
    list = new kit::PagedList<LabelItem>(new ListSkeleton);
    list->useOuterScroll();
    list->setRowsInCard(true);
    list->loadView()->setObjectName(QStringLiteral("labelList"));
    list->loadView()->setEmptyMessage(QStringLiteral("لا توجد أصناف بهذا الاسم."));
    State* me = this;
    // The search text is read on every page fetch. Each answer's currency replaces the one the
    // cards format prices with.
    list->setFetch(
        [me](int page) {
            const QString text = me->search->text();
            return BarcodeLabelsService::list(page, text);
        },
        [me](const LabelPage& answer, int) { me->currency = answer.currency; });
    list->setRow([me](const LabelItem& item) { return me->card(item); });
    // New rows trigger a recount so their counters and the print button match the selection.
    QObject::connect(list, &kit::PagedListBase::rowsChanged, q, [me] { me->refreshCounts(); });
    return list;
}

// Print and share, under one lock: a second press, or the other button, waits for nothing
// and does nothing while one runs.
QWidget* BarcodeLabelsScreen::State::buildPrintBar() {
    QPointer<BarcodeLabelsScreen> self(q);
    print = new kit::BusyButton(printText(0), QStringLiteral("labelPrint"));
    print->setIcon(app_icon::icon(QStringLiteral("print"), AppTheme::surface, AppTheme::size::iconSm));
    share = new QPushButton(QStringLiteral("شارك PDF"));
    share->setObjectName(QStringLiteral("labelShare"));
    share->setIcon(app_icon::icon(QStringLiteral("share"), AppTheme::primary, AppTheme::size::iconSm));
    actions = new kit::SubmitGroup(q);
    actions->submit(print, [self] { return State::run(self, false); });
    actions->submit(share, [self] { return State::run(self, true); });
    State* me = this;
    // When the running action ends, the buttons are enabled by the count again. refreshCounts
    // skips this while an action runs.
    QObject::connect(actions, &kit::SubmitGroup::runningChanged, q, [me](bool running) {
        if (!running) me->refreshCounts();
    });
    return new StickyActionBar(print, share);
}

// Defined here, where State is complete, as the unique_ptr needs.
BarcodeLabelsScreen::~BarcodeLabelsScreen() = default;

// Only screens built afterwards use the new delay, since the interval is set in the constructor.
void BarcodeLabelsScreen::setSearchDelayForTest(int ms) { labelSheetsSearchDelayMs = ms; }
