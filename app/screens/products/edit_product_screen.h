#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/json.h"
#include "kit/page.h"

class FormSection;

// The page on which the merchant changes a stored product: its pictures on the server
// (delete, restyle), new pictures, the fields, the variants, and one save. It closes with
// true after a successful save.
class EditProductScreen : public kit::Page {
    Q_OBJECT
public:
    EditProductScreen(QString productId, bool openStylesOnLoad = false, QWidget* parent = nullptr);
    ~EditProductScreen() override;

    // The save; a press while one runs does nothing.
    QCoro::Task<> save();

    // The photo restyling sheet (stored ids, stored URLs, start index, main URL, product id):
    // the AI tools' sheet unless one is set here (tests).
    using PhotoStyles = std::function<QCoro::Task<bool>(QWidget* context, QStringList ids, QStringList urls,
                                                        std::optional<int> index, std::optional<QString> mainUrl,
                                                        QString productId)>;
    static void setPhotoStylesSheet(PhotoStyles sheet);

    // The body the save would send now (tests and the unsaved-changes test).
    [[nodiscard]] Json body() const;

private:
    struct Impl;
    struct Loaded;
    struct Edits;
    std::unique_ptr<Impl> d;

    static QCoro::Task<Loaded> loadAll(QString id);
    // The page in named parts, built in body order.
    void build();
    void buildTopActions();
    void shareFormState();
    QWidget* buildBasics();
    QWidget* buildStoredBlock();
    QWidget* buildDescription();
    QWidget* buildVariantsHolder();
    QWidget* buildClassification();
    QWidget* buildAdvanced();
    void guardContent(QWidget* content);
    void buildSaveBar();
    FormSection* addSection(const char* key);
    void startLoad();
    bool apply(const Loaded& loaded);
    void rebuildVariantsGroup();
    void refreshStoredImages();
    // What the save checks besides the fields (the first message), and what it would send.
    [[nodiscard]] std::optional<QString> check() const;
    [[nodiscard]] Edits edits() const;
    // The send of one save, run by the form's submit.
    static QCoro::Task<> sendEdits(QPointer<EditProductScreen> self, Edits edits);
    [[nodiscard]] QString signature() const;
    [[nodiscard]] bool validateFields();
    QCoro::Task<> pickImages();
    QCoro::Task<> addCategory();
    QCoro::Task<> openPhotoStyles(std::optional<int> index);
    QCoro::Task<> deleteImageLocked(int index);
    QCoro::Task<> confirmDeleteImage(int index);
    QCoro::Task<> openStorePreview();
    // Reads the product again for its stored pictures; a failed read keeps them as they were.
    QCoro::Task<> rereadStoredImages();
};
