#pragma once

#include <QColor>
#include <QCoroTask>
#include <QVariant>
#include <QWidget>
#include <optional>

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
    bool isScrollControlled = false;        // accepted; the sheet is always the centred panel
};

// Shows `content` in a sheet over the pane of the navigator nearest to `context`. The
// sheet takes ownership of `content`.
QCoro::Task<Result> showAppSheet(QWidget* context, QWidget* content, SheetOptions options = {});

struct DialogOptions {
    bool isDismissible = true;
};

// Shows `dialog` (usually an AlertDialog) over the whole window below the title bar, on
// the root navigator. The dialog takes ownership of `dialog`.
QCoro::Task<Result> showAppDialog(QWidget* context, QWidget* dialog, DialogOptions options = {});

// A dialog stays a dialog here: gives back the view it was given.
QWidget* sheetAware(QWidget* context, QWidget* dialog);

// Closes the sheet or dialog that holds `inside` with a value; false when there is none.
bool close(QWidget* inside, Result value = std::nullopt);

}  // namespace app_sheet

// The content of an action menu shown in a sheet: rows stacked in a column that scrolls
// once it is taller than 85 % of the window.
class SheetMenu : public QWidget {
    Q_OBJECT
public:
    explicit SheetMenu(QList<QWidget*> children = {}, QWidget* parent = nullptr);

    void addWidget(QWidget* child);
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
