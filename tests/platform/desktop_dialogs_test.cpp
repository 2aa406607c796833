// The desktop facilities with Qt's own dialogs, driven as a person would: each answer
// comes back, each cancel gives none, and no caller is left waiting. The dialogs are
// windows of their own over the main window, right to left and in Arabic.

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QStandardPaths>
#include <QAbstractItemModel>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "platform/desktop_platform.h"
#include "platform/platform.h"
#include "support/cups_queue.h"
#include "support/harness.h"

namespace {

using harness::runTask;
// The deadline handed to runTask for every task that waits on a dialog.
constexpr std::chrono::seconds kDeadline{20};

// Calls `drive` once on the first shown top-level dialog of type D, from the event loop
// that the awaited task runs on.
template <typename D>
void whenShown(std::function<void(D*)> drive) {
    // The timer is parented to the application, not to a dialog, and polls every 10 ms, because
    // the dialog appears only once the task started after this call is running.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, drive] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<D*>(w);
            if (!dialog || !dialog->isVisible()) continue;
            // It is stopped and scheduled for deletion before drive runs, so drive is called once
            // even when it spins its own event loop, as qWaitFor does.
            timer->stop();
            timer->deleteLater();
            drive(dialog);
            return;
        }
    });
    timer->start();
}

// The dialog's own button of the given role (not one of a dialog inside it).
QPushButton* button(QDialog* dialog, QDialogButtonBox::StandardButton which) {
    // findChildren also reaches the button boxes of dialogs nested inside; the window check keeps
    // only boxes whose top window is this dialog.
    for (auto* box : dialog->findChildren<QDialogButtonBox*>()) {
        if (box->window() == dialog && box->button(which)) return box->button(which);
    }
    return nullptr;
}

void press(QDialog* dialog, QDialogButtonBox::StandardButton which) {
    QPushButton* b = button(dialog, which);
    if (!b) {
        ADD_FAILURE() << "the dialog has no such button";
        // Rejecting ends the awaited task now instead of leaving it waiting until the deadline.
        dialog->reject();
        return;
    }
    QTest::mouseClick(b, Qt::LeftButton);
}

void typeFileName(QFileDialog* dialog, const QString& path) {
    // Found by object name, which works only for Qt's widget dialog; setting the full path there
    // makes Open or Save take that file.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(path);
}

class DesktopDialogsTest : public harness::AppTest {
protected:
    void SetUp() override {
        harness::AppTest::SetUp();
        // A frameless main window is registered as the dialogs' parent; real keeps the facilities
        // registered for it, taken before harness::installFakes runs.
        window = std::make_unique<QWidget>();
        window->setWindowFlag(Qt::FramelessWindowHint, true);
        window->resize(1280, 760);
        window->show();
        platform::registerDesktop(window.get());
        real = platform::get();
        harness::installFakes();
    }
    void TearDown() override {
        // Draining runs pending deleteLater calls for finished dialogs and timers before the main
        // window is destroyed.
        harness::drainEvents();
        window.reset();
        harness::AppTest::TearDown();
    }

    // What a shown dialog looked like: a framed window of the main one, in the program's
    // direction and language.
    struct Seen {
        bool shown = false;
        bool ownFramedWindow = false;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QString acceptText;
    };
    void look(QDialog* dialog, QDialogButtonBox::StandardButton accept, Seen& seen) {
        seen.shown = true;
        // True only when the dialog is a window of its own, parented to the main window, without
        // the main window's frameless flag, and with a title bar.
        seen.ownFramedWindow = dialog->isWindow() && dialog->parentWidget() == window.get() &&
            !(dialog->windowFlags() & Qt::FramelessWindowHint) &&
            (dialog->windowFlags() & Qt::WindowTitleHint);
        seen.direction = dialog->layoutDirection();
        // acceptText stays empty when the dialog has no such button.
        if (QPushButton* b = button(dialog, accept)) seen.acceptText = b->text();
    }

    std::unique_ptr<QWidget> window;
    platform::Facilities real;
};

TEST_F(DesktopDialogsTest, ImagePickerHandsBackTheChosenPictureOrNoneWhenCancelled) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("tile.png"));
    // A 400 by 300 picture with a width limit of 200 comes back as 200 by 150, keeping its aspect.
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(png));

    Seen seen;
    whenShown<QFileDialog>([&](QFileDialog* d) {
        look(d, QDialogButtonBox::Open, seen);
        typeFileName(d, png);
        press(d, QDialogButtonBox::Open);
    });
    const auto picked = runTask(real.filePicker->pickImage(200, 80), kDeadline);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(QImageReader(*picked).size(), QSize(200, 150));
    EXPECT_TRUE(seen.ownFramedWindow);
    EXPECT_EQ(seen.direction, Qt::RightToLeft);
    EXPECT_FALSE(seen.acceptText.isEmpty());
    EXPECT_NE(seen.acceptText, QStringLiteral("&Open")) << "Qt's Arabic texts are not loaded";

    // Cancelling and closing both give no result: nullopt from pickImage and an empty list from
    // pickFiles.
    whenShown<QFileDialog>([](QFileDialog* d) { press(d, QDialogButtonBox::Cancel); });
    EXPECT_EQ(runTask(real.filePicker->pickImage(200, 80), kDeadline), std::nullopt);

    whenShown<QFileDialog>([](QFileDialog* d) { d->close(); });
    EXPECT_TRUE(runTask(real.filePicker->pickFiles(QStringLiteral("x"), {}, true), kDeadline).isEmpty());
}

// What the picker hands back for each kind of picture and limit: a see-through picture is
// never flattened onto black; with no limits the file comes as it was; a file that is no
// picture is refused.
TEST_F(DesktopDialogsTest, ImagePickerKeepsTransparencyAndTakesAnUnlimitedPictureAsItIs) {
    QTemporaryDir dir;
    const QString seeThrough = dir.filePath(QStringLiteral("logo.png"));
    {
        // Only the 200 by 100 block in the middle is opaque, so the corner pixel shows whether
        // transparency survived and the centre whether the colour did.
        QImage logo(600, 300, QImage::Format_ARGB32);
        logo.fill(Qt::transparent);
        QPainter p(&logo);
        p.fillRect(QRect(200, 100, 200, 100), Qt::darkCyan);
        p.end();
        ASSERT_TRUE(logo.save(seeThrough));
    }
    const QString opaque = dir.filePath(QStringLiteral("photo.png"));
    {
        QImage photo(600, 300, QImage::Format_ARGB32);  // an alpha channel, every pixel opaque
        photo.fill(Qt::darkCyan);
        ASSERT_TRUE(photo.save(opaque));
    }
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    auto pick = [&](const QString& file, int width, int quality) {
        whenShown<QFileDialog>([file](QFileDialog* d) {
            typeFileName(d, file);
            press(d, QDialogButtonBox::Open);
        });
        return runTask(real.filePicker->pickImage(width, quality), kDeadline);
    };
    struct Case {
        const char* what;
        QString file;
        int width, quality;
        QByteArray format;  // of the file handed back
        QSize size;
        bool seeThrough;
    };
    // A scaled see-through picture stays PNG; a scaled opaque one becomes JPEG despite its alpha
    // channel; width 0 and quality 0 keep 600 by 300.
    const std::vector<Case> cases{
        {"a transparent logo, scaled", seeThrough, 300, 80, "png", QSize(300, 150), true},
        {"a transparent favicon, no limits", seeThrough, 0, 0, "png", QSize(600, 300), true},
        {"an opaque picture, scaled", opaque, 300, 80, "jpeg", QSize(300, 150), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto picked = pick(c.file, c.width, c.quality);
        ASSERT_TRUE(picked.has_value());
        EXPECT_NE(*picked, c.file) << "a copy of the program's own";
        QImageReader reader(*picked);
        EXPECT_EQ(reader.format(), c.format);
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.size(), c.size);
        EXPECT_EQ(back.pixelColor(0, 0).alpha() == 0, c.seeThrough) << "the corner stays see-through";
        EXPECT_EQ(back.pixelColor(back.width() / 2, back.height() / 2).alpha(), 255);
    }
    // Unlimited: the very bytes that were picked.
    const auto same = pick(seeThrough, 0, 0);
    ASSERT_TRUE(same.has_value());
    QFile a(seeThrough), b(*same);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    whenShown<QFileDialog>([text](QFileDialog* d) {
        typeFileName(d, text);
        press(d, QDialogButtonBox::Open);
    });
    // A .png file that holds text is refused with platform::Unavailable.
    EXPECT_THROW(runTask(real.filePicker->pickImage(300, 80), kDeadline), platform::Unavailable);
}

// On the desktop, share opens a save dialog and copies the source to the chosen path; cancelling
// writes nothing.
TEST_F(DesktopDialogsTest, ShareSavesTheFileWhereChosenAndNothingWhenCancelled) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("report.csv"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("name,total\nsoap,1500\n");
    }
    const QString target = dir.filePath(QStringLiteral("saved.csv"));

    Seen seen;
    whenShown<QFileDialog>([&](QFileDialog* d) {
        look(d, QDialogButtonBox::Save, seen);
        typeFileName(d, target);
        press(d, QDialogButtonBox::Save);
    });
    runTask(real.share->shareFile(source, QStringLiteral("تصدير")), kDeadline);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("name,total\nsoap,1500\n"));
    EXPECT_TRUE(seen.ownFramedWindow);
    EXPECT_EQ(seen.direction, Qt::RightToLeft);

    const QString other = dir.filePath(QStringLiteral("other.csv"));
    whenShown<QFileDialog>([&](QFileDialog* d) {
        typeFileName(d, other);
        press(d, QDialogButtonBox::Cancel);
    });
    runTask(real.share->shareFile(source, QStringLiteral("تصدير")), kDeadline);
    EXPECT_FALSE(QFile::exists(other));
}

// Where each dialog opens and how it names itself and its list: a folder of the user's
// (never the program's working folder), an Arabic title, sizes and dates in the program's
// words with Latin digits.
TEST_F(DesktopDialogsTest, FileDialogsOpenInTheUsersFoldersAndSpeakThePrograms) {
    // A temporary home with Pictures and Documents gives each dialog a known starting folder.
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Pictures")));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Documents")));
    {
        QFile f(home.filePath(QStringLiteral("six.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("123456");
    }
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
    // Restore puts both variables back when the test ends, even after a failed assertion, and
    // unsets XDG_CONFIG_HOME if it had no value before.
    struct Restore {
        QByteArray home, config;
        ~Restore() {
            qputenv("HOME", home);
            if (config.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
            else qputenv("XDG_CONFIG_HOME", config);
        }
    } restore{oldHome, oldConfig};

    struct Case {
        const char* name;
        std::function<QCoro::Task<>()> open;
        QString folder;
        QString title;
    };
    // A reference the lambdas can capture; each case starts one dialog, awaits it and ignores its
    // result.
    platform::Facilities& r = real;
    const Case cases[] = {
        {"files",
         [&r]() -> QCoro::Task<> {
             auto picking = r.filePicker->pickFiles(QStringLiteral("اختر ملفًا"), {}, false);
             (void)co_await std::move(picking);
         },
         home.path(), QStringLiteral("اختر ملفًا")},
        {"picture",
         [&r]() -> QCoro::Task<> {
             auto picking = r.filePicker->pickImage(200, 80);
             (void)co_await std::move(picking);
         },
         home.filePath(QStringLiteral("Pictures")), QStringLiteral("اختر صورة")},
        {"share",
         [&r]() -> QCoro::Task<> {
             auto sharing = r.share->shareFile(QStringLiteral("/tmp/x.csv"), QStringLiteral("x.csv"));
             co_await std::move(sharing);
         },
         home.filePath(QStringLiteral("Documents")), QStringLiteral("حفظ الملف")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString folder, title, size, date;
        whenShown<QFileDialog>([&](QFileDialog* d) {
            folder = d->directory().absolutePath();
            title = d->windowTitle();
            // Only the file picker opens in home itself, where six.txt lies, so only that case
            // reads the list.
            if (c.folder == home.path()) {
                // The list's size and date of a six-byte file.
                auto* list = d->findChild<QTreeView*>(QStringLiteral("treeView"));
                QAbstractItemModel* model = list ? list->model() : nullptr;
                (void)QTest::qWaitFor([&] { return model && model->rowCount(list->rootIndex()) > 0; }, 5000);
                for (int row = 0; model && row < model->rowCount(list->rootIndex()); ++row) {
                    const QModelIndex name = model->index(row, 0, list->rootIndex());
                    if (name.data().toString() != QStringLiteral("six.txt")) continue;
                    // In the file system model, column 1 is the size and column 3 the date
                    // modified.
                    size = model->index(row, 1, list->rootIndex()).data().toString();
                    date = model->index(row, 3, list->rootIndex()).data().toString();
                }
            }
            press(d, QDialogButtonBox::Cancel);
        });
        runTask(c.open(), kDeadline);
        // Paths are compared canonically, so a symbolic link in the temporary path does not fail
        // the check.
        EXPECT_EQ(QDir(folder).canonicalPath(), QDir(c.folder).canonicalPath());
        EXPECT_EQ(title, c.title);
        if (c.folder == home.path()) {
            EXPECT_EQ(size, QStringLiteral("6 بايت"));
            EXPECT_FALSE(date.isEmpty());
            // The date holds no Latin letters such as month names and no Arabic-Indic digits
            // U+0660 to U+0669.
            EXPECT_FALSE(date.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << date.toStdString();
            EXPECT_FALSE(date.contains(QRegularExpression(QStringLiteral("[\\x{0660}-\\x{0669}]")))) << date.toStdString();
        }
    }
}

TEST_F(DesktopDialogsTest, PrintDialogPrintsToTheChosenQueueOrReportsNothingPrinted) {
    // ensureQueue returns a reason when no PDF-writing queue can be set up, and the test is then
    // skipped.
    if (const auto reason = cups_queue::ensureQueue())
        GTEST_SKIP() << "print system unavailable: " << reason->toStdString();
    // Sizes in points; pdfinfo reports points too, and the pattern below accepts 226 or 227 by 283
    // or 284 for rounding.
    const platform::PageFormat format{226.77, 283.46};
    const platform::Printers::Paint paint = [](QPagedPaintDevice& device) {
        QPainter painter(&device);
        painter.drawText(QRectF(10, 10, 400, 100), QStringLiteral("Dialog print check 4711"));
    };

    Seen seen;
    QString chosen;
    whenShown<QPrintDialog>([&](QPrintDialog* d) {
        look(d, QDialogButtonBox::Ok, seen);
        // The queue is chosen by name in the dialog's printer list; chosen records the selection,
        // so a wrong queue fails with a readable value.
        if (auto* printers = d->findChild<QComboBox*>(QStringLiteral("printers"))) {
            const int at = printers->findText(cups_queue::kQueue);
            if (at >= 0) printers->setCurrentIndex(at);
            chosen = printers->currentText();
        }
        press(d, QDialogButtonBox::Ok);
    });
    // PDFs already present are noted so the new one can be told apart.
    const auto before = cups_queue::pdfsNow();
    const QString job = QStringLiteral("dialog-check-4711");
    EXPECT_TRUE(runTask(real.printers->printWithDialog(job, format, paint), kDeadline));
    ASSERT_EQ(chosen, cups_queue::kQueue);
    const auto pdf = cups_queue::waitForNewPdf(before);
    ASSERT_TRUE(pdf.has_value()) << "no PDF appeared in " << cups_queue::outDirs().join(", ").toStdString();
    // Our job (the queue's converter re-encodes the drawn text, its title stays), on the
    // page size it asked for.
    const QString info = cups_queue::run("pdfinfo", {*pdf}).out;
    EXPECT_TRUE(info.contains(job)) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+22[67](\\.\\d+)? x 28[34]"))))
        << info.toStdString();
    EXPECT_TRUE(seen.ownFramedWindow);
    EXPECT_EQ(seen.direction, Qt::RightToLeft);

    const auto beforeCancel = cups_queue::pdfsNow();
    whenShown<QPrintDialog>([](QPrintDialog* d) { press(d, QDialogButtonBox::Cancel); });
    // A cancelled dialog makes printWithDialog return false, and after a drain no new PDF has
    // appeared.
    EXPECT_FALSE(runTask(real.printers->printWithDialog(QStringLiteral("check"), format, paint), kDeadline));
    harness::drainEvents(200);
    EXPECT_EQ(cups_queue::pdfsNow(), beforeCancel);
}

}  // namespace
