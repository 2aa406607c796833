#pragma once

#include <QCoroTask>
#include <memory>
#include <optional>

#include "core/json.h"
#include "kit/page.h"

class FormSection;
struct ProductBodyExtras;
struct ProductPreviewData;
struct ProductTemplate;

// The page on which the merchant creates one product. Nothing reaches the server before
// one of its two save buttons is pressed; it closes with true after a successful save, or
// gives its place to a fresh form ("احفظ وأضف تاني").
class AddProductScreen : public kit::Page {
    Q_OBJECT
public:
    explicit AddProductScreen(std::optional<QString> initialCategoryId = std::nullopt, QWidget* parent = nullptr);
    ~AddProductScreen() override;

    // The save behind both buttons; a press while one runs does nothing.
    QCoro::Task<> save(bool addAnother);

private:
    struct Impl;
    std::unique_ptr<Impl> d;

    // The page in named parts, built in body order.
    void build();
    void buildTopActions();
    void shareFormState();
    QWidget* buildBasics();
    QWidget* buildDelivery();
    QWidget* buildDescription();
    QWidget* buildStockFields();
    QWidget* buildClassification();
    QWidget* buildAdvanced();
    void guardContent(QWidget* content);
    void buildBottomBar();
    FormSection* addSection(const char* key);
    void loadLists();
    void rebuildVariantsArea();
    void refreshBar();
    // The sections redraw from the form's shared data (store type, variants).
    void refreshSections();
    [[nodiscard]] bool isDirty() const;
    [[nodiscard]] bool validateFields();
    // The steps of a save, run in the page's lock.
    QCoro::Task<> sendNew(bool addAnother);
    // Pictures gone from the disk, and the sections' last checks: false when one stopped the save (it said why).
    QCoro::Task<bool> checkBeforeUpload(QStringList images, bool hide);
    QCoro::Task<> leaveCreated(std::optional<QString> newId, QString name, bool withImages, bool addAnother,
                               std::optional<QString> warning);
    [[nodiscard]] bool checkBeforeSend();
    [[nodiscard]] Json variantEntries(std::optional<double> cost) const;
    [[nodiscard]] ProductBodyExtras bodyExtras(std::optional<double> cost) const;
    QCoro::Task<std::optional<QString>> setUpCreated(QString productId);
    QCoro::Task<> pickImages();
    QCoro::Task<> addCategory();
    QCoro::Task<> scanBarcode();
    QCoro::Task<bool> offerPhotoStyles(QString productId);
    // The pull gesture over the form opens the preview of what is typed.
    void wrapInPullToPreview();
    [[nodiscard]] ProductPreviewData previewData() const;
    QCoro::Task<> preview();
    QCoro::Task<> pickTemplate();
    void applyTemplate(const ProductTemplate& chosen);
};
