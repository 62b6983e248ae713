// Quits the moment its event loop starts, with background work of every kind
// still queued or running: the mention-completion database, transliteration,
// picture decoding and model parsing, some of it hopping back to the main
// thread. Exits as the program does (event loop, dispatch shutdown, then the
// application object and the statics) and answers 0 when the shutdown ended all
// of that work and refused what was queued afterwards.

#include "Dispatch.h"
#include "ImageDecoder.h"
#include "LocalAutocompleteDB.h"
#include "PliroAccount.h"
#include "PliroCallback.h"
#include "PliroModel.h"
#include "PliroStatus.h"
#include "PliroUser.h"
#include "Transliteration.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

using foundation::dispatch::Priority;

const QString kPinyin =
    QStringLiteral("Any - Latin; NFD; [:Nonspacing Mark:] Remove; [:Whitespace:] Remove; Lower; NFC;");

QString hanName(int i) {
    static const QString kSyllables = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
    QString name;
    for (int k = 0; k < 3; ++k)
        name += kSyllables.at((i * 7 + k * 3) % kSyllables.size());
    return name + QString::number(i);
}

QJsonObject userJSON(int i) {
    return QJsonObject{{"id", i + 1},
                       {"screen_name", hanName(i)},
                       {"name", hanName(i)},
                       {"profile_image_url", QStringLiteral("http://img.example/%1.png").arg(i)}};
}

QJsonValue statusPage(int count) {
    QJsonArray statuses;
    for (int i = 0; i < count; ++i) {
        QJsonObject status{{"id", 1000 + i},
                           {"text", QStringLiteral("状态 %1 @%2 #话题#").arg(i).arg(hanName(i + 1))},
                           {"created_at", "Tue May 31 17:46:55 +0800 2011"},
                           {"user", userJSON(i)},
                           {"thumbnail_pic", QStringLiteral("http://img.example/t%1.jpg").arg(i)}};
        status.insert("retweeted_status",
                      QJsonObject{{"id", 5000 + i}, {"text", "转发"}, {"user", userJSON(i + 7)}});
        statuses.append(status);
    }
    return QJsonObject{{"statuses", statuses}, {"total_number", count}};
}

QByteArray pictureBytes(const char *format) {
    QImage image(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

int main(int argc, char **argv) {
    // Private folders, so the database and caches touch nothing else.
    QTemporaryDir folder;
    if (!folder.isValid()) return 10;
    for (const char *name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        setenv(name, folder.path().toUtf8().constData(), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pliro-exit-probe"));

    // The mention-completion database: the schema load and batches of users.
    auto db = LocalAutocompleteDB::sharedAutocompleteDB();
    for (int batch = 0; batch < 4; ++batch) {
        std::vector<std::shared_ptr<PliroUser>> users;
        for (int i = 0; i < 150; ++i) {
            auto user = std::make_shared<PliroUser>();
            user->updateWithJSONDictionary(userJSON(batch * 150 + i));
            users.push_back(std::move(user));
        }
        db->addUsers(users);
    }

    // Transliteration on every global queue.
    for (int t = 0; t < 16; ++t)
        foundation::dispatch::globalAsync(Priority(t % 4), [t] {
            for (int i = 0; i < 400; ++i)
                foundation::transliterate(hanName(t * 400 + i), kPinyin);
        });

    // Picture decoding on global queues and on a serial queue of its own.
    const QByteArray png = pictureBytes("PNG");
    const QByteArray jpeg = pictureBytes("JPEG");
    foundation::dispatch::SerialQueue pictureQueue("exit-probe.pictures");
    for (int t = 0; t < 8; ++t) {
        foundation::dispatch::globalAsync(Priority::High, [png] { pictures::ImageDecoder::decode(png); });
        pictureQueue.async([jpeg] { pictures::ImageDecoder::decode(jpeg); });
    }

    // Model parsing for an account, answered on the main thread.
    auto account = std::make_shared<PliroAccount>()->init();
    std::atomic<int> parsed{0};
    for (int t = 0; t < 4; ++t)
        PliroModel::parseObjectsWithJSONObject<PliroStatus>(
            statusPage(300), account,
            PliroCallbackForBlock(
                [&parsed](const foundation::ObjectRef &, const foundation::ObjectRef &) { ++parsed; }));

    // A task that waits for the main thread: it finishes only if the main queue
    // keeps turning while the shutdown waits.
    std::atomic<bool> hopped{false};
    foundation::dispatch::globalAsync(
        [&hopped] { foundation::dispatch::mainSync([&hopped] { hopped = true; }); });

    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    const int code = app.exec();
    // The user's account goes while its answers are still being parsed.
    account.reset();

    const bool finished = foundation::dispatch::shutdown(120.0);
    if (!finished) {
        std::fprintf(stderr, "exit probe: work still running after shutdown\n");
        return 2;
    }
    if (!hopped) {
        std::fprintf(stderr, "exit probe: a task waiting for the main thread did not finish\n");
        return 3;
    }
    // Work queued once the shutdown began is dropped.
    std::atomic<bool> ranLater{false};
    const bool acceptedGlobal = foundation::dispatch::globalAsync([&ranLater] { ranLater = true; });
    const bool acceptedSerial = pictureQueue.async([&ranLater] { ranLater = true; });
    if (acceptedGlobal || acceptedSerial || ranLater) {
        std::fprintf(stderr, "exit probe: work queued after shutdown was taken\n");
        return 4;
    }
    std::fprintf(stderr, "exit probe: %d of 4 parses answered before the end\n", parsed.load());
    return code;
}
