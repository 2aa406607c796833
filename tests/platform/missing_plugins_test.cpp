// Each facility whose library is loaded on first use says so, on the screen that uses it, when
// its plugin cannot be loaded, and only that one: the folder searched holds every plugin but
// the one taken away.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/desktop_platform.h"
#include "core/api_exception.h"
#include "core/http_transport.h"
#include "fakestore/fakestore.h"
#include "platform/desktop_plugins.h"
#include "platform/platform.h"
#include "screens/analytics/analytics_charts.h"
#include "screens/home/store_qr.h"
#include "support/harness.h"
#include "ui/barcode_decoder.h"
#include "widgets/camera_frames.h"

namespace {

// A plugin folder with every plugin of the build except `without`, and a file in its place that
// is no library (a plugin whose own libraries are missing fails to load the same way).
class PluginFolder {
public:
    explicit PluginFolder(const QString& without) {
        const QDir built(desktop_plugins::directory());
        for (const QString& name : built.entryList(QDir::Files)) {
            if (QFileInfo(name).completeBaseName() == without) {
                QFile broken(dir_.filePath(name));
                if (broken.open(QIODevice::WriteOnly)) broken.write("not a library");
            } else {
                QFile::link(built.filePath(name), dir_.filePath(name));
            }
        }
        qputenv("KAVREL_PLUGIN_DIR", dir_.path().toLocal8Bit());
        desktop_plugins::resetForTest();
    }
    ~PluginFolder() {
        qunsetenv("KAVREL_PLUGIN_DIR");
        desktop_plugins::resetForTest();
    }

private:
    QTemporaryDir dir_;
};

class MissingPluginsTest : public harness::AppTest {
protected:
    void SetUp() override {
        harness::AppTest::SetUp();
        window_ = std::make_unique<QWidget>();
        platform::registerDesktop(window_.get())();
    }
    void TearDown() override {
        harness::installFakes();
        harness::AppTest::TearDown();
    }

    std::unique_ptr<QWidget> window_;
};

bool chartDrawn(QWidget* chart) { return chart->objectName() == QLatin1String("dailyBars"); }
bool chartMissing(QWidget* chart) { return chart->objectName() == QLatin1String("chartUnavailable"); }

// The camera's report after start(): its error name, or "" when it reported none.
QString cameraReport() {
    auto source = camera_frames::create();
    QSignalSpy failed(source.get(), &FrameSource::failed);
    source->start();
    failed.wait(5000);
    source->stop();
    return failed.isEmpty() ? QString() : failed.first().first().toString();
}

std::optional<std::string> printFailure() {
    try {
        auto job = platform::printers().printDirect(platform::PrinterInfo{"KavrelNoSuchQueue", "none", false, true},
                                                    "job", platform::PageFormat{200, 200}, [](QPagedPaintDevice&) {});
        (void)harness::runTask(std::move(job));
        return std::nullopt;
    } catch (const platform::Unavailable& e) {
        return std::string(e.what());
    }
}

// What the printers' list says without its plugin; none when it lists (whatever it finds).
std::optional<std::string> printersFailure() {
    try {
        (void)harness::runTask(platform::printers().list());
        return std::nullopt;
    } catch (const platform::Unavailable& e) {
        return std::string(e.what());
    }
}

// What the recorder says when asked to record without its plugin; none when the plugin loads
// (the machine has no microphone to record from, so a real recording is not tried).
std::optional<std::string> recorderFailure() {
    if (desktop_plugins::get<desktop_plugins::Audio>(desktop_plugins::kAudio)) return std::nullopt;
    QTemporaryDir dir;
    try {
        harness::runTask(platform::audioRecorder().start(dir.filePath("voice.m4a")));
        return "recorded without its plugin";
    } catch (const platform::Unavailable& e) {
        return std::string(e.what());
    }
}

// Whether a request reached a live store and came back; without the network there is no
// connection, whatever the store.
bool requestAnswered() {
    fakestore::Server store;
    if (!store.start()) return false;
    store.on("*", ".*", [](const fakestore::Request&) { return fakestore::Response::json({{"ok", true}}); });
    http::Request request;
    request.method = "GET";
    request.url = QUrl(QString::fromStdString(store.origin() + "/x"));
    try {
        return harness::runTask(http::exchange(request)).status == 200;
    } catch (const ApiException& e) {
        EXPECT_EQ(e.message, ApiException::kNoConnection);
        return false;
    }
}

// Whether the store's QR code could be drawn.
bool qrDrawn() {
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    return store_qr::paint(painter, QRectF(0, 0, 200, 200), QStringLiteral("https://demo.example/store"));
}

TEST_F(MissingPluginsTest, WithEveryPluginEachFacilityLoads) {
    PluginFolder all("none");
    std::unique_ptr<QWidget> chart(analytics_charts::dailyBars({1, 0, 3}));
    EXPECT_TRUE(chartDrawn(chart.get()));
    EXPECT_TRUE(barcode_decoder::available());
    EXPECT_FALSE(cameraReport().startsWith("cameraUnavailable"));
    EXPECT_EQ(printFailure(), std::nullopt);
    EXPECT_EQ(printersFailure(), std::nullopt);
    EXPECT_EQ(recorderFailure(), std::nullopt);
    EXPECT_TRUE(requestAnswered());
    EXPECT_TRUE(qrDrawn());
}

TEST_F(MissingPluginsTest, EachMissingPluginIsNamedOnlyWhereItIsUsed) {
    struct Case {
        const char* plugin;
        bool charts, camera, print, printers, audio, network, barcodes;  // which facility must say it is missing
    };
    const Case cases[] = {
        {desktop_plugins::kCharts, true, false, false, false, false, false, false},
        {desktop_plugins::kCamera, false, true, false, false, false, false, false},
        {desktop_plugins::kPrint, false, false, true, false, false, false, false},
        {desktop_plugins::kPrintSupport, false, false, false, true, false, false, false},
        {desktop_plugins::kAudio, false, false, false, false, true, false, false},
        {net::kPlugin, false, false, false, false, false, true, false},
        {desktop_plugins::kBarcodes, false, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        PluginFolder folder(c.plugin);
        std::unique_ptr<QWidget> chart(analytics_charts::dailyBars({1, 0, 3}));
        EXPECT_EQ(chartMissing(chart.get()), c.charts);
        EXPECT_EQ(chartDrawn(chart.get()), !c.charts);
        if (c.charts) {
            auto* note = qobject_cast<QLabel*>(chart.get());
            ASSERT_NE(note, nullptr);
            EXPECT_TRUE(note->text().contains(QString::fromUtf8("الرسوم البيانية")));
        }

        EXPECT_EQ(cameraReport().startsWith("cameraUnavailable"), c.camera);
        EXPECT_EQ(barcode_decoder::available(), !c.camera);

        const auto print = printFailure();
        EXPECT_EQ(print.has_value(), c.print);
        if (print) {
            EXPECT_NE(print->find("CUPS"), std::string::npos) << *print;
        }

        const auto printers = printersFailure();
        EXPECT_EQ(printers.has_value(), c.printers);
        if (printers) {
            EXPECT_NE(printers->find("مكتبة الطباعة"), std::string::npos) << *printers;
        }

        const auto audio = recorderFailure();
        EXPECT_EQ(audio.has_value(), c.audio);
        if (audio) {
            EXPECT_NE(audio->find("مكتبة الوسائط"), std::string::npos) << *audio;
        }

        EXPECT_EQ(requestAnswered(), !c.network);
        EXPECT_EQ(qrDrawn(), !c.barcodes);
    }
}

}  // namespace
