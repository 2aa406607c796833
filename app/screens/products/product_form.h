#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/json.h"
#include "models/product.h"

class QColor;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QLabel;
class QPushButton;
class QTextEdit;

// The pieces both product forms are built from.
namespace product_form {

// A caption with its help mark (12.5, bold, 4 below).
QWidget* fieldLabel(const QString& text, const QString& help = {});
// A field, its caption above and its red message line below.
struct Field {
    QWidget* box = nullptr;
    QLineEdit* edit = nullptr;
    QLabel* error = nullptr;
};
Field field(const QString& objectName, const QString& caption, const QString& help, const QString& hint,
            bool ltr = false);
void setError(const Field& f, const std::optional<QString>& message);
// The sale price field ("salePrice"). Its caption carries `help`, or `filledHelp` while
// `purchase` (the purchase price that fills the sale price) is shown.
Field salePriceField(const QString& caption, const QString& help, const QString& filledHelp, QWidget* purchase);

// The group "فيديو المنتج" around the video section, there only while the section is.
QWidget* videoGroup(QWidget* videoSection);

// The trimmed text as a number, Arabic digits and separators included; none when it does
// not read.
std::optional<double> number(const QString& text);
// Shows `message` under the field when it is on the page; true when it was valid.
bool check(const Field& f, const std::optional<QString>& message);

// The merchant's own name for a new category; none when cancelled or blank.
QCoro::Task<std::optional<QString>> askCategoryName(QWidget* context);
// A small round mark on a picture (remove, delete): `size` across, an icon in `iconColor`.
QWidget* roundMark(QWidget* parent, const QString& objectName, const QString& icon, const QColor& fill,
                   const QColor& iconColor, int size, std::function<void()> onTap);
// The white "حسّن" pill on a stored picture.
QWidget* enhancePill(QWidget* parent, std::function<void()> onTap);

// Store type from the settings object, "retail" when absent.
QString storeTypeOf(const Json& settings);

// Every entry of the price tiers the server stored, as the save sends them.
Json tiersPayload(const Json& stored);

}  // namespace product_form

// A row of pictures from the computer: an add tile while there is room, then each picture
// with its remove mark; the first carries "الرئيسية" when asked.
class ImagesStrip : public QWidget {
    Q_OBJECT
public:
    ImagesStrip(int tile, int limit, bool markMain, std::function<void()> onAdd, std::function<void(int)> onRemove,
                QWidget* parent = nullptr);
    void setFiles(const QStringList& files);
    QStringList files() const { return files_; }

Q_SIGNALS:
    void filesChanged();

private:
    int tile_;
    int limit_;
    bool markMain_;
    std::function<void()> onAdd_;
    std::function<void(int)> onRemove_;
    QStringList files_;
    QHBoxLayout* row_;
};

// The category drop-down ("بدون تصنيف" first) with the "+" for a new category.
class CategoryPicker : public QWidget {
    Q_OBJECT
public:
    explicit CategoryPicker(QWidget* parent = nullptr);
    void setCategories(const std::vector<ProductCategory>& categories);
    // The selected id stays even while no loaded category has it (the list shows none).
    void setSelected(const std::optional<QString>& id);
    std::optional<QString> selected() const { return selected_; }
    // Whether a selected id no loaded category has shows "بدون تصنيف" (edit form) or no entry.
    void setUnknownShowsNone(bool none) {
        unknownShowsNone_ = none;
        refill();
    }
    const std::vector<ProductCategory>& categories() const { return categories_; }
    QComboBox* combo() const { return combo_; }
    QPushButton* addButton() const { return add_; }

Q_SIGNALS:
    void selectedChanged();
    void addRequested();
    // The loaded list or the selection was set from code.
    void listChanged();

private:
    void refill();

    QComboBox* combo_;
    QPushButton* add_;
    std::vector<ProductCategory> categories_;
    std::optional<QString> selected_;
    bool filling_ = false;
    bool unknownShowsNone_ = false;
};
