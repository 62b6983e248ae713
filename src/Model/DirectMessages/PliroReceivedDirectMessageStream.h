#pragma once

// The messages the account's user received. Messages that arrive after the first
// successful load raise a desktop notification.

#include "PliroDirectMessageStream.h"

class PliroReceivedDirectMessageStream : public PliroDirectMessageStream {
public:
    QString className() const override { return QStringLiteral("PliroReceivedDirectMessageStream"); }
    void addMessages(const PliroDirectMessageList &messages) override;

protected:
    bool _loadNewer() override;
    bool _loadOlder() override;
};
