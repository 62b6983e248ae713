#pragma once

// The common base of statuses, comments, likes and placeholder rows: ID, time,
// text, author, pictures, the reading and highlighting flags, and one layout
// cache per column. Equal and ordered by the unsigned ID.

#include "PliroModel.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class PliroLayoutCache;
class PliroPicture;
class PliroUser;

class PliroBaseStatus : public PliroModel {
    PLIRO_MODEL_CLASS(PliroBaseStatus, PliroModel)
public:
    PliroBaseStatus();
    ~PliroBaseStatus() override;

    bool updateWithJSONDictionary(const PliroJSONObject &dictionary) override;
    static QString defaultJSONArrayRootKey() { return QStringLiteral("statuses"); }
    static QString defaultJSONObjectRootKey() { return QStringLiteral("status"); }
    static QStringList ignoredCodingProperties() { return {QStringLiteral("layoutCaches")}; }
    static PliroCodingTable ownCodingProperties();

    virtual bool isComment() const { return false; }
    virtual bool canHaveConversation() const { return false; }
    virtual bool canReply() const { return true; }
    // The nested item shown inside this one, or null.
    virtual std::shared_ptr<PliroBaseStatus> quotedBaseStatus() const { return nullptr; }
    virtual bool isDummy() const { return false; }
    virtual bool isGap() const { return false; }
    // The account's user is this status's author.
    bool isMine() const override;

    // "@name:text" for a quoted status whose author has a screen name, else the text.
    QString displayPlainText() const;

    // -1, 0 or 1 by sid as unsigned numbers, ascending.
    int compare(const PliroBaseStatus &other) const;
    // The same object, or any status-family object with the same sid.
    bool isEqual(const foundation::Object *other) const override;

    // The column's cache, created empty on first request; null for a null identifier.
    std::shared_ptr<PliroLayoutCache> layoutCacheWithIdentifier(const QString &identifier);
    void removeLayoutCacheWithIdentifier(const QString &identifier);
    // One entry per column identifier, in the order first asked for.
    using LayoutCacheList = std::vector<std::pair<QString, std::shared_ptr<PliroLayoutCache>>>;
    const LayoutCacheList &layoutCaches() const { return layoutCaches_; }

    uint64_t sid() const { return sid_; }
    void setSid(uint64_t v) { sid_ = v; }
    // Seconds since 1970.
    int64_t createdAt() const { return createdAt_; }
    void setCreatedAt(int64_t v) { createdAt_ = v; }
    virtual QString text() const { return text_; }
    void setText(const QString &v) { text_ = v; }
    std::shared_ptr<PliroUser> user() const { return user_; }
    void setUser(const std::shared_ptr<PliroUser> &v) { user_ = v; }
    const QString &thumbnailPic() const { return shownPictures().thumbnailPic; }
    void setThumbnailPic(const QString &v) {
        if (pictures_ || !v.isNull()) pictures().thumbnailPic = v;
    }
    const QString &middlePic() const { return shownPictures().middlePic; }
    void setMiddlePic(const QString &v) {
        if (pictures_ || !v.isNull()) pictures().middlePic = v;
    }
    const QString &originalPic() const { return shownPictures().originalPic; }
    void setOriginalPic(const QString &v) {
        if (pictures_ || !v.isNull()) pictures().originalPic = v;
    }
    // Empty when the status has no pictures.
    const std::vector<std::shared_ptr<PliroPicture>> &pics() const { return shownPictures().pics; }
    void setPics(std::vector<std::shared_ptr<PliroPicture>> v) {
        if (pictures_ || !v.empty()) pictures().pics = std::move(v);
    }
    // Nested in another item and shown inside it.
    bool quoted() const { return quoted_; }
    void setQuoted(bool v) { quoted_ = v; }
    bool wasSeen() const { return wasSeen_; }
    void setWasSeen(bool v) { wasSeen_ = v; }
    bool isSpecial() const { return isSpecial_; }
    void setIsSpecial(bool v) { isSpecial_ = v; }
    bool isTopStatus() const { return isTopStatus_; }
    void setIsTopStatus(bool v) { isTopStatus_ = v; }
    bool isAdvertisement() const { return isAdvertisement_; }
    void setIsAdvertisement(bool v) { isAdvertisement_ = v; }
    bool mentionedMe() const { return mentionedMe_; }
    void setMentionedMe(bool v) { mentionedMe_ = v; }

private:
    uint64_t sid_ = 0;
    int64_t createdAt_ = 0;
    QString text_;
    std::shared_ptr<PliroUser> user_;
    struct Pictures {
        QString thumbnailPic;
        QString middlePic;
        QString originalPic;
        std::vector<std::shared_ptr<PliroPicture>> pics;
    };
    // Made with the first picture and kept: most kept statuses have none, and
    // every one would hold these members. A copied status gets its own.
    struct PicturesPart {
        std::unique_ptr<Pictures> part;
        PicturesPart() = default;
        PicturesPart(const PicturesPart &other) { *this = other; }
        PicturesPart &operator=(const PicturesPart &other) {
            if (this != &other) part = other.part ? std::make_unique<Pictures>(*other.part) : nullptr;
            return *this;
        }
        explicit operator bool() const { return bool(part); }
    };
    PicturesPart pictures_;
    Pictures &pictures() {
        if (!pictures_.part) pictures_.part = std::make_unique<Pictures>();
        return *pictures_.part;
    }
    const Pictures &shownPictures() const { return pictures_.part ? *pictures_.part : noPictures(); }
    static const Pictures &noPictures();
    bool quoted_ = false;
    bool wasSeen_ = false;
    bool isSpecial_ = false;
    bool isTopStatus_ = false;
    bool isAdvertisement_ = false;
    bool mentionedMe_ = false;
    // A list, not a tree: a status is shown in one or two columns, and every kept
    // status holds this.
    LayoutCacheList layoutCaches_;
};
