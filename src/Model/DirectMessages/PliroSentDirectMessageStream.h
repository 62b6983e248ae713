#pragma once

// The messages the account's user sent; every one is read.

#include "PliroDirectMessageStream.h"

class PliroSentDirectMessageStream : public PliroDirectMessageStream {
public:
    QString className() const override { return QStringLiteral("PliroSentDirectMessageStream"); }
    bool forceReadBit() const override { return true; }

protected:
    bool _loadNewer() override;
    bool _loadOlder() override;
};
