// Animated vectors (the mascot) with rlottie.
#include <rlottie.h>

#include "platform/desktop_plugins.h"

namespace {

// Owns one parsed rlottie animation and forwards each query and frame render to it.
class RlottieAnimation final : public desktop_plugins::LottieAnimation {
public:
    explicit RlottieAnimation(std::unique_ptr<rlottie::Animation> animation) : animation_(std::move(animation)) {}
    size_t totalFrames() const override { return animation_->totalFrame(); }
    double frameRate() const override { return animation_->frameRate(); }
    double duration() const override { return animation_->duration(); }
    // Renders synchronously into the target's own pixels. The target must use 32 bits per pixel,
    // because its bits are handed over as uint32_t words. The target's bytesPerLine is passed as
    // the row stride, so padded rows are handled.
    void render(size_t frame, QImage& target) override {
        rlottie::Surface surface(reinterpret_cast<uint32_t*>(target.bits()), size_t(target.width()),
                                 size_t(target.height()), size_t(target.bytesPerLine()));
        animation_->renderSync(frame, surface);
    }

private:
    std::unique_ptr<rlottie::Animation> animation_;
};

class Rlottie final : public desktop_plugins::Lottie {
public:
    std::shared_ptr<desktop_plugins::LottieAnimation> load(const QByteArray& json, const QString& key) override {
        // Passes no resource path and turns caching off, so each call parses the JSON anew.
        auto animation = rlottie::Animation::loadFromData(json.toStdString(), key.toStdString(), "", false);
        // JSON that rlottie cannot load yields nullptr, so callers must check the result.
        if (!animation) return nullptr;
        return std::make_shared<RlottieAnimation>(std::move(animation));
    }
};

}  // namespace

// One loader for the whole process, cast to the interface before it is returned as void*.
extern "C" __attribute__((visibility("default"))) void* kavrel_plugin_facility() {
    static Rlottie lottie;
    return static_cast<desktop_plugins::Lottie*>(&lottie);
}
