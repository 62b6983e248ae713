#pragma once

// The unread counters of one poll of the remind host.

#include "PliroModel.h"

#include <cstdint>

class PliroUnread : public PliroModel {
    PLIRO_MODEL_CLASS(PliroUnread, PliroModel)
public:
    // Each counter from its member as a 32-bit integer; negative values count as 0.
    bool updateWithJSONDictionary(const PliroJSONObject &dictionary) override;
    static PliroCodingTable ownCodingProperties();
    QString description() const override;

    uint64_t newStatus() const { return newStatus_; }
    void setNewStatus(uint64_t v) { newStatus_ = v; }
    uint64_t newStatusMentions() const { return newStatusMentions_; }
    void setNewStatusMentions(uint64_t v) { newStatusMentions_ = v; }
    uint64_t newCommentMentions() const { return newCommentMentions_; }
    void setNewCommentMentions(uint64_t v) { newCommentMentions_ = v; }
    uint64_t newComments() const { return newComments_; }
    void setNewComments(uint64_t v) { newComments_ = v; }
    uint64_t newDirectMessages() const { return newDirectMessages_; }
    void setNewDirectMessages(uint64_t v) { newDirectMessages_ = v; }
    uint64_t newFollowers() const { return newFollowers_; }
    void setNewFollowers(uint64_t v) { newFollowers_ = v; }

private:
    uint64_t newStatus_ = 0;
    uint64_t newStatusMentions_ = 0;
    uint64_t newCommentMentions_ = 0;
    uint64_t newComments_ = 0;
    uint64_t newDirectMessages_ = 0;
    uint64_t newFollowers_ = 0;
};
