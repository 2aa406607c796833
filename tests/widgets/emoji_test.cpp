// Texts carry emoji ("🎉", "✅", "📉", "💜"): they draw in colour, not as empty boxes of a
// font that lacks them.

#include <QColor>
#include <QImage>
#include <QLabel>

#include "kit/controls.h"
#include "ui_fixture.h"

namespace {

// Pixels that are clearly coloured: an empty box or an Arabic letter is drawn in the
// text's grey ink and has none.
int colouredPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.hsvSaturation() > 120 && c.value() > 80) ++count;
        }
    }
    return count;
}

TEST_F(UiTest, EmojiInTextsDrawInColour) {
    for (const QString& text : {QStringLiteral("🎉"), QStringLiteral("✅"), QStringLiteral("📉"),
                                QStringLiteral("تم 🎉 بنجاح"), QStringLiteral("كلمتين منك 💜")}) {
        kit::Label* label = kit::label(text, kit::TextRole::Title);
        label->setParent(window_.get());
        label->adjustSize();
        label->show();
        const QImage shot = label->grab().toImage();
        EXPECT_GT(colouredPixels(shot), 20) << text.toStdString() << " → "
                                            << harness::saveScreenshot(label, QStringLiteral("emoji")).toStdString();
        delete label;
    }
}

}  // namespace
