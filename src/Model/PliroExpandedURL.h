#pragma once

// The expansion of one short link. So far only its place in the model family
// (root keys "urls" and "url"); its fields and site table join it later.

#include "PliroModel.h"

class PliroExpandedURL : public PliroModel {
    PLIRO_MODEL_CLASS(PliroExpandedURL, PliroModel)
public:
    static QString defaultJSONArrayRootKey() { return QStringLiteral("urls"); }
    static QString defaultJSONObjectRootKey() { return QStringLiteral("url"); }
};
