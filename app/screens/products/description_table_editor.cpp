/*
 * Edits the tables that appear inside a product's description. `DescriptionTablesEditor`,
 * registered as a product-form section, shows one card per table in `state()->descTables`. Its
 * buttons open `TableEditorSheet` in a sheet for a new table or an existing one. The sheet begins
 * in a start view (size chart from chosen measures, spec template, paste, or blank grid) or goes
 * straight to the grid. It edits `cells_` and closes with the finished `DescTable` inside a
 * `QVariant`. `apply` stores the result and, for a new table, appends its token line to the
 * description field. Saving a table with chart measures also stores it in prefs, where the next
 * new sheet offers it again.
 */
#include "screens/products/description_table_editor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <set>

#include "core/async.h"
#include "core/attempt.h"
#include "core/prefs.h"
#include "models/size_chart.h"
#include "platform/platform.h"
#include "screens/common/utf8.h"
#include "screens/products/description_view.h"
#include "widgets/form_group.h"
#include "screens/products/form_section.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/filter_chip.h"
#include "kit/controls.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/app_switch.h"

// Lets `DescTable` travel in a `QVariant`, which is how the sheet hands back its result and how
// `edit` tests and reads it.
Q_DECLARE_METATYPE(DescTable)

namespace description_tables {

namespace {

// The limit counts the rows of `cells_`, including a header row when there is one.
constexpr int kMaxGridRows = 61;  // a header and 60 body rows
constexpr int kMaxCols = 12;
constexpr int kMaxBlankRows = 60;
constexpr int kMinBlankCols = 2;
constexpr int kCellWidth = 118;
constexpr int kCellMax = 200;
// The most sizes `sizeList` keeps. Any beyond are dropped.
constexpr int kMaxSizes = 30;
// Only this many missing sizes are named on the "add missing" button.
constexpr int kMissingShown = 5;
// Used by `sizeHint` and `heightForWidth` so the sheet asks for a fixed size.
constexpr int kSheetWidth = 600;
constexpr int kSheetHeight = 640;

// Size key used for matching: `size_chart::normDigits`, upper case, then spaces, hyphens,
// underscores and dots removed. Example: "x-l" and " XL" both become "XL".
QString fold(const QString& size) {
    static const QRegularExpression drop(QStringLiteral("[\\s\\-_.]"));
    return size_chart::normDigits(size).toUpper().remove(drop);
}

}  // namespace

// Splits on commas, Arabic commas (U+060C) and newlines, trims each piece and skips empty ones.
// Example: "S، M,,L\n" gives S, M, L.
QStringList sizeList(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[,\u060C\\n]+"));
    QStringList out;
    for (const QString& piece : text.split(separators)) {
        const QString t = piece.trimmed();
        if (t.isEmpty()) continue;
        out << t;
        if (out.size() == kMaxSizes) break;
    }
    return out;
}

QStringList missingSizes(const DescTable& result, const QStringList& productSizes) {
    // No product sizes, or a table with neither rows nor header, gives nothing to report.
    if (productSizes.isEmpty() || (result.rows.empty() && !result.header)) return {};
    if (!size_chart::looksLikeSizeTable(result)) return {};
    QSet<QString> present;
    // Only the first cell of each body row counts. The header is not in `rows`, and empty rows are
    // skipped.
    for (const QStringList& row : result.rows)
        if (!row.isEmpty()) present.insert(fold(row.front()));
    QStringList missing;
    // Keeps the product's order and spelling. Example: first cells "s" and "M" with sizes S, M, L
    // gives L.
    for (const QString& s : productSizes)
        if (!present.contains(fold(s))) missing << s;
    return missing;
}

}  // namespace description_tables

namespace {

using namespace description_tables;

// `kind` is stored as a property for the style sheet. With `kind` "filled" the icon takes the
// on-primary colour, otherwise primary.
QPushButton* descriptionTableEditorButton(const QString& text, const QString& objectName, const QString& kind = {},
                    const QString& icon = {}) {
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    if (!kind.isEmpty()) b->setProperty("kind", kind);
    if (!icon.isEmpty())
        b->setIcon(app_icon::icon(icon, kind == QLatin1String("filled") ? AppTheme::onPrimary : AppTheme::primary,
                                  AppTheme::size::iconXs));
    return b;
}

// The sheet in which one table is made (start view, then grid) or edited (grid only).
class TableEditorSheet : public QWidget {
public:
    // The grid view is built first because `load` switches to it and sets `headerSwitch_`. With a
    // table, the start view and its widgets are never created.
    TableEditorSheet(const std::optional<DescTable>& table, QStringList productSizes)
        : productSizes_(std::move(productSizes)) {
        setObjectName(QStringLiteral("tableEditorSheet"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        stack_ = new QStackedWidget;
        outer->addWidget(stack_);
        buildGridView();
        if (table) {
            load(*table);
        } else {
            buildStartView();
            stack_->setCurrentWidget(start_);
            loadLastChart();
        }
    }

    // A fixed height, so the grid has room whatever the texts' wrapping would ask for (the
    // sheet caps it to the window).
    QSize sizeHint() const override { return {kSheetWidth, kSheetHeight}; }
    // Reports the fixed height for every width.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return kSheetHeight; }

private:
    // ----- start view -----
    void buildStartView() {
        // A scroll area, because the start view can be taller than the sheet.
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("tableStartView"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* body = new QWidget;
        auto* col = new QVBoxLayout(body);
        col->setContentsMargins(AppTheme::space::xl, AppTheme::space::lg, AppTheme::space::xl, AppTheme::space::lg);
        col->setSpacing(AppTheme::space::md);
        col->addWidget(kit::label(u("أضف جدول"), AppTheme::TextRole::Title));
        col->addWidget(kit::paragraph(u("جدول مقاسات أو مواصفات يظهر داخل وصف المنتج في متجرك."),
                                      AppTheme::TextRole::Meta, AppTheme::Tone::Muted));

        // `sizeChartBox` creates `sizes_`, `noBody_` and `build_`, which the `refreshStart` call
        // at the end of this method reads.
        col->addWidget(sizeChartBox());
        col->addLayout(otherTables());
        col->addWidget(kit::label(u("أو جدول فارغ"), AppTheme::TextRole::BodyStrong));
        auto* steppers = new QHBoxLayout;
        steppers->addWidget(stepper(u("صفوف"), QStringLiteral("rows"), &blankRows_, 1, kMaxBlankRows), 1);
        steppers->addWidget(stepper(u("أعمدة"), QStringLiteral("cols"), &blankCols_, kMinBlankCols, kMaxCols), 1);
        col->addLayout(steppers);
        auto* startBlank = descriptionTableEditorButton(u("ابدأ"), QStringLiteral("startBlank"), QStringLiteral("filled"));
        // Makes a blank table from the two stepper values.
        connect(startBlank, &QPushButton::clicked, this, [this] { load(DescTable::empty(blankRows_, blankCols_)); });
        col->addWidget(startBlank);
        col->addStretch(1);
        scroll->setWidget(body);
        scroll->viewport()->setAutoFillBackground(false);
        body->setAutoFillBackground(false);
        start_ = scroll;
        stack_->addWidget(start_);
        refreshStart();
    }

    // The size chart: the measures to ask, the sizes, and the last chart made.
    QWidget* sizeChartBox() {
        auto* box = new FormGroup(u("جدول مقاسات"));
        box->setObjectName(QStringLiteral("sizeChartBox"));
        box->addWidget(kit::paragraph(u("اختر القياسات. المعلّمة بـ ✓ يسأل عنها «احسب قياسي» في متجرك ويعطي الزبون مقاسه."),
                                      AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
        auto* chips = new QWidget;
        auto* chipRows = new QGridLayout(chips);
        chipRows->setContentsMargins(0, 0, 0, 0);
        chipRows->setSpacing(AppTheme::space::xs + AppTheme::space::xxs);
        int i = 0;
        // Chips fill a four-column grid in catalogue order: the item at index i goes to row i/4,
        // column i%4. A "✓" marks a body measure.
        for (const size_chart::ChartColumn& c : size_chart::catalogue()) {
            auto* chip = new FilterChip((c.body ? u("✓ ") : QString()) + c.label, QStringLiteral("measure_") + c.key);
            chip->setSelected(chosen_.count(c.key) > 0);
            const QString key = c.key;
            // Each click flips the key in `chosen_`, then refreshes the chip and the start view's
            // warning and button.
            connect(chip, &FilterChip::clicked, this, [this, chip, key] {
                if (chosen_.count(key)) chosen_.erase(key);
                else chosen_.insert(key);
                chip->setSelected(chosen_.count(key) > 0);
                refreshStart();
            });
            chipRows->addWidget(chip, i / 4, i % 4);
            ++i;
        }
        box->addWidget(chips);
        box->addWidget(kit::label(productSizes_.isEmpty() ? u("المقاسات") : u("المقاسات (من خيارات المنتج)"),
                                  AppTheme::TextRole::LabelStrong));
        sizes_ = new QLineEdit;
        sizes_->setObjectName(QStringLiteral("sizesField"));
        // Without product sizes the field starts with S, M, L, XL, joined by an Arabic comma and a
        // space.
        sizes_->setText((productSizes_.isEmpty() ? QStringList{"S", "M", "L", "XL"} : productSizes_).join(u("، ")));
        box->addWidget(sizes_);
        box->addWidget(kit::label(u("افصل بينها بفاصلة"), AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
        connect(sizes_, &QLineEdit::textChanged, this, [this] { refreshStart(); });
        noBody_ = kit::paragraph(u("بلا قياس جسم (صدر، خصر…) يظهر الجدول في الوصف فقط، بلا «احسب قياسي»."),
                                 AppTheme::TextRole::Caption, AppTheme::Tone::Warning);
        noBody_->setObjectName(QStringLiteral("noBodyWarning"));
        box->addWidget(noBody_);
        build_ = descriptionTableEditorButton(u("أضف جدول المقاسات"), QStringLiteral("buildSizeChart"), QStringLiteral("filled"));
        connect(build_, &QPushButton::clicked, this, [this] {
            // The keys come out of the `std::set` in sorted order.
            QStringList keys(chosen_.begin(), chosen_.end());
            load(size_chart::buildSizeTable(keys, sizeList(sizes_->text())));
        });
        box->addWidget(build_);
        last_ = descriptionTableEditorButton(u("جدولك السابق"), QStringLiteral("lastChart"), {}, QStringLiteral("clock"));
        // Stays hidden unless `loadLastChart` finds a saved chart.
        last_->hide();
        connect(last_, &QPushButton::clicked, this, [this] {
            // A copy of the saved chart is loaded, so edits in the grid never change `lastChart_`.
            if (lastChart_) load(lastChart_->copy());
        });
        box->addWidget(last_);
        return box;

    }

    // A table of product details, or one pasted from a spreadsheet.
    QHBoxLayout* otherTables() {
        auto* pair = new QHBoxLayout;
        auto* details = descriptionTableEditorButton(u("جدول مواصفات"), QStringLiteral("specTable"), QStringLiteral("tonal"));
        connect(details, &QPushButton::clicked, this, [this] {
            DescTable t;
            // Four labels in the first column with empty values. Having no header, it opens with
            // the header switch off.
            for (const char* name : {"الخامة", "اللون", "الوزن", "بلد الصنع"}) t.rows.push_back({u(name), QString()});
            load(t);
        });
        auto* paste = descriptionTableEditorButton(u("الصق من إكسل"), QStringLiteral("pasteTable"), {}, QStringLiteral("copy"));
        connect(paste, &QPushButton::clicked, this, [this] { pasteFromClipboard(); });
        // At their own width: a stretched button would part its icon from its label in a
        // right-to-left row.
        pair->addWidget(details);
        pair->addWidget(paste);
        pair->addStretch(1);
        return pair;

    }

    // `value` points at a member that the start-blank button reads. Both buttons clamp it to [min,
    // max] and are disabled at their limit.
    QWidget* stepper(const QString& label, const QString& name, int* value, int min, int max) {
        auto* w = new QWidget;
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(AppTheme::space::sm);
        row->addWidget(kit::label(label, AppTheme::TextRole::Label));
        auto* plus = descriptionTableEditorButton(QString(), name + QStringLiteral("Plus"), {}, QStringLiteral("add"));
        auto* shown = kit::label(QString::number(*value), AppTheme::TextRole::BodyStrong);
        shown->setObjectName(name + QStringLiteral("Value"));
        auto* minus = descriptionTableEditorButton(u("−"), name + QStringLiteral("Minus"));
        for (QPushButton* b : {plus, minus}) b->setFixedWidth(AppTheme::size::iconButton);
        auto refresh = [=] {
            shown->setText(QString::number(*value));
            plus->setEnabled(*value < max);
            minus->setEnabled(*value > min);
        };
        connect(plus, &QPushButton::clicked, w, [=] {
            if (*value < max) ++*value;
            refresh();
        });
        connect(minus, &QPushButton::clicked, w, [=] {
            if (*value > min) --*value;
            refresh();
        });
        refresh();
        row->addWidget(plus);
        row->addWidget(shown);
        row->addWidget(minus);
        row->addStretch(1);
        return w;
    }

    // The warning shows when no chosen measure is a body measure. Building needs at least one
    // measure and at least two sizes.
    void refreshStart() {
        bool body = false;
        for (const size_chart::ChartColumn& c : size_chart::catalogue())
            if (c.body && chosen_.count(c.key)) body = true;
        noBody_->setVisible(!body);
        build_->setEnabled(!chosen_.empty() && sizeList(sizes_->text()).size() >= 2);
    }

    void loadLastChart() {
        QPointer<TableEditorSheet> self(this);
        // Runs in the background. The sheet may be closed before prefs finish loading, so the
        // guard is checked after the await.
        async::run([self]() -> QCoro::Task<> {
            // Without a readable last chart the button is simply not offered.
            auto loading = Prefs::instance().load();
            auto attempting = async::attempt(std::move(loading));
            const auto loaded = co_await std::move(attempting);
            if (!self || !loaded) co_return;
            const std::optional<QString> md = Prefs::instance().getString(QString::fromLatin1(kLastChartKey));
            if (!md) co_return;
            // Takes the first table in the stored markdown and ignores any text blocks.
            for (const DescBlock& b : description_table::parseDescription(*md)) {
                if (!b.table) continue;
                self->lastChart_ = *b.table;
                if (self->last_) self->last_->show();
                break;
            }
        });
    }

    void pasteFromClipboard() {
        QString text;
        QString html;
        try {
            text = platform::clipboard().text();
            html = platform::clipboard().html();
        } catch (const std::exception&) {
            // An unreadable clipboard reads as empty: the merchant is told to copy again.
        }
        // A spreadsheet's tab-separated text first; a table copied from a page comes as HTML.
        std::optional<DescTable> t = size_chart::tableFromPastedText(text);
        // HTML is tried only when the text does not parse as a table.
        if (!t && !html.isEmpty()) t = size_chart::tableFromPastedHtml(html);
        if (!t) {
            common::showAppSnack(u("انسخ الجدول من إكسل أو Google Sheets (خانتان وسطران على الأقل) ثم جرّب مرة أخرى."));
            return;
        }
        load(*t);
    }

    // ----- grid view -----
    void buildGridView() {
        grid_ = new QWidget;
        grid_->setObjectName(QStringLiteral("tableGridView"));
        auto* col = new QVBoxLayout(grid_);
        col->setContentsMargins(AppTheme::space::xl, AppTheme::space::lg, AppTheme::space::xl, AppTheme::space::lg);
        col->setSpacing(AppTheme::space::sm);
        auto* title = new QHBoxLayout;
        title->addWidget(kit::label(u("الجدول"), AppTheme::TextRole::Title));
        title->addStretch(1);
        title->addWidget(kit::label(u("الصف الأول عناوين"), AppTheme::TextRole::Label));
        // The switch starts from `hasHeader_` and is reset on every `load`. Turning it on or off
        // re-renders the grid so the first row's look changes.
        headerSwitch_ = new AppSwitch(hasHeader_);
        headerSwitch_->setObjectName(QStringLiteral("headerSwitch"));
        headerSwitch_->setOnChanged([this](bool on) {
            hasHeader_ = on;
            headerSwitch_->setValue(on);
            rebuildGrid();
        });
        title->addWidget(headerSwitch_);
        col->addLayout(title);
        status_ = new SizeChartStatus;
        col->addWidget(status_);

        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("tableGridScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* cells = new QWidget;
        cellsLayout_ = new QGridLayout(cells);
        cellsLayout_->setContentsMargins(0, 0, 0, 0);
        cellsLayout_->setHorizontalSpacing(AppTheme::space::xs);
        cellsLayout_->setVerticalSpacing(AppTheme::space::xs);
        // Aligned to the top and leading side, so a small table stays in the corner instead of
        // spreading across the scroll area.
        cellsLayout_->setAlignment(Qt::AlignTop | Qt::AlignLeading);
        scroll->setWidget(cells);
        scroll->viewport()->setAutoFillBackground(false);
        cells->setAutoFillBackground(false);
        col->addWidget(scroll, 1);

        auto* adds = new QHBoxLayout;
        auto* addRow = descriptionTableEditorButton(u("صف"), QStringLiteral("addRow"), {}, QStringLiteral("add"));
        auto* addCol = descriptionTableEditorButton(u("عمود"), QStringLiteral("addCol"), {}, QStringLiteral("add"));
        connect(addRow, &QPushButton::clicked, this, [this] { this->addRow(); });
        connect(addCol, &QPushButton::clicked, this, [this] { this->addCol(); });
        adds->addWidget(addRow);
        adds->addWidget(addCol);
        adds->addStretch(1);
        col->addLayout(adds);
        // Shown only when product sizes are missing from a size table. Pressing it adds them as
        // rows.
        missing_ = descriptionTableEditorButton(QString(), QStringLiteral("addMissing"), QStringLiteral("text"), QStringLiteral("add"));
        connect(missing_, &QPushButton::clicked, this, [this] { addMissing(); });
        col->addWidget(missing_, 0, Qt::AlignLeading);
        auto* save = descriptionTableEditorButton(u("حفظ الجدول"), QStringLiteral("saveTable"), QStringLiteral("filled"));
        connect(save, &QPushButton::clicked, this, [this] { saveTable(); });
        col->addWidget(save);
        stack_->addWidget(grid_);
    }

    // The width of the first row. Every method that changes `cells_` keeps all rows this wide.
    int cols() const { return cells_.empty() ? 0 : static_cast<int>(cells_.front().size()); }

    void load(const DescTable& table) {
        hasHeader_ = table.header.has_value();
        headerSwitch_->setValue(hasHeader_);
        cells_.clear();
        // Each row is padded with empty cells or cut to this width. Example: width 3 turns [a]
        // into [a, "", ""] and [a, b, c, d] into [a, b, c].
        const int n = table.cols();
        auto fitted = [n](QStringList row) {
            while (row.size() < n) row << QString();
            return row.mid(0, n);
        };
        if (table.header) cells_.push_back(fitted(*table.header));
        for (const QStringList& r : table.rows) cells_.push_back(fitted(r));
        stack_->setCurrentWidget(grid_);
        rebuildGrid();
    }

    // Builds the table from the current texts with each cell trimmed. With the header switch off,
    // the first row becomes an ordinary body row.
    DescTable result() const {
        DescTable t;
        size_t from = 0;
        if (hasHeader_ && !cells_.empty()) {
            QStringList h;
            for (const QString& c : cells_.front()) h << c.trimmed();
            t.header = h;
            from = 1;
        }
        for (size_t r = from; r < cells_.size(); ++r) {
            QStringList row;
            for (const QString& c : cells_[r]) row << c.trimmed();
            t.rows.push_back(row);
        }
        return t;
    }

    // Layout row 0 holds the column-remove buttons. Data row r sits in layout row r+1, with its
    // remove button in column n. `edits_` is filled row by row.
    void rebuildGrid() {
        kit::clearLayout(cellsLayout_);
        edits_.clear();
        const int n = cols();
        for (int c = 0; c < n; ++c) {
            auto* remove = descriptionTableEditorButton(u("عمود"), QStringLiteral("removeCol_%1").arg(c), QStringLiteral("text"),
                                  QStringLiteral("dismiss"));
            // The last column cannot be removed.
            remove->setEnabled(n > 1);
            connect(remove, &QPushButton::clicked, this, [this, c] { removeCol(c); });
            cellsLayout_->addWidget(remove, 0, c);
        }
        for (size_t r = 0; r < cells_.size(); ++r) {
            const bool header = hasHeader_ && r == 0;
            for (int c = 0; c < n; ++c) {
                auto* e = new QLineEdit(cells_[r][c]);
                e->setObjectName(QStringLiteral("cell_%1_%2").arg(r).arg(c));
                e->setFixedWidth(kCellWidth);
                e->setMaxLength(kCellMax);
                if (header) {
                    e->setFont(AppTheme::font(AppTheme::TextRole::BodyStrong));
                    QPalette pal = e->palette();
                    pal.setColor(QPalette::Base, AppTheme::backdrop);
                    e->setPalette(pal);
                    e->setPlaceholderText(u("عنوان"));
                }
                // Typing writes the text into `cells_` without rebuilding the grid, which would
                // destroy the field being typed in. The bounds check guards against a grid that
                // changed meanwhile.
                connect(e, &QLineEdit::textChanged, this, [this, r, c](const QString& t) {
                    if (r < cells_.size() && c < cells_[r].size()) cells_[r][c] = t;
                    refreshDerived();
                });
                connect(e, &QLineEdit::returnPressed, this, [this, e] { focusNext(e); });
                cellsLayout_->addWidget(e, static_cast<int>(r) + 1, c);
                edits_.push_back(e);
            }
            auto* remove = new QPushButton;
            remove->setObjectName(QStringLiteral("removeRow_%1").arg(r));
            remove->setProperty("kind", QStringLiteral("text"));
            remove->setToolTip(u("احذف الصف"));
            remove->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::muted, AppTheme::size::iconXs));
            remove->setFixedWidth(AppTheme::size::iconButton);
            // The header row's remove button is disabled and hidden, but keeps its space so that
            // column stays aligned with the other rows.
            remove->setEnabled(!header);
            QSizePolicy keep = remove->sizePolicy();
            keep.setRetainSizeWhenHidden(true);
            remove->setSizePolicy(keep);
            remove->setVisible(!header);
            connect(remove, &QPushButton::clicked, this, [this, r] { removeRow(static_cast<int>(r)); });
            cellsLayout_->addWidget(remove, static_cast<int>(r) + 1, n);
        }
        refreshDerived();
    }

    // Enter moves focus to the next cell in row order. It does nothing in the last cell.
    void focusNext(QLineEdit* from) {
        for (size_t i = 0; i + 1 < edits_.size(); ++i)
            if (edits_[i] == from) {
                edits_[i + 1]->setFocus();
                return;
            }
    }

    // What depends on the texts: the status line, the hints and the missing sizes.
    void refreshDerived() {
        const DescTable t = result();
        status_->setTable(t);
        const bool sizeTable = size_chart::looksLikeSizeTable(t);
        const int n = cols();
        // When `n` is 0 no cells were created and `edits_` is empty, so the division never runs
        // with zero.
        for (size_t i = 0; i < edits_.size(); ++i) {
            const size_t r = i / n;
            const int c = static_cast<int>(i % n);
            if (hasHeader_ && r == 0) continue;
            // On a size table, every non-header cell after the first column shows an example range
            // as a hint.
            edits_[i]->setPlaceholderText(c > 0 && sizeTable ? QStringLiteral("96-100") : QString());
        }
        const QStringList missing = missingSizes(t, productSizes_);
        // The text is updated even while hidden, so it is ready when the button shows.
        missing_->setVisible(!missing.isEmpty() && !cells_.empty());
        missing_->setText(u("المقاسات الناقصة: ") + missing.mid(0, kMissingShown).join(u("، ")));
    }

    void addRow() {
        if (static_cast<int>(cells_.size()) >= kMaxGridRows) return;
        // On an empty grid the new row has one column, so `cols()` becomes 1.
        cells_.push_back(QStringList(std::max(cols(), 1), QString()));
        rebuildGrid();
    }
    void addCol() {
        if (cols() >= kMaxCols) return;
        // On an empty grid, a row is added first so that the new column has somewhere to go.
        if (cells_.empty()) cells_.push_back(QStringList());
        for (QStringList& row : cells_) row << QString();
        rebuildGrid();
    }
    void removeCol(int c) {
        // Never removes the last column, and ignores an index beyond the width.
        if (cols() <= 1 || c >= cols()) return;
        for (QStringList& row : cells_) row.removeAt(c);
        rebuildGrid();
    }
    void removeRow(int r) {
        if (r < 0 || r >= static_cast<int>(cells_.size())) return;
        cells_.erase(cells_.begin() + r);
        rebuildGrid();
    }
    void addMissing() {
        const QStringList missing = missingSizes(result(), productSizes_);
        // Each missing size becomes a row with the size in the first column. Adding stops at the
        // row limit, so some may be left out.
        const int n = std::max(cols(), 1);
        for (const QString& size : missing) {
            if (static_cast<int>(cells_.size()) >= kMaxGridRows) break;
            QStringList row(n, QString());
            row[0] = size;
            cells_.push_back(row);
        }
        rebuildGrid();
    }

    void saveTable() {
        const DescTable t = result();
        // Saved for next time only when `size_chart::chartMeasures` finds measures, so a spec or
        // pasted table without measures does not replace the stored chart.
        if (!size_chart::chartMeasures(t).isEmpty()) {
            // Not waited for: the sheet closes at once, and a failed write only means the
            // chart is not offered next time.
            const QString md = t.toMarkdown();
            async::run([md]() -> QCoro::Task<> {
                QString key = QString::fromLatin1(kLastChartKey);
                QString value = md;
                auto writing = Prefs::instance().setString(key, value);
                auto attempting = async::attempt(std::move(writing));
                (void)co_await std::move(attempting);
            });
        }
        // Closes with the table in a `QVariant`. `edit` tests this value and reads the table from
        // it.
        app_sheet::close(this, QVariant::fromValue(t));
    }

    QStringList productSizes_;
    QStackedWidget* stack_ = nullptr;
    QWidget* start_ = nullptr;
    QWidget* grid_ = nullptr;
    QLineEdit* sizes_ = nullptr;
    QLabel* noBody_ = nullptr;
    QPushButton* build_ = nullptr;
    QPushButton* last_ = nullptr;
    AppSwitch* headerSwitch_ = nullptr;
    SizeChartStatus* status_ = nullptr;
    QGridLayout* cellsLayout_ = nullptr;
    QPushButton* missing_ = nullptr;
    std::vector<QLineEdit*> edits_;

    // Whether the first row of `cells_` is a header.
    bool hasHeader_ = true;
    // The grid's texts, row by row, with all rows the same width.
    std::vector<QStringList> cells_;
    int blankRows_ = 3;
    int blankCols_ = 2;
    // The measures chosen when the start view opens.
    std::set<QString> chosen_{QStringLiteral("chest"), QStringLiteral("waist"), QStringLiteral("length")};
    // Set by `loadLastChart` from prefs. Shows the "your last chart" button.
    std::optional<DescTable> lastChart_;
};

// The cards of the form's tables under the description field, and the button for a new one.
class DescriptionTablesEditor : public FormSection {
public:
    // Builds the cards from the shared form state right away. `load` rebuilds them from that
    // state, ignoring the JSON it is given.
    explicit DescriptionTablesEditor(ProductFormState* state) : FormSection(state) {
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(AppTheme::space::sm);
        rebuild();
    }

    void load(const Json&, const Json*) override { rebuild(); }
    [[nodiscard]] QString signature() const override {
        QString sig;
        // Each table's markdown, each followed by U+0002, so a change to any table, or to their
        // order, gives a new signature.
        for (const DescTable& t : state()->descTables) sig += t.toMarkdown() + QChar(0x2);
        return sig;
    }

private:
    void rebuild() {
        kit::clearLayout(column_);
        const std::vector<DescTable>& tables = state()->descTables;
        if (!tables.empty()) {
            // The hint appears only when there is at least one table.
            auto* hint = kit::paragraph(u("كل جدول له سطر «[جدول 1]» في الوصف — انقل السطر لتغيّر مكان الجدول."),
                                        AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
            hint->setObjectName(QStringLiteral("tablesHint"));
            column_->addWidget(hint);
        }
        for (size_t i = 0; i < tables.size(); ++i) column_->addWidget(card(static_cast<int>(i), tables[i]));
        auto* add = descriptionTableEditorButton(u("أضف جدول"), QStringLiteral("addTable"), {}, QStringLiteral("table"));
        connect(add, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
        column_->addWidget(add, 0, Qt::AlignLeading);
    }

    QWidget* card(int index, const DescTable& table) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("tableCard_%1").arg(index));
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, AppTheme::space::xs, 0, AppTheme::space::xs);
        v->setSpacing(AppTheme::space::xs);
        auto* title = new QHBoxLayout;
        title->addWidget(kit::icon(QStringLiteral("table"), AppTheme::size::iconXs, AppTheme::primary));
        title->addWidget(kit::label(u("جدول ") + QString::number(index + 1), AppTheme::TextRole::LabelStrong));
        title->addStretch(1);
        auto* editButton = descriptionTableEditorButton(u("تعديل"), QStringLiteral("editTable_%1").arg(index), QStringLiteral("text"));
        // Each card captures its index, which stays valid because every add, edit or remove ends
        // with `rebuild`.
        connect(editButton, &QPushButton::clicked, this, [this, index] { edit(index); });
        auto* remove = new QPushButton;
        remove->setObjectName(QStringLiteral("removeTable_%1").arg(index));
        remove->setProperty("kind", QStringLiteral("text"));
        remove->setToolTip(u("احذف الجدول"));
        remove->setIcon(app_icon::icon(QStringLiteral("delete"), AppTheme::danger, AppTheme::size::iconXs));
        remove->setFixedWidth(AppTheme::size::iconButton);
        connect(remove, &QPushButton::clicked, this, [this, index] { removeTable(index); });
        title->addWidget(editButton);
        title->addWidget(remove);
        v->addLayout(title);
        auto* status = new SizeChartStatus;
        status->setTable(table);
        v->addWidget(status);
        v->addWidget(new DescTableView(table));
        return box;
    }

    void edit(std::optional<int> index) {
        QPointer<DescriptionTablesEditor> self(this);
        std::optional<DescTable> table;
        // An index that is missing or out of range leaves `table` empty, so the sheet opens in its
        // start view as a new table.
        if (index && *index < static_cast<int>(state()->descTables.size())) table = state()->descTables[*index];
        // `sizeLabels` is an optional callback. Without it the sheet gets no product sizes.
        const QStringList sizes = state()->sizeLabels ? state()->sizeLabels() : QStringList();
        async::run([self, table, sizes, index]() -> QCoro::Task<> {
            auto* sheet = new TableEditorSheet(table, sizes);
            auto showing = app_sheet::showAppSheet(self, sheet);
            const app_sheet::Result answer = co_await std::move(showing);
            // A sheet dismissed without saving has no `DescTable` in its answer, and nothing
            // changes.
            if (!self || !answer || !answer->canConvert<DescTable>()) co_return;
            self->apply(index, answer->value<DescTable>());
        });
    }

    void apply(std::optional<int> index, const DescTable& table) {
        std::vector<DescTable>& tables = state()->descTables;
        QPlainTextEdit* field = state()->descriptionField;
        // An index still in range replaces that table. Otherwise the table is appended as a new
        // one.
        if (index && *index < static_cast<int>(tables.size())) {
            tables[*index] = table;
        } else {
            tables.push_back(table);
            if (field) {
                QString text = field->toPlainText();
                while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
                if (!text.isEmpty()) text += QLatin1Char('\n');
                // The token's index is the new table's position, one less than the new count.
                text += description_table::tableToken(static_cast<int>(tables.size()) - 1);
                field->setPlainText(text);
            }
        }
        rebuild();
        Q_EMIT changed();
    }

    void removeTable(int index) {
        std::vector<DescTable>& tables = state()->descTables;
        if (index < 0 || index >= static_cast<int>(tables.size())) return;
        tables.erase(tables.begin() + index);
        if (QPlainTextEdit* field = state()->descriptionField)
            field->setPlainText(description_table::removeTableToken(field->toPlainText(), index));
        rebuild();
        Q_EMIT changed();
    }

    QVBoxLayout* column_;
};

// Registers the section during static initialization, under the `kDescriptionTables` key, with a
// factory that builds the editor for a form state.
const bool descriptionTableEditorRegistered = [] {
    form_sections::registerSection(QString::fromLatin1(form_sections::kDescriptionTables),
                                   [](ProductFormState* s) { return new DescriptionTablesEditor(s); });
    return true;
}();

}  // namespace
