/*
 * Reads a CBOR archive back into objects. The envelope is checked first and its object table
 * loaded; the root and each nested reference are then indexes into that table. Resolving one makes
 * a fresh instance and calls its initWithCoder, which reads its fields through the decode methods.
 * These look only at the map on top of a stack, so outside initWithCoder they give defaults. A
 * state per entry lets shared references yield one result and stops cycles. Missing or mistyped
 * values become null, zero or default-constructed results, not errors.
 */
#include "KeyedArchiver.h"

#include "ArchiveFormat.h"
#include "ClassRegistry.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace foundation {

using namespace archive;

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

// The value of a positive bignum of at most eight significant bytes; saturates above.
std::optional<uint64_t> bigUnsigned(const QCborValue &v) {
    if (!v.isTag() || v.tag() != kTagBigUnsigned) return std::nullopt;
    const QCborValue inner = v.taggedValue();
    if (!inner.isByteArray()) return std::nullopt;
    const QByteArray bytes = inner.toByteArray();
    uint64_t value = 0;
    for (char c : bytes) {
        // Adding a byte multiplies by 256, so the value must be below 2^56 before the shift.
        // Leading zeros cost nothing: 00 01 and seven zero bytes give 2^56, while 01 and eight
        // zero bytes saturate at the ninth byte.
        if (value > (std::numeric_limits<uint64_t>::max() >> 8)) return std::numeric_limits<uint64_t>::max();
        value = (value << 8) | uint8_t(c);
    }
    return value;
}

// Takes a plain integer, a boolean as 1 or 0, or a positive bignum clamped to the int64 maximum. A
// double gives nothing, so 3.0 is not read as 3.
std::optional<int64_t> signedInteger(const QCborValue &v) {
    if (v.isInteger()) return v.toInteger();
    if (v.isBool()) return v.toBool() ? 1 : 0;
    if (auto u = bigUnsigned(v)) return *u > uint64_t(kInt64Max) ? kInt64Max : int64_t(*u);
    return std::nullopt;
}

// Integers are accepted too, so a coordinate stored as 12 reads as 12.0. Booleans are refused
// here, unlike in signedInteger.
std::optional<double> number(const QCborValue &v) {
    if (v.isDouble()) return v.toDouble();
    if (v.isInteger()) return double(v.toInteger());
    if (auto u = bigUnsigned(v)) return double(*u);
    return std::nullopt;
}

// The numbers of a tagged geometry value, or nothing when the value is another kind.
template <size_t N> std::optional<std::array<double, N>> numbers(const QCborValue &v, QCborTag tag) {
    if (!v.isTag() || v.tag() != tag) return std::nullopt;
    const QCborValue inner = v.taggedValue();
    if (!inner.isArray()) return std::nullopt;
    const QCborArray array = inner.toArray();
    // The count must match exactly and each element must be a number; otherwise the whole value is
    // refused, never partly filled.
    if (array.size() != qsizetype(N)) return std::nullopt;
    std::array<double, N> out{};
    for (size_t i = 0; i < N; ++i) {
        auto n = number(array.at(qsizetype(i)));
        if (!n) return std::nullopt;
        out[i] = *n;
    }
    return out;
}

// Nesting deeper than kMaxValueDepth becomes an invalid variant, which bounds the recursion. A
// list item that cannot be converted leaves an invalid variant in its place, so later items keep
// their positions; map entries with non-string keys are dropped.
QVariant plainVariant(const QCborValue &v, int depth) {
    if (depth > kMaxValueDepth) return QVariant();
    switch (v.type()) {
    case QCborValue::Integer:
        return QVariant(qlonglong(v.toInteger()));
    case QCborValue::Double:
        return QVariant(v.toDouble());
    case QCborValue::True:
    case QCborValue::False:
        return QVariant(v.toBool());
    case QCborValue::String:
        return QVariant(v.toString());
    case QCborValue::ByteArray:
        return QVariant(v.toByteArray());
    case QCborValue::Array: {
        QVariantList list;
        const QCborArray array = v.toArray();
        list.reserve(array.size());
        for (const QCborValue &item : array)
            list.append(plainVariant(item, depth + 1));
        return list;
    }
    case QCborValue::Map: {
        QVariantMap map;
        const QCborMap m = v.toMap();
        for (auto it = m.constBegin(); it != m.constEnd(); ++it)
            if (it.key().isString()) map.insert(it.key().toString(), plainVariant(it.value(), depth + 1));
        return map;
    }
    default:
        // A bignum arrives as a tag, not as an Integer, and stays unsigned here instead of being
        // clamped to the signed range.
        if (auto u = bigUnsigned(v)) return QVariant(qulonglong(*u));
        return QVariant();
    }
}

enum class State : uint8_t { Pending, Decoding, Done };

} // namespace

struct KeyedUnarchiver::Impl {
    // This array, decoded and state run in parallel: open gives them one length, and a reference's
    // number indexes all three.
    QCborArray objects;
    std::vector<ObjectRef> decoded;
    std::vector<State> state;
    // The value containers of the objects being decoded, innermost last.
    std::vector<QCborMap> stack;

    QCborValue value(const QString &key) const {
        if (stack.empty()) return QCborValue();
        return stack.back().value(key);
    }

    // Resolves a reference, decoding its entry on first use; initWithCoder can re-enter this
    // method through decodeObject. If entries 0 and 1 both refer to entry 2, the first reference
    // decodes it and the second gets the same pointer from decoded.
    ObjectRef object(KeyedUnarchiver &coder, const QCborValue &ref) {
        if (!ref.isTag() || ref.tag() != kTagObject) return nullptr;
        const QCborValue index = ref.taggedValue();
        if (!index.isInteger()) return nullptr;
        const qint64 i = index.toInteger();
        if (i < 0 || i >= objects.size()) return nullptr;
        const size_t at = size_t(i);
        switch (state[at]) {
        case State::Done:
            return decoded[at];
        case State::Decoding: // a cycle: the object is not ready to be handed out
            return nullptr;
        case State::Pending:
            break;
        }
        state[at] = State::Done; // whatever happens below, this entry is decided once
        // Each object being decoded holds one stack level, so this bounds the recursion. As with
        // the early returns below, the entry is already Done with a null result, and later
        // references get null too.
        if (stack.size() >= size_t(kMaxObjectDepth)) return nullptr;

        const QCborValue entry = objects.at(i);
        if (!entry.isMap()) return nullptr;
        const QCborMap map = entry.toMap();
        const QCborValue className = map.value(kClassKey);
        const QCborValue values = map.value(kValuesKey);
        if (!className.isString() || !values.isMap()) return nullptr;
        ObjectRef fresh = ClassRegistry::make(className.toString());
        auto *coding = dynamic_cast<Coding *>(fresh.get());
        if (!coding) return nullptr;

        state[at] = State::Decoding;
        // The push makes this object's map the one the decode methods read. The pop brings back
        // the enclosing object's map, so that object can go on reading its own keys after a nested
        // decodeObject.
        stack.push_back(values.toMap());
        ObjectRef result = coding->initWithCoder(coder, fresh);
        stack.pop_back();
        state[at] = State::Done;
        // The answer may be a substitute or null; storing it, not the fresh object, makes later
        // references agree with the first.
        decoded[at] = result;
        return result;
    }

    // Order is kept, but references that resolve to null are left out, so the result can be
    // shorter than the array.
    std::vector<ObjectRef> objectList(KeyedUnarchiver &coder, const QCborValue &v) {
        std::vector<ObjectRef> out;
        if (!v.isArray()) return out;
        for (const QCborValue &ref : v.toArray())
            if (auto o = object(coder, ref)) out.push_back(std::move(o));
        return out;
    }

    // The archive's root, or undefined when the data is not an archive of ours.
    static QCborValue open(const QByteArray &data, Impl &impl) {
        QCborStreamReader reader(data);
        const QCborValue top = QCborValue::fromCbor(reader);
        if (reader.lastError() != QCborError::NoError || reader.currentOffset() != data.size())
            return QCborValue();
        if (!top.isMap()) return QCborValue();
        const QCborMap map = top.toMap();
        const QCborValue format = map.value(kFormatKey);
        const QCborValue objects = map.value(kObjectsKey);
        if (!format.isInteger() || format.toInteger() != kFormat || !objects.isArray()) return QCborValue();
        // The tables are filled only once the envelope is accepted; after a refusal they stay
        // empty and the undefined root decodes to nothing.
        impl.objects = objects.toArray();
        impl.decoded.assign(size_t(impl.objects.size()), nullptr);
        impl.state.assign(size_t(impl.objects.size()), State::Pending);
        return map.value(kRootKey);
    }
};

KeyedUnarchiver::KeyedUnarchiver(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
KeyedUnarchiver::~KeyedUnarchiver() = default;

ObjectRef KeyedUnarchiver::unarchiveObject(const QByteArray &data) {
    auto impl = std::make_unique<Impl>();
    const QCborValue root = Impl::open(data, *impl);
    KeyedUnarchiver coder(std::move(impl));
    return coder.impl_->object(coder, root);
}

std::vector<ObjectRef> KeyedUnarchiver::unarchiveArray(const QByteArray &data, bool *ok,
                                                       qsizetype *elements) {
    auto impl = std::make_unique<Impl>();
    const QCborValue root = Impl::open(data, *impl);
    // This reports only that the root is an array. With three elements of which one resolves to
    // null, ok is true, elements is 3 and the returned list holds two.
    if (ok) *ok = root.isArray();
    if (elements) *elements = root.isArray() ? root.toArray().size() : 0;
    KeyedUnarchiver coder(std::move(impl));
    return coder.impl_->objectList(coder, root);
}

bool KeyedUnarchiver::containsKey(const QString &key) const {
    // Tests presence, not type, so a caller can tell a stored 0 from a missing key.
    return !impl_->stack.empty() && impl_->stack.back().contains(key);
}

ObjectRef KeyedUnarchiver::decodeObject(const QString &key) {
    return impl_->object(*this, impl_->value(key));
}

std::vector<ObjectRef> KeyedUnarchiver::decodeObjects(const QString &key) {
    return impl_->objectList(*this, impl_->value(key));
}

QString KeyedUnarchiver::decodeString(const QString &key) {
    const QCborValue v = impl_->value(key);
    if (!v.isString()) return QString();
    // Qt answers an empty text as a null one; a written empty text must stay non-null.
    const QString s = v.toString();
    return s.isNull() ? QStringLiteral("") : s;
}

bool KeyedUnarchiver::decodeBool(const QString &key) {
    auto v = signedInteger(impl_->value(key));
    return v && *v != 0;
}

int32_t KeyedUnarchiver::decodeInt32(const QString &key) {
    auto v = signedInteger(impl_->value(key));
    if (!v) return 0;
    // 5000000000 reads as 2147483647 instead of wrapping to 705032704.
    return int32_t(
        std::clamp<int64_t>(*v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t KeyedUnarchiver::decodeInt64(const QString &key) {
    return signedInteger(impl_->value(key)).value_or(0);
}

uint64_t KeyedUnarchiver::decodeUInt64(const QString &key) {
    const QCborValue v = impl_->value(key);
    // The bignum comes first because signedInteger would clamp it, turning 2^63 into 2^63 - 1.
    // Negative integers give 0.
    if (auto u = bigUnsigned(v)) return *u;
    auto s = signedInteger(v);
    return s && *s > 0 ? uint64_t(*s) : 0;
}

double KeyedUnarchiver::decodeDouble(const QString &key) {
    return number(impl_->value(key)).value_or(0.0);
}

QByteArray KeyedUnarchiver::decodeBytes(const QString &key) {
    const QCborValue v = impl_->value(key);
    if (!v.isByteArray()) return QByteArray();
    const QByteArray b = v.toByteArray();
    return b.isNull() ? QByteArray("") : b;
}

QVariant KeyedUnarchiver::decodeVariant(const QString &key) {
    return plainVariant(impl_->value(key), 0);
}

Rect KeyedUnarchiver::decodeRect(const QString &key) {
    auto n = numbers<4>(impl_->value(key), kTagRect);
    return n ? Rect((*n)[0], (*n)[1], (*n)[2], (*n)[3]) : Rect();
}

Point KeyedUnarchiver::decodePoint(const QString &key) {
    auto n = numbers<2>(impl_->value(key), kTagPoint);
    return n ? Point((*n)[0], (*n)[1]) : Point();
}

Size KeyedUnarchiver::decodeSize(const QString &key) {
    auto n = numbers<2>(impl_->value(key), kTagSize);
    return n ? Size((*n)[0], (*n)[1]) : Size();
}

Range KeyedUnarchiver::decodeRange(const QString &key) {
    const QCborValue v = impl_->value(key);
    if (!v.isTag() || v.tag() != kTagRange || !v.taggedValue().isArray()) return Range();
    const QCborArray a = v.taggedValue().toArray();
    // Only plain integers are taken, unlike in the other geometry values, so numbers above 2^53
    // are not rounded through a double.
    if (a.size() != 2 || !a.at(0).isInteger() || !a.at(1).isInteger()) return Range();
    return Range(qsizetype(a.at(0).toInteger()), qsizetype(a.at(1).toInteger()));
}

EdgeInsets KeyedUnarchiver::decodeEdgeInsets(const QString &key) {
    auto n = numbers<4>(impl_->value(key), kTagEdgeInsets);
    return n ? EdgeInsets((*n)[0], (*n)[1], (*n)[2], (*n)[3]) : EdgeInsets();
}

} // namespace foundation
