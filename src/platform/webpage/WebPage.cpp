#include "WebPage.h"

#include "Dispatch.h"
#include "LazyLibrary.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>
#include <mutex>

namespace webpage {

namespace {

std::mutex gFactoryMutex;
WebPage::Factory &factorySlot() {
    static auto &f = *new WebPage::Factory();
    return f;
}

using EngineEntry = void (*)(const QString &, std::shared_ptr<WebPage> &);

QByteArray enginePath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&enginePath), &info) || !info.dli_fname) return QByteArray();
    const QString path = QFileInfo(QString::fromLocal8Bit(info.dli_fname))
                             .absoluteDir()
                             .filePath(QStringLiteral(PLIRO_WEBENGINE_MODULE));
    return QFile::encodeName(path);
}

// The engine's library beside this one, opened once and kept: QtWebEngine and
// Chromium are some hundred megabytes of mappings that only a video link needs.
EngineEntry engineEntry() {
    static EngineEntry entry = nullptr;
    static auto &library = *new foundation::LazyLibrary(
        enginePath(), QStringLiteral("web pages"),
        [](foundation::LazyLibrary::Symbols &resolve) { return resolve("pliroCreateWebEnginePage", entry); });
    return library.load() ? entry : nullptr;
}

// Without the engine: a page that loads nothing and answers every evaluation
// with "", so a resolution ends by its own time-out.
class UnavailablePage : public WebPage {
public:
    void load(const QString &) override {}
    void stop() override {}
    void blank() override {}
    void evaluate(const QString &, Answer answer) override {
        std::weak_ptr<foundation::Object> weak = shared_from_this();
        foundation::dispatch::mainAsync([weak, answer = std::move(answer)] {
            if (!weak.expired()) answer(QString());
        });
    }
};

} // namespace

std::shared_ptr<WebPage> WebPage::create(const QString &userAgent) {
    Factory f;
    {
        std::lock_guard lock(gFactoryMutex);
        f = factorySlot();
    }
    if (f) return f(userAgent);
    std::shared_ptr<WebPage> page;
    if (const EngineEntry entry = engineEntry()) entry(userAgent, page);
    if (!page) page = std::make_shared<UnavailablePage>();
    return page;
}

void WebPage::setFactory(Factory factory) {
    std::lock_guard lock(gFactoryMutex);
    factorySlot() = std::move(factory);
}

} // namespace webpage
