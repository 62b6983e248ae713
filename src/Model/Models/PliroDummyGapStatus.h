#pragma once

// The placeholder of a gap row; `loading` while its missing statuses load.

#include "PliroDummyStatus.h"

class PliroDummyGapStatus : public PliroDummyStatus {
    PLIRO_MODEL_CLASS(PliroDummyGapStatus, PliroDummyStatus)
public:
    static PliroCodingTable ownCodingProperties();

    bool isGap() const override { return true; }
    bool loading() const { return loading_; }
    void setLoading(bool v) { loading_ = v; }

private:
    bool loading_ = false;
};
