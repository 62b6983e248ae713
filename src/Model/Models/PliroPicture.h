#pragma once

// One picture of a status. The middle and original URLs fall back to the
// thumbnail URL with its size folder replaced.

#include "PliroModel.h"

class PliroPicture : public PliroModel {
    PLIRO_MODEL_CLASS(PliroPicture, PliroModel)
public:
    // False (the picture is dropped) without a thumbnail URL.
    bool updateWithJSONDictionary(const PliroJSONObject &dictionary) override;
    static PliroCodingTable ownCodingProperties();

    // The same object, or a picture with an equal, non-null thumbnail URL.
    bool isEqual(const foundation::Object *other) const override;

    const QString &thumbnailImage() const { return thumbnailImage_; }
    void setThumbnailImage(const QString &v) { thumbnailImage_ = v; }
    // The stored value, else the thumbnail URL with "/thumbnail/" -> "/bmiddle/".
    QString middleImage() const;
    void setMiddleImage(const QString &v) { middleImage_ = v; }
    // The stored value, else the thumbnail URL with "/thumbnail/" -> "/large/".
    QString originalImage() const;
    void setOriginalImage(const QString &v) { originalImage_ = v; }

private:
    QString thumbnailImage_;
    QString middleImage_;
    QString originalImage_;
};
