#pragma once

#include <QCoroTask>
#include <memory>
#include <optional>

#include "ui/kit/page.h"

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
    struct State;
    std::unique_ptr<State> d;

    void build();
    void loadLists();
    void rebuildVariantsArea();
    void refreshBar();
    // The sections redraw from the form's shared data (store type, variants).
    void refreshSections();
    [[nodiscard]] bool isDirty() const;
    [[nodiscard]] bool validateFields();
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
