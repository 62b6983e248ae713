#pragma once

// A control showing a picture loaded from a URL: a placeholder meanwhile, a
// request for the URL it already shows or loads is ignored, and a result is
// applied only while its URL is still the wanted one, so a recycled cell never
// shows the picture of a row it no longer displays. Main thread only.

#include "Control.h"
#include "Image.h"
#include "KQWebImageManager.h"

#include <QUrl>

class KQWebImageView : public toolkit::Control {
public:
    // Drawing styles of setImageWithURL(url, style).
    enum DrawingStyle : int { AvatarStyle = 1, ThumbStyle = 2 };

    explicit KQWebImageView(const foundation::Rect &frame = foundation::Rect());
    ~KQWebImageView() override;

    void setImageWithURL(const QUrl &url);
    // The placeholder argument is not used: the placeholder is always defalutPlaceholder().
    void setImageWithURL(const QUrl &url, const toolkit::ImageRef &placeholderImage);
    void setImageWithURL(const QUrl &url, int drawingStyle);
    void setImageWithURL(const QUrl &url, const QString &stylerKey, KQWebImageManager::Styler styler);
    // Shows the cached picture of the URL and style, downloading nothing.
    void setImageFromCacheWithURL(const QUrl &url, const QString &stylerKey);
    void cancelCurrentImageLoad();
    // Loads the URL of the last setImageWithURL again, in its style, when it is
    // neither shown nor loading (its load was cancelled or failed).
    void resumeImageLoad();
    bool loading() const { return imageOperation_ != nullptr; }

    const toolkit::ImageRef &image() const { return image_; }
    void setImage(const toolkit::ImageRef &image);
    // Subclasses give their placeholder picture; none here.
    virtual toolkit::ImageRef defalutPlaceholder();

    const QUrl &imageURL() const { return imageURL_; }
    void setImageURL(const QUrl &url) { imageURL_ = url; }
    bool loaded() const { return loaded_; }
    void setLoaded(bool loaded) { loaded_ = loaded; }
    const KQWebImageCombinedOperationRef &imageOperation() const { return imageOperation_; }
    void setImageOperation(KQWebImageCombinedOperationRef operation) {
        imageOperation_ = std::move(operation);
    }

    void displayLayer(toolkit::Layer &layer) override;

protected:
    // The loader asked; the shared image manager.
    virtual KQWebImageManagerRef imageManager() const;

private:
    toolkit::ImageRef image_;
    QUrl imageURL_;
    KQWebImageCombinedOperationRef imageOperation_;
    QString stylerKey_;
    KQWebImageManager::Styler styler_;
    // Counts the loads started; a completion acts only for the latest.
    uint64_t request_ = 0;
    bool loaded_ = false;
};
