#pragma once

// The statuses found for one keyword, paged by creation time through the
// privileged token.

#include "PliroAccountStream.h"

class PliroSearchStatusesStream : public PliroAccountStream {
public:
    PliroSearchStatusesStream() = default;
    ~PliroSearchStatusesStream() override;

    QString className() const override { return QStringLiteral("PliroSearchStatusesStream"); }

    const QString &keyword() const { return keyword_; }
    void setKeyword(const QString &keyword) { keyword_ = keyword; }

    // The account prefix, "search/statuses/", the keyword, ".scrollPosition".
    QString autosaveName() const override;
    bool supportsFillingInGaps() const override { return false; }
    // Nothing is sent without a keyword.
    bool _loadNewer() override;
    bool _loadOlder() override;

    // "keyword", restored as it is (null included).
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    QString keyword_;
};
