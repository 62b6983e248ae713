#pragma once

// One picture waiting to be prefetched. Items are equal when their URL strings
// are; the priority takes no part.

#include "Object.h"

#include <QString>

#include <cstdint>
#include <memory>

class KQWebImagePrefetchItem : public foundation::Object {
public:
    KQWebImagePrefetchItem(QString imageURL, int64_t priority)
        : imageURL_(std::move(imageURL)), priority_(priority) {}
    static std::shared_ptr<KQWebImagePrefetchItem> itemWithImageURL(const QString &imageURL,
                                                                    int64_t priority) {
        return std::make_shared<KQWebImagePrefetchItem>(imageURL, priority);
    }

    bool isEqual(const KQWebImagePrefetchItem &other) const { return imageURL_ == other.imageURL_; }
    bool operator==(const KQWebImagePrefetchItem &other) const { return isEqual(other); }

    const QString &imageURL() const { return imageURL_; }
    void setImageURL(const QString &url) { imageURL_ = url; }
    // Larger is more urgent.
    int64_t priority() const { return priority_; }
    void setPriority(int64_t priority) { priority_ = priority; }

    QString description() const override;

private:
    QString imageURL_;
    int64_t priority_;
};

using KQWebImagePrefetchItemRef = std::shared_ptr<KQWebImagePrefetchItem>;
