#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <vector>

#include "models/label_layout.h"

struct LabelPage {
    QString currency;
    std::vector<LabelItem> items;
    int lastPage = 1;
};

struct MadeBarcodes {
    std::vector<LabelItem> items;  // with the barcode made for them or already theirs
    int made = 0;
    QString message;
};

// The store's variants to print labels for, and barcodes made for those without one.
class BarcodeLabelsService {
public:
    static inline constexpr int kPerPage = 40;

    static QCoro::Task<LabelPage> list(int page, QString search);
    static QCoro::Task<MadeBarcodes> ensureBarcodes(QStringList variantIds);
};
