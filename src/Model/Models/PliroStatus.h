#pragma once

// A status of a timeline: the posting client, reply links, pictures with their
// fallback, and the reposted status shown quoted.

#include "PliroBaseStatus.h"

#include <QUrl>

class PliroGeotag;

class PliroStatus : public PliroBaseStatus {
    PLIRO_MODEL_CLASS(PliroStatus, PliroBaseStatus)
public:
    PliroStatus();
    ~PliroStatus() override;

    bool updateWithJSONDictionary(const PliroJSONObject &dictionary) override;
    static PliroCodingTable ownCodingProperties();
    // Marks the statuses named by the answer's "marks" (top) and "ad" (advertisement).
    static void processObjects(const std::shared_ptr<foundation::ObjectArray> &objects,
                               const std::optional<QJsonObject> &metadata);

    // The reposted status while it is treated as quoted, else null.
    std::shared_ptr<PliroBaseStatus> quotedBaseStatus() const override;
    // The status's page: the web site root, "/", the author's ID, "/", the short key.
    QUrl webLink() const;

    // The short key: the decimal ID in groups of seven digits from the right, each
    // group in base 62, inner groups padded to four characters. 0 gives "".
    static QString midFromId(uint64_t statusID);
    // A whole number in base 62 (most significant first); 0, negatives and
    // non-finite values give "".
    static QString base62FromDouble(double value);

    const QString &source() const { return source_; }
    void setSource(const QString &v) { source_ = v; }
    const QString &sourceUrl() const { return sourceUrl_; }
    void setSourceUrl(const QString &v) { sourceUrl_ = v; }
    bool favorited() const { return favorited_; }
    void setFavorited(bool v) { favorited_ = v; }
    bool liked() const { return liked_; }
    void setLiked(bool v) { liked_ = v; }
    bool truncated() const { return truncated_; }
    void setTruncated(bool v) { truncated_ = v; }
    uint64_t inReplyToStatusID() const { return inReplyToStatusID_; }
    void setInReplyToStatusID(uint64_t v) { inReplyToStatusID_ = v; }
    uint64_t inReplyToUserID() const { return inReplyToUserID_; }
    void setInReplyToUserID(uint64_t v) { inReplyToUserID_ = v; }
    const QString &inReplyToScreenname() const { return inReplyToScreenname_; }
    void setInReplyToScreenname(const QString &v) { inReplyToScreenname_ = v; }
    std::shared_ptr<PliroStatus> retweetedStatus() const { return retweetedStatus_; }
    void setRetweetedStatus(const std::shared_ptr<PliroStatus> &v) { retweetedStatus_ = v; }
    std::shared_ptr<PliroGeotag> geo() const { return geo_; }
    void setGeo(const std::shared_ptr<PliroGeotag> &v) { geo_ = v; }
    bool treatRetweetedStatusAsQuoted() const { return treatRetweetedStatusAsQuoted_; }
    void setTreatRetweetedStatusAsQuoted(bool v) { treatRetweetedStatusAsQuoted_ = v; }

private:
    QString source_;
    QString sourceUrl_;
    bool favorited_ = false;
    bool liked_ = false;
    bool truncated_ = false;
    uint64_t inReplyToStatusID_ = 0;
    uint64_t inReplyToUserID_ = 0;
    QString inReplyToScreenname_;
    std::shared_ptr<PliroStatus> retweetedStatus_;
    std::shared_ptr<PliroGeotag> geo_;
    bool treatRetweetedStatusAsQuoted_ = false;
};
