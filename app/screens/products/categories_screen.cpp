/*
 * Shows the store's categories and lets the merchant create, edit, delete and feature them.
 * `Impl::load` fetches the list, and `sync` picks one of the four stacked pages: skeleton, error,
 * empty or list. `rebuildList` rebuilds the list's widgets from `rows` through
 * `categories_rules::treeRows`. The edit, delete and "new" actions run one at a time through a
 * shared `kit::SubmitGroup`. The star toggle changes `rows` at once and undoes the change if the
 * server refuses it. Every coroutine holds a `QPointer` to the screen and stops after an await if
 * the screen is gone.
 */
#include "screens/products/categories_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>
#include <set>
#include <vector>

#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "screens/products/photo_source.h"
#include "screens/products/products_style.h"
#include "screens/screen_registry.h"
#include "services/products_service.h"
#include "kit/ask.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/tap_surface.h"
#include "widgets/busy_pulse.h"
#include "widgets/desktop_narrow.h"
#include "widgets/empty_state.h"
#include "widgets/error_retry.h"
#include "widgets/fade_image.h"
#include "widgets/list_skeleton.h"
#include "screens/products/products_routes.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

// Hands the count and four wordings to `Fmt::count`, which picks the wording that fits the number.
QString productsCount(int64_t n) {
    return Fmt::count(n, QStringLiteral("منتج واحد"), QStringLiteral("منتجان"), QStringLiteral("منتجات"),
                      QStringLiteral("منتجًا"));
}

// A rounded box with an optional fill and outline, behind a row or the home hint.
class Box : public QWidget {
public:
    // An invalid `QColor` (a default-constructed one) for either argument turns that part off.
    Box(QColor fill, QColor outline) : fill_(std::move(fill)), outline_(std::move(outline)) {}

protected:
    // The rectangle is inset by half a pixel so that the 1-pixel outline falls fully inside the
    // widget rather than being clipped at its edges.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), products_style::cardRadius,
                            products_style::cardRadius);
        if (fill_.isValid()) p.fillPath(path, fill_);
        if (outline_.isValid()) {
            p.setPen(QPen(outline_, 1));
            p.drawPath(path);
        }
    }

private:
    QColor fill_;
    QColor outline_;
};

// A flat, fixed-size icon button with a tooltip, used for the stars and for each row's edit and
// delete buttons.
QToolButton* categoriesIconButton(const QString& objectName, const QString& icon, const QColor& color, const QString& tip) {
    auto* b = new QToolButton;
    b->setObjectName(objectName);
    b->setIcon(app_icon::icon(icon, color, AppTheme::size::icon));
    b->setIconSize(QSize(AppTheme::size::icon, AppTheme::size::icon));
    b->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The grid tile drawn when a category has no picture, or when its picture fails to load.
QWidget* placeholder(int side) {
    return kit::iconBox(QStringLiteral("grid"), AppTheme::size::iconSm, AppTheme::primary,
                        AppTheme::tileBg(AppTheme::primary), side, products_style::thumbRadius);
}

}  // namespace

namespace categories_rules {

// A root, then the rows filed under it, in list order; a row whose parent is itself filed
// under another is not drawn.
std::vector<std::pair<ManageCategory, bool>> treeRows(const std::vector<ManageCategory>& rows) {
    // Example: A (no parent), B (parent A), C (parent B), D (parent X, not in the list) gives A, B
    // indented, D. C is dropped because its parent B is not a root, and D counts as a root because
    // its parent is unknown.
    std::set<QString> ids;
    for (const ManageCategory& c : rows) ids.insert(c.id);
    std::vector<std::pair<ManageCategory, bool>> out;
    for (const ManageCategory& root : rows) {
        // A row is a root when it has no parent or its parent is not in the list. A row listed as
        // its own parent is neither a root nor a child, so it is never drawn.
        if (root.parentId && ids.count(*root.parentId)) continue;
        out.push_back({root, false});
        for (const ManageCategory& child : rows)
            if (child.parentId && *child.parentId == root.id && &child != &root) out.push_back({child, true});
    }
    return out;
}

}  // namespace categories_rules

// Holds the screen's state and builds its widgets. `q` is the owning screen, set by the
// constructor before `load` runs.
struct CategoriesScreen::Impl {
    CategoriesScreen* q = nullptr;
    // When true, opening a category's products closes this screen with the id instead of pushing
    // the product list.
    bool popWithId = false;
    std::vector<ManageCategory> rows;
    // Starts true, so the skeleton shows until the first answer arrives.
    bool loading = true;
    // Set only when the last load failed. `sync` checks it before checking whether `rows` is
    // empty.
    std::optional<QString> error;
    // The category whose star toggle is waiting for the server. `star` draws a pulse in place of
    // that row's button.
    std::optional<QString> busyId;
    // "New", and each row's edit and delete: one at a time (a bin pressed twice asks once).
    kit::SubmitGroup* actions = nullptr;

    // The stack's four pages, in the order the constructor adds them.
    QStackedWidget* stack = nullptr;
    QWidget* skeleton = nullptr;
    QWidget* errorHolder = nullptr;
    QWidget* emptyView = nullptr;
    QScrollArea* scroll = nullptr;
    // The vertical layout inside the scroll area, cleared and refilled by `rebuildList`.
    QVBoxLayout* column = nullptr;

    // Counted from `rows`, which may already hold an optimistic toggle, so the limit checks
    // include a change still waiting for the server.
    int featuredCount() const {
        return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const ManageCategory& c) { return c.isFeatured; }));
    }

    // Starts the coroutine without waiting for it. Calls can overlap, and each one overwrites
    // `rows` or `error` when its answer comes.
    void load() { async::spawn(loading_()); }

    QCoro::Task<> loading_() {
        QPointer<CategoriesScreen> self(q);
        loading = true;
        error.reset();
        // Shows the skeleton right away, before the request goes out.
        sync();
        auto call = ProductsService::manageCategories();
        auto calling = async::attempt(std::move(call));
        auto answer = co_await std::move(calling);
        // The screen may have been destroyed while the request was pending. If so, nothing here
        // may be touched.
        if (!self) co_return;
        if (answer) rows = *answer;
        else error = answer.failure().fromServer ? answer.error() : QStringLiteral("تعذّر تحميل الفئات");
        loading = false;
        sync();
    }

    // Picks the page in priority order: loading, then error, then empty, then list. The list is
    // rebuilt only when it is the page being shown.
    void sync() {
        if (loading) {
            stack->setCurrentWidget(skeleton);
            return;
        }
        if (error) {
            // The error view is recreated each time so that it shows the latest message. Its retry
            // button calls `load` through a guard.
            kit::clearLayout(errorHolder->layout());
            QPointer<CategoriesScreen> self(q);
            auto* view = new ErrorRetry(*error, [self] {
                if (self) self->d->load();
            });
            view->setObjectName(QStringLiteral("categoriesError"));
            errorHolder->layout()->addWidget(view);
            stack->setCurrentWidget(errorHolder);
            return;
        }
        if (rows.empty()) {
            stack->setCurrentWidget(emptyView);
            return;
        }
        rebuildList();
        stack->setCurrentWidget(scroll);
    }

    // Rebuilds the whole column: the featured hint, the tree's rows, then end spacing and a
    // stretch that keeps short lists at the top. It does not switch pages, which is why
    // `toggleFeatured` can call it directly.
    void rebuildList() {
        kit::clearLayout(column);
        column->addWidget(homeHint());
        column->addSpacing(AppTheme::space::md);
        for (const auto& [cat, indented] : categories_rules::treeRows(rows)) column->addWidget(row(cat, indented));
        column->addSpacing(products_style::listEndSpace);
        column->addStretch(1);
    }

    // The tinted box above the list. It has a fill and no outline.
    QWidget* homeHint() {
        const int n = featuredCount();
        const int limit = products_style::featuredLimit;
        QColor tint = AppTheme::warning;
        tint.setAlphaF(0.10);
        auto* box = new Box(tint, QColor());
        box->setObjectName(QStringLiteral("homeHint"));
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
        h->setSpacing(AppTheme::space::sm);
        h->addWidget(kit::icon(QStringLiteral("star:filled"), AppTheme::size::iconSm, AppTheme::starOn), 0, Qt::AlignTop);
        // Below the limit, the text invites the merchant to star categories and shows "n of
        // limit". At or above the limit, it says the limit is reached and that one must be
        // unstarred first.
        const QString text = n < limit ? QStringLiteral("اضغط النجمة لاختيار الفئات التي تظهر في الصفحة الرئيسية (") +
                                             QString::number(n) + QStringLiteral(" من ") + QString::number(limit) +
                                             QStringLiteral(").")
                                       : QStringLiteral("اخترت ") + QString::number(n) + QStringLiteral(" من ") +
                                             QString::number(limit) + QStringLiteral(" — ألغِ اختيار فئة لإضافة غيرها.");
        auto* label = kit::paragraph(text, TextRole::Label, Tone::Warning);
        label->setObjectName(QStringLiteral("homeHintText"));
        h->addWidget(label, 1);
        return box;
    }

    // Builds one row: star, picture, texts that open the products, and edit and delete buttons.
    // Child rows get an outline and a start-side indent.
    QWidget* row(const ManageCategory& cat, bool indented) {
        QColor outline = AppTheme::primary;
        outline.setAlphaF(0.28);
        auto* box = new Box(AppTheme::surface, indented ? outline : QColor());
        box->setObjectName(indented ? QStringLiteral("categoryRowIndented") : QStringLiteral("categoryRow"));
        box->setProperty("categoryId", cat.id);
        auto* outer = new QWidget;
        outer->setObjectName(QStringLiteral("categoryRowHolder"));
        auto* wrap = new QHBoxLayout(outer);
        // Layout margins are not mirrored: the start side of a right-to-left row is its right.
        const int indent = indented ? products_style::categoryIndent : 0;
        // With `indent` 0 for root rows, both branches leave the margins at zero.
        if (q->isRightToLeft()) wrap->setContentsMargins(0, 0, indent, 0);
        else wrap->setContentsMargins(indent, 0, 0, 0);
        wrap->addWidget(box);

        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(AppTheme::space::sm, AppTheme::space::sm, AppTheme::space::sm, AppTheme::space::sm);
        h->setSpacing(AppTheme::space::sm);
        h->addWidget(star(cat));
        const int side = products_style::categoryImage;
        if (cat.imageUrl && !cat.imageUrl->isEmpty()) {
            FadeImage::Options o;
            o.width = side;
            o.height = side;
            o.fit = ImageFit::Cover;
            o.radius = products_style::thumbRadius;
            // If the network picture fails, the grid placeholder is shown at the same size.
            o.errorBuilder = [side] { return placeholder(side); };
            auto* image = FadeImage::network(*cat.imageUrl, o);
            image->setObjectName(QStringLiteral("categoryImage"));
            image->setFixedSize(side, side);
            h->addWidget(image);
        } else {
            h->addWidget(placeholder(side));
        }

        QPointer<CategoriesScreen> self(q);
        const QString id = cat.id;
        // The tap area holds only the id and a guard to the screen, so it stays valid after `rows`
        // is replaced.
        auto* texts = new TapSurface([self, id] {
            if (self) self->d->openProducts(id);
        });
        texts->setObjectName(QStringLiteral("categoryOpen"));
        auto* v = new QVBoxLayout(texts);
        v->setContentsMargins(AppTheme::space::xs, AppTheme::space::xs, AppTheme::space::xs, AppTheme::space::xs);
        v->setSpacing(AppTheme::space::xxs);
        auto* nameLine = new QHBoxLayout;
        nameLine->setSpacing(AppTheme::space::xs);
        // The marker depends on `parentId`, not on indenting, so a category whose parent is not in
        // the list shows it while drawn as a root.
        if (cat.parentId) {
            auto* marker = kit::icon(QStringLiteral("arrow_left"), AppTheme::size::iconXs, AppTheme::muted);
            marker->setObjectName(QStringLiteral("subMarker"));
            nameLine->addWidget(marker);
        }
        auto* name = kit::label(cat.name, TextRole::BodyStrong);
        name->setObjectName(QStringLiteral("categoryName"));
        nameLine->addWidget(name, 1);
        v->addLayout(nameLine);
        // The "sub-category" prefix appears only on indented rows.
        auto* count = kit::label((indented ? QStringLiteral("فئة فرعية · ") : QString()) + productsCount(cat.productsCount),
                                 TextRole::Meta, Tone::Muted);
        count->setObjectName(QStringLiteral("categoryCount"));
        v->addWidget(count);
        v->addWidget(kit::label(QStringLiteral("عرض المنتجات ‹"), TextRole::MetaStrong, Tone::Primary));
        h->addWidget(texts, 1);

        // A copy is captured so the edit and delete tasks keep their category even if a reload
        // replaces `rows` meanwhile.
        const ManageCategory copy = cat;
        auto* edit = categoriesIconButton(QStringLiteral("categoryEdit"), QStringLiteral("edit"), AppTheme::ink, QStringLiteral("إعادة تسمية"));
        // Through the shared group, the task stays pending while the editor sheet is open.
        actions->submit(edit, [self, copy]() -> QCoro::Task<> {
            if (!self) co_return;
            auto editing = self->d->openEditor(copy);
            co_await std::move(editing);
        });
        h->addWidget(edit);
        auto* bin = categoriesIconButton(QStringLiteral("categoryDelete"), QStringLiteral("delete"), AppTheme::danger, QStringLiteral("حذف"));
        actions->submit(bin, [self, copy]() -> QCoro::Task<> {
            if (!self) co_return;
            auto deleting = self->d->confirmDelete(copy);
            co_await std::move(deleting);
        });
        h->addWidget(bin);
        return outer;
    }

    // The star's look follows three cases: featured (filled, always clickable, so it can be
    // unstarred), not featured below the limit (outline, clickable), and not featured at the limit
    // (dimmed and disabled).
    QWidget* star(const ManageCategory& cat) {
        const bool busy = busyId == cat.id;
        const bool atLimit = featuredCount() >= products_style::featuredLimit;
        QString tip;
        if (cat.isFeatured) tip = QStringLiteral("تظهر في الرئيسية — اضغط للإلغاء");
        else if (!atLimit) tip = QStringLiteral("إظهار في الرئيسية");
        else tip = QStringLiteral("وصلت للحد الأقصى (8)");
        // While this row's toggle is pending, a pulse with the same tooltip takes the button's
        // place, so it cannot be pressed again.
        if (busy) {
            auto* pulse = new BusyPulse;
            pulse->setObjectName(QStringLiteral("featuredBusy"));
            pulse->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
            pulse->setToolTip(tip);
            return pulse;
        }
        const QColor color = cat.isFeatured ? AppTheme::starOn : (atLimit ? AppTheme::starOff : AppTheme::muted);
        auto* b = categoriesIconButton(QStringLiteral("featuredStar"), cat.isFeatured ? QStringLiteral("star:filled") : QStringLiteral("star"),
                             color, tip);
        b->setProperty("featured", cat.isFeatured);
        b->setEnabled(cat.isFeatured || !atLimit);
        QPointer<CategoriesScreen> self(q);
        const QString id = cat.id;
        QObject::connect(b, &QToolButton::clicked, q, [self, id] {
            // Spawned rather than awaited, so toggles are not queued through the submit group.
            if (self) async::spawn(self->d->toggleFeatured(id));
        });
        return b;
    }

    // Changes the row at once and calls the server, keeping the change on success. On failure it
    // restores the old flag and shows the error.
    QCoro::Task<> toggleFeatured(QString id) {
        QPointer<CategoriesScreen> self(q);
        const auto at = std::find_if(rows.begin(), rows.end(), [&](const ManageCategory& c) { return c.id == id; });
        if (at == rows.end()) co_return;
        // The position is kept so the row can be found again after the await without another
        // search.
        const size_t index = static_cast<size_t>(at - rows.begin());
        const ManageCategory old = *at;
        const bool flag = !old.isFeatured;
        rows[index] = old.copyWith(flag);
        busyId = id;
        // Rebuilds at once so the new star and the pulse show while the request is pending.
        rebuildList();
        auto call = ProductsService::setCategoryFeatured(id, flag);
        auto calling = async::attempt(std::move(call));
        auto answer = co_await std::move(calling);
        if (!self) co_return;
        if (answer) {
            common::showAppSnack(q, QStringLiteral("«") + old.name +
                                        (flag ? QStringLiteral("» ستظهر في الصفحة الرئيسية") : QStringLiteral("» لن تظهر في الرئيسية")));
        } else {
            // Restores only if the same id still sits at that position. A reload during the await
            // may have replaced or reordered `rows`.
            if (index < rows.size() && rows[index].id == id) rows[index] = old.copyWith(old.isFeatured);
            common::showAppSnack(q, answer.failure().fromServer ? answer.error() : QStringLiteral("تعذّر تغيير الاختيار"), true);
        }
        // Cleared only if no later toggle has claimed `busyId` meanwhile.
        if (busyId == id) busyId.reset();
        // While a load is running or an error is shown, the list is not the visible page. The next
        // `sync` will draw it.
        if (!loading && !error) rebuildList();
    }

    // The editor's picture tile: the stored picture until one is picked, which then shows.
    static QToolButton* imageTile(const std::optional<ManageCategory>& existing,
                                  std::shared_ptr<std::optional<QString>> picked) {
        // `picked` is shared with the editor's save task, which reads the chosen path from it.
        const int side = products_style::editorImage;
        auto* tile = new QToolButton;
        tile->setObjectName(QStringLiteral("categoryImageTile"));
        tile->setFixedSize(side, side);
        tile->setIconSize(QSize(side - AppTheme::space::sm, side - AppTheme::space::sm));
        tile->setIcon(app_icon::icon(QStringLiteral("camera"), AppTheme::muted, AppTheme::size::icon));
        tile->setCursor(Qt::PointingHandCursor);
        // The stored picture is a child laid over the tile. It lets mouse events through, so
        // clicks still reach the tile.
        if (existing && existing->imageUrl && !existing->imageUrl->isEmpty()) {
            FadeImage::Options o;
            o.width = side;
            o.height = side;
            o.fit = ImageFit::Cover;
            o.radius = products_style::thumbRadius;
            o.errorBuilder = [] { return kit::icon(QStringLiteral("camera"), AppTheme::size::icon, AppTheme::muted); };
            auto* image = FadeImage::network(*existing->imageUrl, o, tile);
            image->setObjectName(QStringLiteral("editorStoredImage"));
            image->setGeometry(0, 0, side, side);
            image->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        // The picker is awaited, so the tile may be destroyed before it returns. The guard is
        // checked afterwards.
        QPointer<QToolButton> tileGuard(tile);
        QObject::connect(tile, &QToolButton::clicked, tile, [tileGuard, picked] {
            auto pick = [](QPointer<QToolButton> tile, std::shared_ptr<std::optional<QString>> picked) -> QCoro::Task<> {
                const int quality = products_style::categoryPickQuality;
                const bool multiple = false;
                auto picking = photo_source::pickPhotos(quality, multiple);
                const QList<photo_source::PickedPhoto> photos = co_await std::move(picking);
                // Cancelling, or picking nothing, leaves the previous choice and the picture shown
                // unchanged.
                if (!tile || photos.isEmpty()) co_return;
                *picked = photos.first().path;
                // Once a file is picked, the stored picture is hidden so the tile's icon, now the
                // picked file, shows through.
                for (QWidget* old : tile->findChildren<QWidget*>(QStringLiteral("editorStoredImage"))) old->hide();
                tile->setIcon(QIcon(QPixmap(photos.first().path)));
            };
            async::spawn(pick(tileGuard, picked));
        });
        return tile;
    }

    // Builds the sheet for a new category (`existing` empty) or for an existing one, then waits
    // until the sheet closes.
    QCoro::Task<> openEditor(std::optional<ManageCategory> existing) {
        QPointer<CategoriesScreen> self(q);
        const bool isNew = !existing.has_value();
        auto* sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("categoryEditor"));
        sheet->setLayoutDirection(Qt::RightToLeft);
        auto* col = new QVBoxLayout(sheet);
        col->setContentsMargins(AppTheme::space::xl, AppTheme::space::lg, AppTheme::space::xl, AppTheme::space::lg);
        col->setSpacing(AppTheme::space::md);
        auto* title = kit::label(isNew ? QStringLiteral("فئة جديدة") : QStringLiteral("تعديل الفئة"), TextRole::Title);
        title->setObjectName(QStringLiteral("editorTitle"));
        col->addWidget(title);

        // The picture: the picked file, else the stored picture, else a camera.
        auto picked = std::make_shared<std::optional<QString>>();
        QToolButton* tile = imageTile(existing, picked);
        auto* imageRow = new QHBoxLayout;
        imageRow->setSpacing(AppTheme::space::md);
        imageRow->addWidget(tile);
        imageRow->addWidget(kit::paragraph(QStringLiteral("صورة الفئة (اختيارية) — تظهر في متجرك."), TextRole::Meta, Tone::Muted), 1);
        col->addLayout(imageRow);

        col->addWidget(kit::label(QStringLiteral("اسم الفئة"), TextRole::Label));
        auto* name = new QLineEdit(existing ? existing->name : QString());
        name->setObjectName(QStringLiteral("categoryNameField"));
        name->setPlaceholderText(QStringLiteral("مثال: أحذية رجالية"));
        name->setMinimumHeight(AppTheme::size::fieldHeight);
        col->addWidget(name);

        col->addWidget(kit::label(QStringLiteral("فئة الأب (للهرمية)"), TextRole::Label));
        auto* parent = new QComboBox;
        parent->setObjectName(QStringLiteral("categoryParent"));
        parent->setMinimumHeight(AppTheme::size::fieldHeight);
        // The first entry's data is an empty string, which the save task turns into "no parent",
        // making the category a root.
        parent->addItem(QStringLiteral("بدون — فئة رئيسية"), QString());
        for (const ManageCategory& c : rows)
            if (!existing || c.id != existing->id) parent->addItem(c.name, c.id);
        if (existing && existing->parentId) {
            const int at = parent->findData(*existing->parentId);
            // If the stored parent is not in the list, the choice stays on the first entry,
            // "none".
            if (at >= 0) parent->setCurrentIndex(at);
        }
        col->addWidget(parent);

        auto* save = new kit::BusyButton(isNew ? QStringLiteral("إضافة") : QStringLiteral("حفظ"), QStringLiteral("categorySave"));
        save->setFixedHeight(products_style::editorButton);
        col->addWidget(save);
        QPointer<QWidget> sheetGuard(sheet);
        // Only the id is captured, so the save task does not depend on the `existing` object.
        const std::optional<QString> existingId = existing ? std::optional<QString>(existing->id) : std::nullopt;
        kit::SubmitOptions options;
        // `kit::submit` is given this text for a save that fails.
        options.failureText = QStringLiteral("تعذّر الحفظ");
        kit::submit(
            save,
            [self, sheetGuard, name, parent, picked, existingId, isNew]() -> QCoro::Task<> {
                // The sheet may have been closed before the button was pressed. The field pointers
                // are used only while it exists.
                if (!sheetGuard) co_return;
                const QString text = name->text().trimmed();
                if (text.isEmpty()) co_return;  // nothing happens, and nothing is said
                const QString parentData = parent->currentData().toString();
                const std::optional<QString> parentId =
                    parentData.isEmpty() ? std::nullopt : std::optional<QString>(parentData);
                // `std::nullopt` when no picture was picked in this sheet.
                const std::optional<QString> image = *picked;
                if (isNew) {
                    auto call = ProductsService::createCategoryFull(image, text, parentId);
                    (void)co_await std::move(call);
                } else {
                    const QString id = *existingId;
                    auto call = ProductsService::updateCategoryFull(id, image, text, parentId);
                    co_await std::move(call);
                }
                // Closes with `true` before the reload, so the sheet is gone when the list
                // refreshes.
                if (sheetGuard) app_sheet::close(sheetGuard, QVariant(true));
                if (!self) co_return;
                self->d->load();
                common::showAppSnack(self, isNew ? QStringLiteral("أُضيفت الفئة") : QStringLiteral("حُفظت الفئة"));
            },
            options);
        // The sheet is shown against the screen. Awaiting it keeps this task, and the task that
        // called it, pending until the sheet closes.
        QWidget* context = q;
        auto showing = app_sheet::showAppSheet(context, sheet);
        (void)co_await std::move(showing);
    }

    QCoro::Task<> confirmDelete(ManageCategory cat) {
        QPointer<CategoriesScreen> self(q);
        // With no products the body warns the deletion can't be undone. Otherwise it says how many
        // products it holds and that they stay, but lose their category.
        const QString body = cat.productsCount < 1
                                 ? QStringLiteral("لا يمكن التراجع عن هذا الإجراء.")
                                 : QStringLiteral("فيها ") + productsCount(cat.productsCount) +
                                       QStringLiteral(". لن تُحذف المنتجات، لكنها ستصبح بلا فئة.");
        kit::ConfirmOptions options;
        options.objectName = QStringLiteral("categoryDeleteDialog");
        auto asking = kit::confirm(q, QStringLiteral("حذف «") + cat.name + QStringLiteral("»؟"), body,
                                   QStringLiteral("حذف"), true, options);
        const bool yes = co_await std::move(asking);
        // Stops when the merchant declines, or when the screen was destroyed while the dialog was
        // open.
        if (!self || !yes) co_return;
        auto call = ProductsService::deleteCategory(cat.id);
        auto calling = async::attempt(std::move(call));
        auto answer = co_await std::move(calling);
        if (!self) co_return;
        if (!answer) {
            common::showAppSnack(q, answer.failure().fromServer ? answer.error() : QStringLiteral("تعذّر الحذف"), true);
            co_return;
        }
        // Reloads the whole list rather than removing the row, so child rows appear again under
        // their new place in the tree.
        load();
        common::showAppSnack(q, QStringLiteral("حُذفت الفئة"));
    }

    // `std::nullopt` means all products. It becomes an empty string both in the value the screen
    // closes with and in the route.
    void openProducts(std::optional<QString> id) {
        Navigator* nav = Navigator::of(q);
        if (!nav) return;
        if (popWithId) {
            nav->pop(QVariant(id.value_or(QString())));
            return;
        }
        (void)nav->push(screens::open(routes::Products{.categoryId = id.value_or(QString())}));
    }
};

// Builds the toolbar actions and the four stack pages, then starts the first load. `load` must
// come last because `sync` uses the pages.
CategoriesScreen::CategoriesScreen(bool popWithId, QWidget* parent)
    : kit::Page(QStringLiteral("الفئات"), Body::Fill, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("categoriesScreen"));
    setPageKey(QStringLiteral("categories"), Aid::Lesson);
    d->q = this;
    d->popWithId = popWithId;
    QPointer<CategoriesScreen> self(this);

    auto* add = new kit::BusyButton(QStringLiteral("فئة جديدة"), QStringLiteral("newCategory"));
    add->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::onPrimary));
    // The group is parented to the screen and shared by the "new" button and every row's edit and
    // delete buttons.
    d->actions = new kit::SubmitGroup(this);
    d->actions->submit(add, [self]() -> QCoro::Task<> {
        if (!self) co_return;
        // The editor is a question, not the work yet: the button stays locked without its pulse.
        kit::QuietBusy asking;
        auto editing = self->d->openEditor(std::nullopt);
        co_await std::move(editing);
    });
    addAction(new DesktopCommand(add));
    auto* products = kit::link(QStringLiteral("المنتجات"), QStringLiteral("categoriesProducts"));
    products->setIcon(app_icon::icon(QStringLiteral("box"), AppTheme::primary));
    connect(products, &QPushButton::clicked, this, [self] {
        if (self) self->d->openProducts(std::nullopt);
    });
    addAction(products);

    d->stack = new QStackedWidget;
    ListSkeleton::Options skeletonOptions;
    skeletonOptions.count = 6;
    d->skeleton = new ListSkeleton(skeletonOptions);
    d->skeleton->setObjectName(QStringLiteral("categoriesSkeleton"));
    d->errorHolder = new QWidget;
    // An empty layout that `sync` fills with an error view each time a load fails.
    new QVBoxLayout(d->errorHolder);
    EmptyState::Options emptyOptions;
    emptyOptions.icon = QStringLiteral("grid");
    d->emptyView = new EmptyState(QStringLiteral("لا توجد فئات بعد — أضِف فئة لتنظيم منتجاتك وعرضها في متجرك."), emptyOptions);
    d->emptyView->setObjectName(QStringLiteral("categoriesEmpty"));
    d->scroll = new QScrollArea;
    d->scroll->setObjectName(QStringLiteral("categoriesList"));
    d->scroll->setWidgetResizable(true);
    d->scroll->setFrameShape(QFrame::NoFrame);
    auto* listBody = new QWidget;
    d->column = new QVBoxLayout(listBody);
    d->column->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, 0);
    d->column->setSpacing(AppTheme::space::sm);
    d->scroll->setWidget(listBody);
    // The cast lets all four pointers share one type in the initializer list.
    for (QWidget* w : {d->skeleton, d->errorHolder, d->emptyView, static_cast<QWidget*>(d->scroll)}) d->stack->addWidget(w);
    setBody(d->stack);
    d->load();
}

CategoriesScreen::~CategoriesScreen() = default;

// Runs the same load as the retry button, showing the skeleton again first.
void CategoriesScreen::reload() { d->load(); }

bool CategoriesScreen::popWithId() const { return d->popWithId; }
