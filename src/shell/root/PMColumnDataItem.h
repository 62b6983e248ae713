#pragma once

// One item of the column file: the archive of one column's root screen, kept
// as bytes so that a screen that no longer decodes costs only its own item.

#include "KeyedArchiver.h"
#include "Object.h"

#include <QByteArray>

class PMColumnDataItem : public foundation::Object, public foundation::Coding {
public:
    PMColumnDataItem() = default;
    explicit PMColumnDataItem(QByteArray data) : data_(std::move(data)) {}

    QString className() const override { return QStringLiteral("PMColumnDataItem"); }
    const QByteArray &data() const { return data_; }

    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    QByteArray data_;
};
