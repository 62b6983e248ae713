#pragma once

// The measured cell layout of one status for one column. The four keys (width,
// font size, thumbnail preference, side placement) tell whether the rest is
// still valid; the status list refills it when one of them changes. Never archived.

#include "Geometry.h"
#include "Object.h"

#include <cstdint>

class PliroLayoutCache : public foundation::Object {
public:
    PliroLayoutCache() = default;

    QString className() const override { return QStringLiteral("PliroLayoutCache"); }

    double width() const { return width_; }
    void setWidth(double v) { width_ = v; }
    int8_t fontSize() const { return fontSize_; }
    void setFontSize(int8_t v) { fontSize_ = v; }
    bool showThumb() const { return showThumb_; }
    void setShowThumb(bool v) { showThumb_ = v; }
    bool placeThumbOnSide() const { return placeThumbOnSide_; }
    void setPlaceThumbOnSide(bool v) { placeThumbOnSide_ = v; }
    double textHeight() const { return textHeight_; }
    void setTextHeight(double v) { textHeight_ = v; }
    double textHeightOfQuotedStatus() const { return textHeightOfQuotedStatus_; }
    void setTextHeightOfQuotedStatus(double v) { textHeightOfQuotedStatus_ = v; }
    double height() const { return height_; }
    void setHeight(double v) { height_ = v; }
    // Rectangles in row coordinates: origin at the top left, y growing downwards.
    const foundation::Rect &textFrame() const { return textFrame_; }
    void setTextFrame(const foundation::Rect &v) { textFrame_ = v; }
    const foundation::Rect &quotedTextFrame() const { return quotedTextFrame_; }
    void setQuotedTextFrame(const foundation::Rect &v) { quotedTextFrame_ = v; }
    const foundation::Rect &quoteLineFrame() const { return quoteLineFrame_; }
    void setQuoteLineFrame(const foundation::Rect &v) { quoteLineFrame_ = v; }
    const foundation::Rect &imageContentViewFrame() const { return imageContentViewFrame_; }
    void setImageContentViewFrame(const foundation::Rect &v) { imageContentViewFrame_ = v; }

private:
    double width_ = 0;
    int8_t fontSize_ = 0;
    bool showThumb_ = false;
    bool placeThumbOnSide_ = false;
    double textHeight_ = 0;
    double textHeightOfQuotedStatus_ = 0;
    double height_ = 0;
    foundation::Rect textFrame_;
    foundation::Rect quotedTextFrame_;
    foundation::Rect quoteLineFrame_;
    foundation::Rect imageContentViewFrame_;
};
