/*
 * Cleans up and deduplicates product tags, and shows them as a form section: chips for the current
 * tags, an entry line that commits on Enter, on the add button or on a typed comma, and up to four
 * suggestion chips built from the server's known tags. The tags live in the shared form state.
 * Every edit goes through setTags, which writes the state, redraws and emits changed() only when
 * the list really differs. rebuild draws everything from the state and known_, so load and
 * applyTemplate only need to call it.
 */
#include "screens/products/section_tags.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "screens/common/utf8.h"
#include "screens/products/form_section.h"
#include "screens/products/product_form.h"
#include "services/catalog_extras_service.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "ui/theme.h"

namespace product_tags {

QStringList add(const QStringList& tags, const QString& candidate) {
    // Static, so the patterns are compiled once; the hash pattern takes every leading '#', so
    // "##sale" becomes "sale".
    static const QRegularExpression hashes(QStringLiteral("^#+"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString t = candidate;
    t.remove(hashes);
    // Runs of whitespace become one space before trimming, e.g. "  summer   wear " becomes "summer
    // wear".
    t = t.replace(spaces, QStringLiteral(" ")).trimmed();
    // The limit is checked against the incoming list, so once it holds kLimit tags every further
    // candidate is dropped.
    if (t.isEmpty() || tags.size() >= kLimit) return tags;
    const QString lower = t.toLower();
    // The comparison ignores letter case, so the spelling that was added first is kept.
    for (const QString& existing : tags)
        if (existing.toLower() == lower) return tags;
    QStringList out = tags;
    out << t.left(kLength);
    return out;
}

QStringList commit(const QStringList& tags, const QString& typed) {
    // Splits on the Latin comma and the Arabic comma (U+060C). Empty pieces, as between two
    // adjacent commas, are dropped later by add.
    static const QRegularExpression commas(QStringLiteral("[,،]"));
    QStringList out = tags;
    // Parts are added in order, so once the limit is reached the parts that come after it are
    // discarded.
    for (const QString& part : typed.split(commas)) out = add(out, part);
    return out;
}

}  // namespace product_tags

namespace {

class TagsSection : public FormSection {
public:
    explicit TagsSection(ProductFormState* state) : FormSection(state) {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(AppTheme::space::sm);
        auto* caption = product_form::fieldLabel(
            u("الوسوم"), state->editing ? u("كلمات بيفلتر فيها الزبون (قطن، صيفي، هدايا). اختياري.")
                                        : u("كلمات بيفلتر فيها الزبون بصفحة المنتجات (قطن، صيفي، هدايا). حتى 10 وسوم."));
        caption->setObjectName(QStringLiteral("tagsCaption"));
        v->addWidget(caption);
        chips_ = new QHBoxLayout;
        chips_->setSpacing(AppTheme::space::xs);
        v->addLayout(chips_);
        entry_ = new QWidget;
        auto* row = new QHBoxLayout(entry_);
        row->setContentsMargins(0, 0, 0, 0);
        input_ = new QLineEdit;
        input_->setObjectName(QStringLiteral("tagInput"));
        input_->setPlaceholderText(u("مثلًا: قطن، صيفي، هدايا"));
        auto* addButton = new QToolButton;
        addButton->setObjectName(QStringLiteral("addTag"));
        addButton->setToolTip(u("أضف الوسم"));
        addButton->setAutoRaise(true);
        addButton->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::primary));
        row->addWidget(input_, 1);
        row->addWidget(addButton);
        v->addWidget(entry_);
        suggestions_ = new QHBoxLayout;
        suggestions_->setSpacing(AppTheme::space::xs);
        v->addLayout(suggestions_);
        connect(input_, &QLineEdit::returnPressed, this, [this] { commitTyped(); });
        connect(addButton, &QToolButton::clicked, this, [this] { commitTyped(); });
        // A trailing comma commits straight away; the comma leaves an empty last part, which add
        // ignores.
        connect(input_, &QLineEdit::textChanged, this, [this](const QString& t) {
            if (t.endsWith(QLatin1Char(',')) || t.endsWith(QChar(0x060C))) commitTyped();
        });
        async::spawn(loadSuggestions(QPointer<TagsSection>(this)));
        rebuild();
    }
    // The tags are read from the shared state, which this section does not fill from the product,
    // so a redraw is all that is needed.
    void load(const Json& product, const Json* extras) override {
        (void)product;
        (void)extras;
        rebuild();
    }
    void applyTemplate(const Json& data) override {
        (void)data;
        rebuild();
    }

private:
    // Asked once; without suggestions the field works as before.
    static QCoro::Task<> loadSuggestions(QPointer<TagsSection> self) {
        auto asking = CatalogExtras::tags();
        auto attempting = async::attempt(std::move(asking));
        auto list = co_await std::move(attempting);
        if (!self || !list) co_return;
        self->known_ = std::move(*list);
        self->rebuild();
    }
    void setTags(const QStringList& tags) {
        // Equal lists return early, so committing empty, duplicate or over-limit text neither
        // redraws nor marks the form changed.
        if (tags == state()->tags) return;
        state()->tags = tags;
        rebuild();
        Q_EMIT changed();
    }
    void commitTyped() {
        const QString typed = input_->text();
        const QStringList next = product_tags::commit(state()->tags, typed);
        // Signals are blocked so clearing the line reaches no textChanged listener, including the
        // comma handler, while the commit is in progress.
        input_->blockSignals(true);
        input_->clear();
        input_->blockSignals(false);
        setTags(next);
    }
    QToolButton* chip(const QString& objectName, const QString& text, const QString& icon) {
        auto* c = new QToolButton;
        c->setObjectName(objectName);
        c->setText(text);
        c->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        if (!icon.isEmpty()) c->setIcon(app_icon::icon(icon, AppTheme::muted, 14));
        c->setCursor(Qt::PointingHandCursor);
        return c;
    }
    void rebuild() {
        kit::clearLayout(chips_);
        kit::clearLayout(suggestions_);
        const QStringList tags = state()->tags;
        for (const QString& tag : tags) {
            auto* c = chip(QStringLiteral("tagChip"), tag, QStringLiteral("dismiss"));
            // The chip captures its tag text, and removal keeps every entry whose text differs
            // exactly.
            connect(c, &QToolButton::clicked, this, [this, tag] {
                QStringList next;
                for (const QString& t : state()->tags)
                    if (t != tag) next << t;
                setTags(next);
            });
            chips_->addWidget(c);
        }
        chips_->addStretch(1);
        // At the limit the entry line is hidden and no suggestions are drawn.
        const bool room = tags.size() < product_tags::kLimit;
        entry_->setVisible(room);
        if (!room) return;
        QStringList lower;
        for (const QString& t : tags) lower << t.toLower();
        int shown = 0;
        // Suggestions follow the server's order; the first four whose names are not already tags,
        // in any letter case, become chips showing the name and its count.
        for (const TagSuggestion& s : known_) {
            if (shown >= 4) break;
            if (lower.contains(s.name.toLower())) continue;
            auto* c = chip(QStringLiteral("tagSuggestion"), s.name + u(" (") + QString::number(s.count) + u(")"), {});
            const QString name = s.name;
            // A click goes through add, so trimming, the limit and the case-insensitive duplicate
            // check still apply.
            connect(c, &QToolButton::clicked, this, [this, name] { setTags(product_tags::add(state()->tags, name)); });
            suggestions_->addWidget(c);
            ++shown;
        }
        suggestions_->addStretch(1);
    }

    QHBoxLayout* chips_;
    QWidget* entry_;
    QLineEdit* input_;
    QHBoxLayout* suggestions_;
    std::vector<TagSuggestion> known_;
};

// Registers the section under its key at static initialisation.
const bool sectionTagsRegistered = [] {
    form_sections::registerSection(QString::fromLatin1(form_sections::kTags),
                                   [](ProductFormState* s) { return new TagsSection(s); });
    return true;
}();

}  // namespace
