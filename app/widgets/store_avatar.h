#pragma once

#include <QWidget>

class FadeImage;

// The store's logo in a rounded tile, or the first character of its name on a tinted tile
// when there is no logo or it fails to load. It follows ApiClient::storeLogo.
class StoreAvatar : public QWidget {
    Q_OBJECT
public:
    explicit StoreAvatar(int size, QWidget* parent = nullptr);

    // The letter the tile shows for a store name: its first user-perceived character,
    // "م" when the name is absent or blank.
    static QString initialFor(const QString& storeName);
    QString letter() const { return letter_; }
    bool showsLogo() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setLogo(const QString& url);

    int size_;
    QString letter_;
    FadeImage* logo_ = nullptr;
};
