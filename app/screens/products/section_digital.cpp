/*
 * Lets a product in a digital store declare how it reaches the buyer after payment. In the add
 * form, DigitalSection shows kind chips and, depending on the kind, file rows, code fields, a
 * delivery-time field or membership lengths. Once the product exists, afterCreate sends that
 * setup, uploads the picked files and adds the codes. In the edit form the section shows only a
 * card that opens the product's own digital setup screen. rebuild() clears and remakes the body
 * whenever a choice changes; the code and delivery-time fields are parked and reused so typed text
 * survives, and chips defer their action to a queued call because rebuilding destroys them.
 */
#include "screens/products/section_digital.h"

#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>

#include "core/async.h"
#include "core/attempt.h"
#include "core/picked_files.h"
#include "platform/platform.h"
#include "screens/common/utf8.h"
#include "screens/products/form_section.h"
#include "screens/products/product_form.h"
#include "screens/screen_registry.h"
#include "services/digital_service.h"
#include "ui/app_icon.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"
#include "screens/digital/digital_routes.h"

namespace digital_section {

// Above 1048575 bytes the size is shown in mebibytes with one decimal, so 1572864 bytes gives 1.5.
// Smaller sizes are shown in kibibytes rounded up, so 1 byte shows as 1 and 1500 bytes as 2.
QString sizeText(qint64 bytes) {
    if (bytes > 1048575)
        return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + QString::fromUtf8(" م.ب");
    const qint64 kib = (bytes + 1023) / 1024;
    return QString::number(kib) + QString::fromUtf8(" ك.ب");
}

}  // namespace digital_section

namespace {

// Returns a copy of the colour with its alpha set; the theme colour passed in is not changed.
QColor faint(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

struct SectionDigitalChoice {
    const char* key;
    const char* text;
    const char* icon;
};
// The delivery kinds, in the order offered.
const SectionDigitalChoice kSectionDigitalKinds[] = {{"file", "ملف", "document_text"},
                         {"codes", "أكواد", "lock_closed"},
                         {"manual", "خدمة يدوية", "person"},
                         {"membership", "عضوية", "ribbon"}};
const SectionDigitalChoice kAccess[] = {{"download", "تنزيل", ""}, {"read", "قراءة فقط", ""}, {"both", "كلاهما", ""}};
// Membership lengths in days, each with its chip label; days_ starts at 30, the first entry.
const std::pair<int, const char*> kLengths[] = {{30, "شهر"}, {90, "3 أشهر"}, {365, "سنة"}};

// path starts as the chosen file and is replaced with the kept copy's path before the file joins
// files_.
struct PickedFile {
    QString name;
    qint64 size = 0;
    QString path;
};

// A codes field: several lines, written left to right.
QPlainTextEdit* codesField(const QString& objectName, int minLines, int maxLines) {
    auto* f = new QPlainTextEdit;
    f->setObjectName(objectName);
    f->setLayoutDirection(Qt::LeftToRight);
    QTextOption option = f->document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    f->document()->setDefaultTextOption(option);
    // Heights are bounded in lines of the current font, plus padding: 3 to 8 lines for the product
    // field, and 2 to 6 lines for each variant.
    const int line = f->fontMetrics().lineSpacing();
    f->setMinimumHeight(line * minLines + AppTheme::space::lg);
    f->setMaximumHeight(line * maxLines + AppTheme::space::lg);
    return f;
}

// The store types whose products get the add-form setup and the highlighted edit card.
bool hidesPhysical(const QString& storeType) {
    return storeType == QLatin1String("digital") || storeType == QLatin1String("game_topup");
}

// How a product of a digital store reaches the buyer after payment. In the add form the
// merchant chooses the kind and gives the first setup, which is sent once the product
// exists; in the edit form a card leads to the product's full digital setup.
class DigitalSection : public FormSection {
public:
    explicit DigitalSection(ProductFormState* state) : FormSection(state) {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        body_ = v;
        // The code and delivery-time fields are made once and live as long as the section, so
        // their text survives rebuilds. They stay hidden until a kind shows them.
        codes_ = codesField(QStringLiteral("digitalCodes"), 3, 8);
        eta_ = new QLineEdit;
        eta_->setObjectName(QStringLiteral("digitalEta"));
        eta_->setPlaceholderText(u("مثلاً: خلال ساعة"));
        for (QWidget* w : {static_cast<QWidget*>(codes_), static_cast<QWidget*>(eta_)}) w->hide();
        connect(codes_, &QPlainTextEdit::textChanged, this, &FormSection::changed);
        connect(eta_, &QLineEdit::textChanged, this, &FormSection::changed);
        rebuild();
    }

    // load only rebuilds; the kind, files and typed text chosen so far are kept.
    void load(const Json&, const Json*) override { rebuild(); }

    // A kind is preset from the store type only while none has been chosen: file for digital,
    // codes for game_topup.
    void formDataChanged() override {
        if (!kind_) {
            if (state()->storeType == QLatin1String("digital")) kind_ = QStringLiteral("file");
            else if (state()->storeType == QLatin1String("game_topup")) kind_ = QStringLiteral("codes");
        }
        const QStringList combos = comboNames();
        // The shape joins the store type and the variant names with control characters. Rebuilding
        // only when the shape changes keeps typing elsewhere in the form from remaking this
        // section.
        const QString shape = state()->storeType + QChar(0x1) + combos.join(QChar(0x2));
        if (shape == shownShape_) return;
        rebuild();
    }

    std::optional<QString> validateLast() const override {
        // Only the add form of a digital or game_topup store is checked. The size limit applies to
        // every picked file, whatever kind is chosen.
        if (state()->editing || !hidesPhysical(state()->storeType)) return std::nullopt;
        if (kind_ == QLatin1String("file") && files_.empty())
            return u("اختر ملف الكتاب/المنتج (PDF أو EPUB…) قبل الحفظ");
        for (const PickedFile& f : files_)
            if (f.size > digital_section::kMaxFileBytes) return u("«") + f.name + u("» أكبر من 50 ميغابايت");
        return std::nullopt;
    }

    QString signature() const override {
        // Built from the kind, the access mode, the membership length and the file paths.
        QString sig = kind_.value_or(QString()) + QChar(0x1) + access_ + QChar(0x1) + QString::number(days_);
        for (const PickedFile& f : files_) sig += QChar(0x1) + f.path;
        return sig;
    }

    QCoro::Task<std::optional<QString>> afterCreate(QString productId) override;

private:
    // The steps of afterCreate() after the setup: each gives the warning that ends the round.
    static QCoro::Task<std::optional<QString>> uploadFiles(QPointer<DigitalSection> self, QString productId,
                                                          std::vector<PickedFile> files);
    // Both helpers are static and take their inputs by value, so they keep running if the section
    // is destroyed partway through; self is used only to report stages.
    static QCoro::Task<std::optional<QString>> addCodes(QPointer<DigitalSection> self, QString productId,
                                                       QStringList combos, std::vector<QString> comboTexts,
                                                       QString wholeCodes);

    // Fewer than two variant names count as none, so a product with a single combination uses the
    // one product-wide codes field.
    QStringList comboNames() const {
        if (!state()->comboNames) return {};
        const QStringList names = state()->comboNames();
        return names.size() >= 2 ? names : QStringList();
    }

    // Keeps the typed fields alive across rebuilds.
    void park() {
        // Each persistent field is hidden and reparented to the section before the layout is
        // cleared, so clearing does not destroy it. The variant fields in comboCodes_ are
        // included.
        for (QWidget* w : persistent()) {
            w->hide();
            w->setParent(this);
        }
    }
    QList<QWidget*> persistent() const {
        QList<QWidget*> out{codes_, eta_};
        for (const auto& [name, field] : comboCodes_) out << field;
        return out;
    }

    void rebuild() {
        park();
        kit::clearLayout(body_);
        const QStringList combos = comboNames();
        // Recorded here so formDataChanged can tell whether the shape has changed since the last
        // build.
        shownShape_ = state()->storeType + QChar(0x1) + combos.join(QChar(0x2));
        // The edit form shows only the card; the kind choices belong to the add form.
        if (state()->editing) {
            body_->addWidget(card());
            return;
        }
        body_->addWidget(section(combos));
    }

    // The edit form's way to the product's whole digital setup.
    QWidget* card() {
        // For digital and game_topup stores the card is tinted and outlined in the primary colour.
        const bool digitalStore = hidesPhysical(state()->storeType);
        auto* tile = new kit::TapCard;
        tile->setObjectName(QStringLiteral("digitalCard"));
        tile->setRadius(AppTheme::radiusCard);
        tile->setFill(digitalStore ? faint(AppTheme::primary, 0.07) : AppTheme::surface);
        tile->setBorder(digitalStore ? AppTheme::primary : AppTheme::lightDivider);
        auto* h = new QHBoxLayout(tile);
        h->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, AppTheme::space::md);
        h->setSpacing(AppTheme::space::md);
        h->addWidget(kit::icon(QStringLiteral("sparkle"), AppTheme::size::icon, AppTheme::primary), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(AppTheme::space::xxs);
        texts->addWidget(kit::label(u("التسليم الرقمي"), kit::TextRole::BodyStrong));
        auto* sub = kit::paragraph(digitalStore ? u("ارفع الملف، أو الصق الأكواد، أو اربط المزوّد — كيف يصل المنتج إلى الزبون بعد الدفع.")
                                                : u("إذا كان المنتج ملفًا أو كودًا أو خدمة تُسلَّم عبر الإنترنت."),
                                   kit::TextRole::Meta, kit::Tone::Muted);
        sub->setObjectName(QStringLiteral("digitalCardSubtitle"));
        texts->addWidget(sub);
        h->addLayout(texts, 1);
        h->addWidget(kit::icon(isRightToLeft() ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"),
                               AppTheme::size::iconSm, AppTheme::hint));
        // The tap goes through a QPointer, so a tap after the section is gone does nothing.
        QPointer<DigitalSection> self(this);
        connect(tile, &kit::TapCard::tapped, this, [self] {
            if (self) self->openSetup();
        });
        return tile;
    }

    // Without a navigator nothing opens. The suggested kind differs from the add form's preset:
    // game_topup suggests manual here but codes there.
    void openSetup() {
        Navigator* nav = Navigator::of(this);
        if (!nav) return;
        std::optional<QString> suggested;
        if (state()->storeType == QLatin1String("digital")) suggested = QStringLiteral("file");
        else if (state()->storeType == QLatin1String("game_topup")) suggested = QStringLiteral("manual");
        // currentName is optional on the state; without it the name passed on is empty.
        const QString name = state()->currentName ? state()->currentName() : QString();
        QWidget* page = screens::open(routes::DigitalProduct{state()->productId, name, suggested});
        auto pushing = nav->push(page);
        async::spawn(std::move(pushing));
    }

    QWidget* chip(const QString& text, const QString& objectName, bool chosen, std::function<void()> onTap,
                  const QString& icon = {}) {
        auto* c = new ChoiceChip(text, objectName);
        c->setChecked(chosen);
        if (!icon.isEmpty()) c->setIcon(app_icon::icon(icon, chosen ? AppTheme::primary : AppTheme::muted, AppTheme::size::iconSm));
        QPointer<DigitalSection> self(this);
        // self is checked both when the chip is clicked and when the queued call runs, because the
        // section may be destroyed between the two.
        connect(c, &QPushButton::clicked, this, [self, onTap] {
            if (!self) return;
            // Deferred: the chip is rebuilt by its own tap.
            QMetaObject::invokeMethod(self.data(), [self, onTap] { if (self) onTap(); }, Qt::QueuedConnection);
        });
        return c;
    }

    QWidget* section(const QStringList& combos) {
        auto* box = new CardFrame;
        box->setObjectName(QStringLiteral("digitalSection"));
        box->setFill(faint(AppTheme::primary, 0.04));
        box->setBorderless();
        box->setRadius(AppTheme::radiusCard);
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, AppTheme::space::md);
        col->setSpacing(AppTheme::space::sm);
        col->addWidget(kit::label(u("كيف يصل إلى الزبون بعد الدفع؟"), kit::TextRole::BodyStrong));
        auto* kinds = new QHBoxLayout;
        kinds->setSpacing(AppTheme::space::sm);
        QPointer<DigitalSection> self(this);
        for (const SectionDigitalChoice& k : kSectionDigitalKinds) {
            const QString key = QString::fromLatin1(k.key);
            // The lambda uses self without its own check; it runs only through the chip's queued
            // call, which checks self first.
            kinds->addWidget(chip(u(k.text), QStringLiteral("digitalKind_") + key, kind_ == key, [self, key] {
                                 self->kind_ = key;
                                 self->rebuild();
                                 Q_EMIT self->changed();
                             },
                             QString::fromLatin1(k.icon)));
        }
        kinds->addStretch(1);
        col->addLayout(kinds);
        // With no kind chosen, only the chips are shown.
        if (!kind_) return box;

        if (*kind_ == QLatin1String("file")) fileRows(col);
        else if (*kind_ == QLatin1String("codes")) codeFields(col, combos);
        else if (*kind_ == QLatin1String("manual")) manualDelivery(col);
        else if (*kind_ == QLatin1String("membership")) membershipLengths(col);
        return box;
    }

    // Files: the picked files, another pick, and how the customer may reach them.
    void fileRows(QVBoxLayout* col) {
        QPointer<DigitalSection> self(this);
        for (int i = 0; i < static_cast<int>(files_.size()); ++i) col->addWidget(fileRow(i));
        auto* pick = new QPushButton(files_.empty() ? u("اختر الملف (PDF، EPUB، ZIP…)") : u("أضف ملفًا آخر"));
        pick->setObjectName(QStringLiteral("pickDigitalFile"));
        pick->setProperty("kind", QStringLiteral("outlined"));
        pick->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::primary, AppTheme::size::iconSm));
        connect(pick, &QPushButton::clicked, this, [self] {
            // The picker coroutine is spawned and left to run; it checks self after each await.
            if (self) async::spawn(self->pickFiles());
        });
        col->addWidget(pick, 0, Qt::AlignLeading);
        auto* modes = new QHBoxLayout;
        modes->setSpacing(AppTheme::space::xs);
        for (const SectionDigitalChoice& a : kAccess) {
            const QString key = QString::fromLatin1(a.key);
            // The access mode reaches the server only for the file kind; setupBody leaves it out
            // otherwise.
            modes->addWidget(chip(u(a.text), QStringLiteral("digitalAccess_") + key, access_ == key, [self, key] {
                self->access_ = key;
                self->rebuild();
                Q_EMIT self->changed();
            }));
        }
        modes->addStretch(1);
        col->addLayout(modes);
        col->addWidget(kit::paragraph(u("يصل إلى الزبون تلقائيًا فور تأكيد الدفع."), kit::TextRole::Caption, kit::Tone::Muted));
    }

    // Codes: one field per variant's name, or one for the product.
    void codeFields(QVBoxLayout* col, const QStringList& combos) {
        if (!combos.isEmpty()) {
            for (const QString& name : combos) {
                // The field for a variant name is made the first time it is shown and kept in
                // comboCodes_. A name that later drops out keeps its field, hidden, along with its
                // text.
                QPlainTextEdit*& field = comboCodes_[name];
                if (!field) {
                    field = codesField(QStringLiteral("digitalComboCodes"), 2, 6);
                    field->setProperty("comboName", name);
                    connect(field, &QPlainTextEdit::textChanged, this, &FormSection::changed);
                }
                col->addWidget(product_form::fieldLabel(u("أكواد «") + name + u("» — كل كود في سطر")));
                col->addWidget(field);
                // show() is needed because park() hid the field during the rebuild.
                field->show();
            }
            col->addWidget(kit::paragraph(u("لكل فئة أكوادها. يمكنك تركها فارغة وإضافتها لاحقًا."), kit::TextRole::Caption,
                                          kit::Tone::Muted));
        } else {
            col->addWidget(product_form::fieldLabel(u("الصق الأكواد — كل كود في سطر")));
            col->addWidget(codes_);
            codes_->show();
            col->addWidget(kit::paragraph(u("كل طلب مؤكّد يأخذ كودًا خاصًا به. يمكنك إضافة أكواد لاحقًا."),
                                          kit::TextRole::Caption, kit::Tone::Muted));
        }
    }

    // eta_ is reused, so text typed for a manual kind is still there after switching away and
    // back.
    void manualDelivery(QVBoxLayout* col) {
        col->addWidget(product_form::fieldLabel(u("وقت التسليم (يراه الزبون)")));
        col->addWidget(eta_);
        eta_->show();
        col->addWidget(kit::paragraph(u("يظهر الطلب لديك في «المنتجات الرقمية» وتسلّمه بنص أو صورة."),
                                      kit::TextRole::Caption, kit::Tone::Muted));
    }

    void membershipLengths(QVBoxLayout* col) {
        QPointer<DigitalSection> self(this);
        auto* lengths = new QHBoxLayout;
        lengths->setSpacing(AppTheme::space::sm);
        for (const auto& [days, text] : kLengths) {
            const int d = days;
            // Each object name carries the day count, for example digitalDays_90.
            lengths->addWidget(chip(u(text), QStringLiteral("digitalDays_%1").arg(d), days_ == d, [self, d] {
                self->days_ = d;
                self->rebuild();
                Q_EMIT self->changed();
            }));
        }
        lengths->addStretch(1);
        col->addLayout(lengths);
    }

    QWidget* fileRow(int index) {
        const PickedFile& f = files_[index];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("digitalFileRow"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(AppTheme::space::sm);
        h->addWidget(kit::icon(QStringLiteral("document_text"), AppTheme::size::iconSm, AppTheme::primary));
        auto* name = kit::label(QString(), kit::TextRole::Body);
        name->setObjectName(QStringLiteral("digitalFileName"));
        // Names wider than 320 pixels are cut in the middle; the tooltip keeps the whole name.
        name->setText(name->fontMetrics().elidedText(f.name, Qt::ElideMiddle, 320));
        name->setToolTip(f.name);
        h->addWidget(name, 1);
        auto* size = kit::label(digital_section::sizeText(f.size), kit::TextRole::Meta, kit::Tone::Muted);
        size->setObjectName(QStringLiteral("digitalFileSize"));
        h->addWidget(size);
        auto* remove = new QToolButton;
        remove->setObjectName(QStringLiteral("removeDigitalFile"));
        remove->setToolTip(u("إزالة"));
        remove->setAutoRaise(true);
        remove->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::muted, AppTheme::size::iconXs));
        QPointer<DigitalSection> self(this);
        const QString path = f.path;
        // Removal matches by the kept copy's path and is queued, because rebuild() destroys this
        // button.
        connect(remove, &QToolButton::clicked, this, [self, path] {
            if (!self) return;
            QMetaObject::invokeMethod(self.data(), [self, path] {
                if (!self) return;
                // The copy stays on disk: the sweep of picked files takes it later.
                std::erase_if(self->files_, [&](const PickedFile& p) { return p.path == path; });
                self->rebuild();
                Q_EMIT self->changed();
            }, Qt::QueuedConnection);
        });
        h->addWidget(remove);
        return row;
    }

    // One file of any type; its copy keeps the file's own name, which the buyer sees.
    QCoro::Task<> pickFiles() {
        QPointer<DigitalSection> self(this);
        const QString title = u("اختر الملف");
        const QStringList anyType;
        auto picking = platform::filePicker().pickFiles(title, anyType, false);
        auto attemptingPick = async::attempt(std::move(picking));
        auto picked = co_await std::move(attemptingPick);
        if (!self) co_return;
        // A failed pick shows a snack and adds nothing.
        if (!picked) {
            failedToPick();
            co_return;
        }
        std::vector<PickedFile> fresh;
        for (const QString& path : *picked) {
            const QFileInfo info(path);
            PickedFile f{info.fileName(), info.size(), path};
            // A file counts as already picked when both its name and size match one in files_ or
            // one earlier in this pick. Picking report.pdf of 2048 bytes twice keeps one copy.
            const auto same = [&](const PickedFile& p) { return p.name == f.name && p.size == f.size; };
            if (std::any_of(files_.begin(), files_.end(), same) || std::any_of(fresh.begin(), fresh.end(), same))
                continue;
            // Each new file is copied before it is added. The first failed copy shows the snack
            // and ends the pick, so files_ stays as it was and none of this pick's files are
            // added.
            auto keeping = PickedFiles::keepUnderOwnName(path);
            auto attemptingKeep = async::attempt(std::move(keeping));
            auto kept = co_await std::move(attemptingKeep);
            // self is checked after every await, because the section may close while a copy is
            // being made.
            if (!self) co_return;
            if (!kept) {
                failedToPick();
                co_return;
            }
            f.path = *kept;
            fresh.push_back(f);
        }
        // If nothing new was picked, for example because every file was a duplicate, the section
        // is left untouched and no change is emitted.
        if (fresh.empty()) co_return;
        files_.insert(files_.end(), fresh.begin(), fresh.end());
        rebuild();
        Q_EMIT changed();
    }
    void failedToPick() { common::showAppSnack(this, u("تعذّر اختيار الملف"), true); }

    // Requires kind_ to be set. access_mode is sent only for files, and delivery_eta only for a
    // manual kind with non-blank text. Memberships send their day count with a scope covering all.
    Json setupBody() const {
        Json body = Json::object();
        body["digital_kind"] = kind_->toStdString();
        if (*kind_ == QLatin1String("file")) body["access_mode"] = access_.toStdString();
        const QString eta = eta_->text().trimmed();
        if (*kind_ == QLatin1String("manual") && !eta.isEmpty()) body["delivery_eta"] = eta.toStdString();
        if (*kind_ == QLatin1String("membership")) {
            body["membership_days"] = days_;
            body["membership_scope"] = Json{{"all", true}};
        }
        return body;
    }

    // Static, so the steps after an await can report progress without touching a destroyed
    // section. Each round ends by sending an empty text.
    static void setStage(const QPointer<DigitalSection>& self, const QString& text) {
        if (self) Q_EMIT self->stage(text);
    }

    QVBoxLayout* body_;
    std::optional<QString> kind_;
    QString access_ = QStringLiteral("download");
    int days_ = 30;
    std::vector<PickedFile> files_;
    QPlainTextEdit* codes_;
    std::map<QString, QPlainTextEdit*> comboCodes_;
    QLineEdit* eta_;
    QString shownShape_;
};

// The setup goes once the product exists. Everything it needs is read before the first
// request, so a form closed meanwhile does not cut it short; each request waits for the
// one before, and the first failure ends it with the warning that says where to finish.
QCoro::Task<std::optional<QString>> DigitalSection::afterCreate(QString productId) {
    // Nothing is sent in the edit form, for other store types, or when no kind was chosen; the
    // product save then stands on its own.
    if (state()->editing || !hidesPhysical(state()->storeType) || !kind_) co_return std::nullopt;
    QPointer<DigitalSection> self(this);
    // Every value is copied out of the section here. After the first co_await, only self (for
    // stages) and these copies are used.
    const QString kind = *kind_;
    const Json body = setupBody();
    const std::vector<PickedFile> files = files_;
    const QStringList combos = comboNames();
    std::vector<QString> comboTexts;
    for (const QString& name : combos) {
        const auto it = comboCodes_.find(name);
        // A variant whose field was never shown contributes an empty text, which addCodes skips.
        comboTexts.push_back(it == comboCodes_.end() ? QString() : it->second->toPlainText().trimmed());
    }
    // The product's codes are taken untrimmed; addCodes checks them trimmed only to test for
    // blankness.
    const QString wholeCodes = codes_->toPlainText();

    // 1: the setup itself.
    setStage(self, u("نجهّز التسليم…"));
    auto saving = DigitalSetupService::save(productId, body);
    auto savingAttempt = async::attempt(std::move(saving));
    auto saved = co_await std::move(savingAttempt);
    if (!saved) {
        setStage(self, QString());
        // A failure that did not come from the server is rethrown to the caller. A server failure
        // becomes a warning carrying its message, and no files or codes are sent.
        if (!saved.failure().fromServer) std::rethrow_exception(saved.failure().error);
        co_return u("حُفظ المنتج، لكن التسليم الرقمي لم يُحفظ: ") + saved.error() + u(" — أكمله من تعديل المنتج.");
    }
    // 2-3: the files; 4: the codes. The first warning ends the round.
    auto uploading = uploadFiles(self, productId, files);
    // uploadFiles runs for any kind, so files picked before switching away from the file kind are
    // still uploaded.
    std::optional<QString> warning = co_await std::move(uploading);
    // Codes are added only for the codes kind, and only after every upload has succeeded.
    if (!warning && kind == QLatin1String("codes")) {
        auto adding = addCodes(self, productId, combos, comboTexts, wholeCodes);
        warning = co_await std::move(adding);
    }
    setStage(self, QString());
    co_return warning;
}

QCoro::Task<std::optional<QString>> DigitalSection::uploadFiles(QPointer<DigitalSection> self, QString productId,
                                                                std::vector<PickedFile> files) {
    // Every picked file, in order, whatever the kind; the copies go once all are up.
    const int count = static_cast<int>(files.size());
    // Uploads run one after another. The first failure returns a warning naming that file, and
    // release is then not called for any file.
    for (int i = 0; i < count; ++i) {
        setStage(self, count == 1 ? u("يُرفع الملف…")
                                  : u("يُرفع الملف ") + QString::number(i + 1) + u(" من ") + QString::number(count) + u("…"));
        const QString path = files[i].path;
        auto uploading = DigitalSetupService::upload(productId, path, false);
        auto uploadAttempt = async::attempt(std::move(uploading));
        auto uploaded = co_await std::move(uploadAttempt);
        if (!uploaded) {
            // The failure detail goes only to the debug log; the warning names the file instead.
            qDebug().noquote() << "digital upload failed:" << uploaded.failure().detail;
            co_return u("حُفظ المنتج، لكن «") + files[i].name + u("» لم يُرفع — ارفعه من تعديل المنتج ← التسليم الرقمي.");
        }
    }
    // The kept copies are released together, and only after all uploads have succeeded.
    if (!files.empty()) {
        QStringList paths;
        for (const PickedFile& f : files) paths << f.path;
        auto releasing = PickedFiles::release(paths);
        co_await std::move(releasing);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DigitalSection::addCodes(QPointer<DigitalSection> self, QString productId,
                                                             QStringList combos, std::vector<QString> comboTexts,
                                                             QString wholeCodes) {
    // Per combination, and then for the whole product.
    setStage(self, u("نضيف الأكواد…"));
    const QString failed = u("حُفظ المنتج، لكن الأكواد لم تُضَف — الصقها من تعديل المنتج ← التسليم الرقمي.");
    // Per-variant codes need the server's variant ids, so the saved setup is read first to map
    // each variant's name to its id.
    if (!combos.isEmpty()) {
        auto reading = DigitalSetupService::load(productId);
        auto readAttempt = async::attempt(std::move(reading));
        auto setup = co_await std::move(readAttempt);
        // If the setup cannot be read, neither the variant codes nor the product codes are sent.
        if (!setup) co_return failed;
        std::map<QString, QString> idByName;
        // emplace keeps the first id when two variants share a name.
        for (const DigitalVariantRow& row : setup->variants()) idByName.emplace(row.name, row.id);
        for (int i = 0; i < combos.size(); ++i) {
            // A variant whose codes were left blank sends nothing.
            if (comboTexts[i].isEmpty()) continue;
            // An empty combination name is looked up under the fixed default name. A name with no
            // matching variant sends its codes with no variant id.
            const QString name = combos[i].isEmpty() ? u("افتراضي") : combos[i];
            const auto found = idByName.find(name);
            const std::optional<QString> variantId =
                found == idByName.end() ? std::nullopt : std::optional<QString>(found->second);
            const QString text = comboTexts[i];
            auto adding = DigitalSetupService::addCodes(productId, text, variantId);
            auto addAttempt = async::attempt(std::move(adding));
            // The first failed add ends the round; adds that already went through are not undone.
            auto added = co_await std::move(addAttempt);
            if (!added) co_return failed;
        }
    }
    // The product's own codes are sent after the variant codes, as typed and untrimmed, but only
    // when they are not blank.
    if (!wholeCodes.trimmed().isEmpty()) {
        const std::optional<QString> none;
        auto adding = DigitalSetupService::addCodes(productId, wholeCodes, none);
        auto addAttempt = async::attempt(std::move(adding));
        auto added = co_await std::move(addAttempt);
        if (!added) co_return failed;
    }
    co_return std::nullopt;
}

// Registers the section factory during static initialization.
const bool sectionDigitalRegistered = [] {
    form_sections::registerSection(QString::fromLatin1(form_sections::kDigital),
                                   [](ProductFormState* s) { return new DigitalSection(s); });
    return true;
}();

}  // namespace
