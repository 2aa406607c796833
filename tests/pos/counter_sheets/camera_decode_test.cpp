/*
 * Checks the camera barcode path end to end. Frames drawn by barcode_frames are decoded for every
 * retail symbology in several poses, and empty and oversized frames are tried. The scan gate's
 * hold rule is traced at its exact boundaries. CameraBarcodeReader is fed a scripted camera to
 * show that it decodes only the newest queued frame and that it reports start failures.
 */
#include <QPainter>
#include <QSignalSpy>
#include <gmock/gmock.h>

#include "barcode_frames.h"
#include "models/scan_gate.h"
#include "support/harness.h"
#include "ui/barcode_decoder.h"
#include "widgets/camera_frames.h"

using barcode_frames::Look;
using barcode_frames::Symbology;

namespace {

struct Code {
    const char* name;
    Symbology symbology;
    const char* data;      // what zint is given
    const char* expected;  // what the scanner must read (with the check digit)
};

// data lacks the check digit, which the encoder adds, so expected is one digit longer for the
// three retail codes; Code 128 reads back unchanged.
const Code kCodes[] = {
    {"EAN-13", Symbology::Ean13, "590123412345", "5901234123457"},
    {"UPC-A", Symbology::UpcA, "03600029145", "036000291452"},
    {"EAN-8", Symbology::Ean8, "9638507", "96385074"},
    {"Code 128", Symbology::Code128, "KAV-2024-0042", "KAV-2024-0042"},
};

// Each look is an angle in degrees, then a number of blur passes; every code is tried in all six,
// 24 frames in all.
const std::pair<const char*, Look> kLooks[] = {
    {"straight", {}},
    {"quarter turn", {90, 0}},
    {"upside down", {180, 0}},
    {"tilted", {8, 0}},
    {"blurred", {0, 2}},
    {"tilted and blurred", {-6, 1}},
};

}  // namespace

TEST(CameraDecoding, ReadsEveryRetailSymbologyAsHeld) {
    for (const Code& c : kCodes) {
        for (const auto& [lookName, look] : kLooks) {
            SCOPED_TRACE(std::string(c.name) + ", " + lookName);
            const auto found = barcode_decoder::decode(barcode_frames::frame(c.symbology, c.data, look));
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].text, QString::fromLatin1(c.expected));
        }
    }
}

TEST(CameraDecoding, EmptyAndLargeFrames) {
    EXPECT_TRUE(barcode_decoder::decode(QImage()).empty());
    EXPECT_TRUE(barcode_decoder::decode(barcode_frames::blankFrame()).empty());
    // A full-HD frame is scaled down before decoding and still reads.
    const QImage code = barcode_frames::render(Symbology::Ean13, "590123412345", 6);
    QImage big(1920, 1080, QImage::Format_RGB32);
    big.fill(Qt::white);
    {
        QPainter p(&big);
        p.drawImage((big.width() - code.width()) / 2, (big.height() - code.height()) / 2, code);
    }
    const auto found = barcode_decoder::decode(big);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, "5901234123457");
}

TEST(ScanGateRule, SameCodeWaitsTwoSecondsOtherCodesDoNot) {
    ScanGate gate;
    EXPECT_EQ(gate.accept(" 123 ", 0), QString("123"));  // at the epoch: nothing seen yet
    // The hold ends inclusively: 1,999,999 after the read at 0 is refused and 2,000,000 passes.
    // The next window counts from that later acceptance, so 3,999,999 is refused and 4,000,000
    // passes.
    EXPECT_FALSE(gate.accept("123", 1'999'999));
    EXPECT_EQ(gate.accept("456", 1'999'999), QString("456"));  // another code at once
    EXPECT_EQ(gate.accept("123", 2'000'000), QString("123"));  // 123 had gone for the hold time
    EXPECT_FALSE(gate.accept("123", 3'999'999));
    EXPECT_EQ(gate.accept("123", 4'000'000), QString("123"));
    // Blank or whitespace-only text is never accepted, even long after the last code.
    EXPECT_FALSE(gate.accept("   ", 9'000'000));
    EXPECT_FALSE(gate.accept("", 9'000'000));
}

TEST(CameraReader, ReportsTheNewestFrameOnlyAndCameraFailures) {
    auto owned = std::make_unique<ScriptedFrames>();
    ScriptedFrames* frames = owned.get();
    // The reader takes ownership; the raw pointer stays valid while reader lives and lets the test
    // drive the camera.
    CameraBarcodeReader reader(std::move(owned));
    QSignalSpy detected(&reader, &CameraBarcodeReader::detected);
    reader.start();
    EXPECT_TRUE(frames->started);

    // Three frames before the reader gets to run: only the newest is decoded.
    frames->show(barcode_frames::frame(Symbology::Ean8, "9638507"));
    frames->show(barcode_frames::blankFrame());
    frames->show(barcode_frames::frame(Symbology::Code128, "KAV-1"));
    // show emits at once, so all three frames are queued before the reader runs; only draining
    // events lets it decode, and it reads only the last.
    harness::drainEvents();
    ASSERT_EQ(detected.size(), 1);
    EXPECT_EQ(detected[0][0].toStringList(), QStringList{"KAV-1"});

    // A frame without a code reports nothing.
    frames->show(barcode_frames::blankFrame());
    harness::drainEvents();
    EXPECT_EQ(detected.size(), 1);

    auto failing = std::make_unique<ScriptedFrames>();
    failing->failOnStart = "noCamera";
    CameraBarcodeReader broken(std::move(failing));
    QSignalSpy failed(&broken, &CameraBarcodeReader::cameraFailed);
    broken.start();
    // start sends the failure from a zero-delay timer, so it arrives only after the events are
    // drained.
    harness::drainEvents();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(broken.failed());
    EXPECT_EQ(broken.errorName(), "noCamera");
}

