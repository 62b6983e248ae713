#include "PliroUserMentionSuggestion.h"

#include "Log.h"
#include "PliroDictionaryAdditions.h"

using R = PliroDictionaryAdditions;

std::vector<std::shared_ptr<PliroUserMentionSuggestion>>
PliroUserMentionSuggestion::suggestionsWithJSONArray(const QJsonArray &records) {
    std::vector<std::shared_ptr<PliroUserMentionSuggestion>> out;
    const QString empty(QLatin1String(""));
    for (const QJsonValue &record : records) {
        if (!record.isObject()) continue;
        const QJsonObject d = record.toObject();
        auto suggestion = std::make_shared<PliroUserMentionSuggestion>();
        suggestion->userID_ = R::identifierValue(d.value(QStringLiteral("uid"))).value_or(0);
        if (suggestion->userID_ == 0) {
            foundation::log(QStringLiteral("A mention suggestion without a readable ID was left out."));
            continue;
        }
        suggestion->screenName_ = R::stringForKey(d, "nickname", empty);
        suggestion->remark_ = R::stringForKey(d, "remark", empty);
        out.push_back(std::move(suggestion));
    }
    return out;
}
