#pragma once

// The declared type of a status's location. It has no members, and nothing fills it.

#include "KeyedArchiver.h"
#include "Object.h"

class PliroGeotag : public foundation::Object, public foundation::Coding {
public:
    QString className() const override { return QStringLiteral("PliroGeotag"); }
    void encodeWithCoder(foundation::KeyedArchiver &) const override {}
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &, foundation::ObjectRef self) override {
        return self;
    }
};
