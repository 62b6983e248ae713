#pragma once

// The expansion of one short link of the service: the short and the long
// address, the service's link type, and two values worked out from the long
// address when the answer arrives: the site number of its host (by the
// host-suffix table of the settings) and a derived type that marks pages of
// some video sites as video.

#include "PliroModel.h"

#include <QString>

#include <cstdint>

class PliroExpandedURL : public PliroModel {
    PLIRO_MODEL_CLASS(PliroExpandedURL, PliroModel)
public:
    static QString defaultJSONArrayRootKey() { return QStringLiteral("urls"); }
    static QString defaultJSONObjectRootKey() { return QStringLiteral("url"); }
    static PliroCodingTable ownCodingProperties();

    // Reads the members, then computes `site` and `derivedType` from the long address.
    bool updateWithJSONDictionary(const PliroJSONObject &dictionary) override;

    // The site number (1 to 27) of an address's host, or 0: the first table suffix
    // the host ends with decides, and it counts only when it is the whole host or
    // follows a ".".
    static int64_t siteForURL(const QString &address);

    QString shortURL() const { return shortURL_; }
    void setShortURL(const QString &v) { shortURL_ = v; }
    QString originalURL() const { return originalURL_; }
    void setOriginalURL(const QString &v) { originalURL_ = v; }
    int64_t type() const { return type_; }
    void setType(int64_t v) { type_ = v; }
    bool result() const { return result_; }
    void setResult(bool v) { result_ = v; }
    int64_t site() const { return site_; }
    void setSite(int64_t v) { site_ = v; }
    int64_t derivedType() const { return derivedType_; }
    void setDerivedType(int64_t v) { derivedType_ = v; }

    // A recognised video page (derived type 1).
    bool isVideo() const { return derivedType_ == 1; }
    bool canPlay() const { return isVideo(); }
    // The short title of the link's button: the site's name (its video form for a
    // video link) or the kind of link, "网页链接" when neither says anything.
    QString attachmentTitle() const;

    QString description() const override;

private:
    QString shortURL_;
    QString originalURL_;
    int64_t type_ = 0;
    bool result_ = true;
    int64_t site_ = 0;
    int64_t derivedType_ = 0;
};
