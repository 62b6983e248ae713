#pragma once

// One like record: its ID, time and user; its text is always the localized "Like!".

#include "PliroBaseStatus.h"

class PliroLikeStatus : public PliroBaseStatus {
    PLIRO_MODEL_CLASS(PliroLikeStatus, PliroBaseStatus)
public:
    static QString defaultJSONArrayRootKey() { return QStringLiteral("attitudes"); }

    QString text() const override;
    bool canHaveConversation() const override { return false; }
    bool canReply() const override { return false; }
};
