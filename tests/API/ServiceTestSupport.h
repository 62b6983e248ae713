#pragma once

// A running stand-in of the service for one test, the client's settings pointed
// at it, and helpers to wait for answers that travel over real HTTP.

#include "Object.h"
#include "PliroCallback.h"
#include "PliroHTTPRequest.h"
#include "Server.h"
#include "ServiceSettings.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace servicetest {

using testsupport::waitFor;

// Lets queued work run without waiting for anything in particular.
inline void spin(int turns = 20) {
    for (int i = 0; i < turns; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Everything a callback delivered.
struct Delivery {
    std::vector<foundation::ObjectRef> results;
    std::vector<foundation::ObjectRef> infos;
    size_t count() const { return results.size(); }
    foundation::ObjectRef last() const { return results.empty() ? nullptr : results.back(); }
    template <class T> std::shared_ptr<T> lastAs() const { return std::dynamic_pointer_cast<T>(last()); }
};

inline PliroCallbackRef recordingCallback(const std::shared_ptr<Delivery> &delivery,
                                          foundation::ObjectRef info = nullptr) {
    return PliroCallbackForBlock(
        [delivery](const foundation::ObjectRef &result, const foundation::ObjectRef &i) {
            delivery->results.push_back(result);
            delivery->infos.push_back(i);
        },
        std::move(info));
}

inline QString q(const std::string &s) {
    return QString::fromStdString(s);
}
inline std::string s(const QString &q) {
    return q.toStdString();
}

class LiveService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.lastError();
        const QByteArray settings = QByteArray::fromStdString(server.settingsJson().dump());
        foundation::ServiceSettings::overrideForTests(QJsonDocument::fromJson(settings).object());
    }
    void TearDown() override {
        // Idle keep-alive connections would hold the server's stop until they time out.
        PliroHTTPRequest::sharedNetworkManager().clearConnectionCache();
        server.stop();
        foundation::ServiceSettings::overrideForTests(QJsonObject());
    }
    QString apiRoot() const { return q(server.apiRoot()); }
    QString url(const std::string &pathFromBase) const { return q(server.baseUrl() + pathFromBase); }

    sandbox::Server server;
};

} // namespace servicetest
