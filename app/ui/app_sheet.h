#pragma once

#include <QColor>
#include <QCoroTask>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/completer.h"

class QVBoxLayout;

// Sheets (pickers, forms in a box, action menus: they belong to the page that opened
// them) and dialogs (questions and notices that belong to the whole window). Both are
// awaited: the task completes with the value the content closed them with, or none when
// they were dismissed (scrim, Esc, back).
namespace app_sheet {

using Result = std::optional<QVariant>;

struct SheetOptions {
    std::optional<QColor> backgroundColor;  // white when none
    bool isDismissible = true;              // a tap on the scrim or Esc closes it
    bool isScrollControlled = false;        // accepted; every sheet scrolls a content taller than its room
};

// Shows `content` in a sheet over the pane of the navigator nearest to `context`. The
// sheet takes ownership of `content`.
QCoro::Task<Result> showAppSheet(QWidget* context, QWidget* content, SheetOptions options = {});

namespace detail {
// Where the value of a sheet whose content was taken away while deciding it arrives.
using LateSlot = std::shared_ptr<std::optional<async::Completer<Result>>>;
LateSlot watchLate(QWidget* content);
QCoro::Task<Result> lateValue(LateSlot slot);
}  // namespace detail

// A sheet whose content closes it with a value of type T (closeWith); none when it was
// dismissed. A value the content was still deciding when the sheet was taken away (a sale on
// its way) is waited for: it still reaches the opener.
template <typename T>
QCoro::Task<std::optional<T>> showAppSheet(QWidget* context, QWidget* content, SheetOptions options = {}) {
    detail::LateSlot late = detail::watchLate(content);
    auto showing = showAppSheet(context, content, std::move(options));
    Result closed = co_await std::move(showing);
    if (!closed) {
        auto waiting = detail::lateValue(late);
        closed = co_await std::move(waiting);
    }
    if (!closed || closed->metaType() != QMetaType::fromType<T>()) co_return std::nullopt;
    co_return closed->template value<T>();
}

// Work of a sheet's content that decides the sheet's value (a sale being sent). Made when the
// work starts and finished with its outcome, it hands that outcome to the opener when the
// sheet was taken away meanwhile; an unfinished one finishes with none when it goes.
class Settling {
public:
    explicit Settling(QWidget* inside);
    Settling(const Settling&) = delete;
    Settling& operator=(const Settling&) = delete;
    ~Settling();
    void finish(Result value);

private:
    async::Completer<Result> done_;
};

struct DialogOptions {
    bool isDismissible = true;
};

// Shows `dialog` (usually an AlertDialog) over the whole window below the title bar, on
// the root navigator. The dialog takes ownership of `dialog`.
QCoro::Task<Result> showAppDialog(QWidget* context, QWidget* dialog, DialogOptions options = {});

// A dialog stays a dialog here: gives back the view it was given.
QWidget* sheetAware(QWidget* context, QWidget* dialog);

// Marks the bar of a sheet's content (its save button) that stays in view under the
// content while the content scrolls. Call before the sheet is shown.
void keepInView(QWidget* footer);

// Closes the sheet or dialog that holds `inside` with a value; false when there is none.
bool close(QWidget* inside, Result value = std::nullopt);

// Closes it with a typed value for showAppSheet<T>.
template <typename T>
bool closeWith(QWidget* inside, T value) {
    return close(inside, QVariant::fromValue(std::move(value)));
}

}  // namespace app_sheet

// The content of an action menu shown in a sheet: rows stacked in a column that scrolls
// once it is taller than 85 % of the window.
class SheetMenu : public QWidget {
    Q_OBJECT
public:
    explicit SheetMenu(QList<QWidget*> children = {}, QWidget* parent = nullptr);

    void addWidget(QWidget* child);
    // A line of text between the rows (the menu's title, a note under an action), kept off
    // the sheet's edges as the rows' labels are; `underLabel` starts it where a row's label
    // starts, after the row's icon.
    void addText(QWidget* text, bool underLabel = false);
    void addSpacer(int height = 6);
    // A row that closes the sheet with `key` when tapped. `icon` names an icon of the
    // app's set ("" for none); a danger row is red.
    QWidget* addAction(const QString& icon, const QString& text, const QVariant& key,
                       bool danger = false);
    // The same row led by a mark of its own (an outside service's logo), which the row takes.
    QWidget* addAction(QWidget* mark, const QString& text, const QVariant& key);

    QSize sizeHint() const override;

private:
    QWidget* column_;
    QVBoxLayout* rows_;
};
