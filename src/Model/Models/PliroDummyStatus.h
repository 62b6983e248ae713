#pragma once

// A placeholder row in a status list.

#include "PliroBaseStatus.h"

class PliroDummyStatus : public PliroBaseStatus {
    PLIRO_MODEL_CLASS(PliroDummyStatus, PliroBaseStatus)
public:
    bool isDummy() const override { return true; }
};
