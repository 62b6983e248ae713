#pragma once

// One server suggestion for completing a mention.

#include "Object.h"

#include <QJsonArray>

#include <cstdint>
#include <memory>
#include <vector>

class PliroUserMentionSuggestion : public foundation::Object {
public:
    QString className() const override { return QStringLiteral("PliroUserMentionSuggestion"); }

    // One suggestion per record, in order, keeping those whose user ID is not 0.
    static std::vector<std::shared_ptr<PliroUserMentionSuggestion>>
    suggestionsWithJSONArray(const QJsonArray &records);

    uint64_t userID() const { return userID_; }
    const QString &screenName() const { return screenName_; }
    const QString &remark() const { return remark_; }

private:
    uint64_t userID_ = 0;
    QString screenName_;
    QString remark_;
};
