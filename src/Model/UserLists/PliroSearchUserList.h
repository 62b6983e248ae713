#pragma once

// The users found by a keyword, paged by page number through the privileged
// token. The first page is asked for as page 0 and counts as page 1.

#include "PliroUserUserList.h"

#include <QString>

#include <cstdint>

class PliroSearchUserList : public PliroUserUserList {
public:
    QString className() const override { return QStringLiteral("PliroSearchUserList"); }

    QString keyword() const { return keyword_; }
    void setKeyword(const QString &keyword) { keyword_ = keyword; }
    // The last page loaded; 0 before the first answer.
    int64_t loadedPage() const { return loadedPage_; }
    void setLoadedPage(int64_t page) { loadedPage_ = page; }

    void didAddUsers(const Users &users, bool prepend) override;

    // As the base, plus "keyword".
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

protected:
    void _loadNewer() override;
    void _loadOlder() override;

private:
    QString keyword_;
    int64_t loadedPage_ = 0;
};
