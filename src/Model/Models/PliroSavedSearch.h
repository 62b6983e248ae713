#pragma once

// A keyword search kept by the user. Equal when keyword and type are.

#include "KeyedArchiver.h"
#include "Object.h"

#include <cstdint>

class PliroSavedSearch : public foundation::Object, public foundation::Coding {
public:
    QString className() const override { return QStringLiteral("PliroSavedSearch"); }

    const QString &keyword() const { return keyword_; }
    void setKeyword(const QString &v) { keyword_ = v; }
    int64_t type() const { return type_; }
    void setType(int64_t v) { type_ = v; }

    bool isEqual(const foundation::Object *other) const;

    // "keyword" and "type".
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    QString keyword_;
    int64_t type_ = 0;
};
