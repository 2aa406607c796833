/*
 * Keeps one process-wide set of facilities and one notice callback in function-local statics,
 * which exist from their first use whatever the order of static initialisation. install replaces
 * the whole set at once. Each accessor returns its member or throws Unavailable naming the
 * facility when that member is empty, so facilities must be installed before the first accessor
 * call. notice does nothing until setNotice has given a callback.
 */
#include "platform/platform.h"

namespace platform {

namespace {
Facilities& slot() {
    static Facilities f;
    return f;
}

template <typename T>
T& need(const std::shared_ptr<T>& p, const char* what) {
    if (!p) throw Unavailable(std::string("platform facility not registered: ") + what);
    return *p;
}
}  // namespace

namespace {
std::function<void(const QString&)>& noticeSlot() {
    static std::function<void(const QString&)> f;
    return f;
}
}  // namespace

void setNotice(std::function<void(const QString&)> f) { noticeSlot() = std::move(f); }
void notice(const QString& text) {
    if (noticeSlot()) noticeSlot()(text);
}

Facilities& get() { return slot(); }
// Replaces every member, so a member left empty in the new set clears one registered before.
void install(Facilities facilities) { slot() = std::move(facilities); }

SecureStore& secureStore() { return need(slot().secureStore, "secure store"); }
UrlLauncher& urlLauncher() { return need(slot().urlLauncher, "url launcher"); }
Share& share() { return need(slot().share, "share"); }
FilePicker& filePicker() { return need(slot().filePicker, "file picker"); }
Clipboard& clipboard() { return need(slot().clipboard, "clipboard"); }
DisplayInfo& display() { return need(slot().display, "display"); }
WindowManager& windowManager() { return need(slot().windowManager, "window manager"); }
Printers& printers() { return need(slot().printers, "printers"); }
AudioRecorder& audioRecorder() { return need(slot().audioRecorder, "audio recorder"); }
Camera& camera() { return need(slot().camera, "camera"); }
PictureSaver& pictureSaver() { return need(slot().pictureSaver, "picture saver"); }
AppVersion& appVersion() { return need(slot().appVersion, "app version"); }

}  // namespace platform
