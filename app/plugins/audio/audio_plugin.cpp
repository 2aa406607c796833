// The voice recorder, with Qt Multimedia. Only the assistant records, so Qt Multimedia (and the
// sound libraries under it) is loaded when it first does.
#include <QAudioInput>
#include <QCoroSignal>
#include <QMediaCaptureSession>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>

#include "platform/desktop_plugins.h"

namespace {

// Each start builds a new session, input and recorder, replacing any earlier ones. stop tears them
// down, so isRecording is false after stop, and a second stop throws.
class QtAudioRecorder final : public platform::AudioRecorder {
public:
    QCoro::Task<> start(QString path) override {
        session_ = std::make_unique<QMediaCaptureSession>();
        input_ = std::make_unique<QAudioInput>();
        recorder_ = std::make_unique<QMediaRecorder>();
        session_->setAudioInput(input_.get());
        session_->setRecorder(recorder_.get());
        QMediaFormat format;
        format.setFileFormat(QMediaFormat::Mpeg4Audio);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        recorder_->setMediaFormat(format);
        recorder_->setOutputLocation(QUrl::fromLocalFile(path));
        recorder_->record();
        // A failure that record() reports at once through error() is thrown as Unavailable from
        // start.
        if (recorder_->error() != QMediaRecorder::NoError)
            throw platform::Unavailable(recorder_->errorString().toStdString());
        co_return;
    }
    QCoro::Task<QString> stop() override {
        if (!recorder_) throw platform::Unavailable("not recording");
        recorder_->stop();
        // Stopping may finish later, so this waits for the next state change before reading
        // actualLocation, which gives the file the recorder actually wrote.
        if (recorder_->recorderState() != QMediaRecorder::StoppedState)
            co_await qCoro(recorder_.get(), &QMediaRecorder::recorderStateChanged);
        const QString path = recorder_->actualLocation().toLocalFile();
        // Releases the recorder, then the input, then the session, the reverse of the order start
        // built them in.
        recorder_.reset();
        input_.reset();
        session_.reset();
        co_return path;
    }
    bool isRecording() const override {
        return recorder_ && recorder_->recorderState() == QMediaRecorder::RecordingState;
    }

private:
    std::unique_ptr<QMediaCaptureSession> session_;
    std::unique_ptr<QAudioInput> input_;
    std::unique_ptr<QMediaRecorder> recorder_;
};

class QtAudio final : public desktop_plugins::Audio {
public:
    std::unique_ptr<platform::AudioRecorder> recorder() override { return std::make_unique<QtAudioRecorder>(); }
};

}  // namespace

// The plugin's single entry point. The static lives until the process ends, and the pointer is
// cast to Audio* so that desktop_plugins::get<Audio> converts the void* back to that same
// interface.
extern "C" __attribute__((visibility("default"))) void* kavrel_plugin_facility() {
    static QtAudio audio;
    return static_cast<desktop_plugins::Audio*>(&audio);
}
