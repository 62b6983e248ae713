// Feeds arbitrary bytes to the keyed unarchiver, both as an object archive and
// as an array archive, through a class that reads every kind of value.

#include "ClassRegistry.h"
#include "KeyedArchiver.h"

#include <cstddef>
#include <cstdint>

using namespace foundation;

namespace {

class FuzzNode : public Object, public Coding {
  public:
    QString className() const override { return QStringLiteral("FuzzNode"); }
    void encodeWithCoder(KeyedArchiver &coder) const override {}
    ObjectRef initWithCoder(KeyedUnarchiver &c, ObjectRef self) override {
        const QString k = QStringLiteral("k");
        c.containsKey(k);
        c.decodeString(k);
        c.decodeBool(k);
        c.decodeInt32(k);
        c.decodeInt64(k);
        c.decodeUInt64(k);
        c.decodeDouble(k);
        c.decodeBytes(k);
        c.decodeVariant(k);
        c.decodeRect(k);
        c.decodePoint(k);
        c.decodeSize(k);
        c.decodeRange(k);
        c.decodeEdgeInsets(k);
        c.decodeObject(QStringLiteral("o"));
        c.decodeObjects(QStringLiteral("a"));
        // Every third object stands in another, as some real decoders do.
        const int64_t pick = c.decodeInt64(QStringLiteral("r"));
        if (pick % 3 == 1) return std::make_shared<FuzzNode>();
        if (pick % 3 == 2) return nullptr;
        return self;
    }
};
const ClassRegistration<FuzzNode> registration("FuzzNode");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    KeyedUnarchiver::unarchiveObject(bytes);
    KeyedUnarchiver::unarchiveArray(bytes);
    return 0;
}
