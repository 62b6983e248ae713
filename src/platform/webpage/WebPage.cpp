#include "WebPage.h"

#include "WebEnginePage.h"

#include <mutex>

namespace webpage {

namespace {
std::mutex gFactoryMutex;
WebPage::Factory &factorySlot() {
    static auto &f = *new WebPage::Factory();
    return f;
}
} // namespace

std::shared_ptr<WebPage> WebPage::create(const QString &userAgent) {
    Factory f;
    {
        std::lock_guard lock(gFactoryMutex);
        f = factorySlot();
    }
    if (f) return f(userAgent);
    return WebEnginePage::create(userAgent);
}

void WebPage::setFactory(Factory factory) {
    std::lock_guard lock(gFactoryMutex);
    factorySlot() = std::move(factory);
}

} // namespace webpage
