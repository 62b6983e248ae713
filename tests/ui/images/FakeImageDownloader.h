#pragma once

// A downloader that records requests and answers them when the test says so,
// from a background thread, as the real one does.

#include "Dispatch.h"
#include "ImageDownloader.h"

#include <mutex>
#include <vector>

class FakeImageDownloader : public pictures::ImageDownloader {
public:
    struct Request {
        QUrl url;
        unsigned options;
        Completed completed;
        pictures::OperationRef operation;
    };

    pictures::OperationRef downloadImage(const QUrl &url, unsigned options, Progress, Completed completed,
                                         OperationFactory) override {
        auto operation = std::make_shared<pictures::Operation>();
        std::lock_guard lock(mutex);
        requests.push_back({url, options, std::move(completed), operation});
        return operation;
    }

    size_t count() {
        std::lock_guard lock(mutex);
        return requests.size();
    }
    Request at(size_t i) {
        std::lock_guard lock(mutex);
        return requests.at(i);
    }

    // Answers request `i` on a pool thread, as a finished download.
    void answer(size_t i, const QImage &image, const QByteArray &data, foundation::ErrorRef error = nullptr) {
        Request r = at(i);
        foundation::dispatch::globalAsync([r, image, data, error] {
            if (r.completed) r.completed(image, data, error, true);
        });
    }

    std::mutex mutex;
    std::vector<Request> requests;
};
