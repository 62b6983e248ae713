/*
 * Checks that object graphs survive being archived to CBOR bytes and read back, and that damaged
 * bytes yield null instead of a crash. Small test classes register themselves by name; one hands
 * its coding to lambdas, the others form graphs or answer a different object while decoding. The
 * fixture's round trip sets an encoder, archives, then sets a decoder whose expectations run
 * inside unarchiving. Because those two callbacks are static, they are shared by all instances and
 * are cleared after each test. Later tests build archives by hand from the format's keys, to reach
 * states the archiver itself does not write.
 */
#include "ArchiveFormat.h"
#include "ClassRegistry.h"
#include "KeyedArchiver.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace foundation;

namespace {

// An object whose coding is supplied by each test.
class Probe : public Object, public Coding {
  public:
    // Static because unarchiving makes its own instance, which a test has no way to reach
    // beforehand. An empty function is allowed and simply writes or reads nothing.
    static inline std::function<void(KeyedArchiver &)> encoder;
    static inline std::function<void(KeyedUnarchiver &)> decoder;
    QString className() const override { return QStringLiteral("TestProbe"); }
    void encodeWithCoder(KeyedArchiver &coder) const override {
        if (encoder) encoder(coder);
    }
    // Unarchiving uses the object returned here rather than the one it was called on, so returning
    // self keeps the instance that was made for decoding.
    ObjectRef initWithCoder(KeyedUnarchiver &coder, ObjectRef self) override {
        if (decoder) decoder(coder);
        return self;
    }
};
// Constructed during static initialization, so the class can be made by name before the first test
// runs. The name has to equal className(), since that is how an archived entry finds its class
// again.
const ClassRegistration<Probe> probeRegistration("TestProbe");

// A node of an object graph: a name, a child, and a list of children.
class Node : public Object, public Coding {
  public:
    QString name;
    std::shared_ptr<Node> child;
    std::weak_ptr<Node> back; // written as a strong reference to make cycles
    std::vector<ObjectRef> children;
    QString className() const override { return QStringLiteral("TestNode"); }
    void encodeWithCoder(KeyedArchiver &coder) const override {
        coder.encodeString(name, QStringLiteral("name"));
        coder.encodeObject(child, QStringLiteral("child"));
        coder.encodeObject(back.lock(), QStringLiteral("back"));
        // An empty list leaves no key at all; decodeObjects answers an empty list for an absent
        // key, so the two cases read back alike.
        if (!children.empty()) coder.encodeObjects(children, QStringLiteral("children"));
    }
    ObjectRef initWithCoder(KeyedUnarchiver &coder, ObjectRef self) override {
        name = coder.decodeString(QStringLiteral("name"));
        child = coder.decodeObjectOf<Node>(QStringLiteral("child"));
        // The weak pointer keeps nothing alive. After decoding, it locks only while some other
        // owner, such as a parent's child pointer, still holds the object.
        back = coder.decodeObjectOf<Node>(QStringLiteral("back"));
        children = coder.decodeObjects(QStringLiteral("children"));
        return self;
    }
};
const ClassRegistration<Node> nodeRegistration("TestNode");

// Answers one shared stand-in in its place, or null when "drop" is set.
class Replaced : public Object, public Coding {
  public:
    static std::shared_ptr<Node> standIn() {
        static auto node = [] {
            auto n = std::make_shared<Node>();
            n->name = QStringLiteral("stand-in");
            return n;
        }();
        return node;
    }
    bool drop = false;
    QString className() const override { return QStringLiteral("TestReplaced"); }
    void encodeWithCoder(KeyedArchiver &coder) const override {
        coder.encodeBool(drop, QStringLiteral("drop"));
    }
    // The freshly made instance is ignored in both branches, which makes this the case where the
    // decoded object differs from the one whose class was named in the archive.
    ObjectRef initWithCoder(KeyedUnarchiver &coder, ObjectRef) override {
        if (coder.decodeBool(QStringLiteral("drop"))) return nullptr;
        return standIn();
    }
};
const ClassRegistration<Replaced> replacedRegistration("TestReplaced");

// Encodes through the inherited Probe code but has no ClassRegistration, so it can be written and
// then not be made again on reading.
class Unregistered : public Probe {
  public:
    QString className() const override { return QStringLiteral("TestNeverRegistered"); }
};

std::shared_ptr<Node> node(const QString &name) {
    auto n = std::make_shared<Node>();
    n->name = name;
    return n;
}

class Archiver : public ::testing::Test {
  protected:
    void TearDown() override {
        // The callbacks capture locals of roundTrip and of the test by reference, so they must not
        // stay callable once those locals are gone.
        Probe::encoder = nullptr;
        Probe::decoder = nullptr;
    }
    // Archives a probe that writes with `encode`, then reads it back with `decode`.
    static void roundTrip(const std::function<void(KeyedArchiver &)> &encode,
                          const std::function<void(KeyedUnarchiver &)> &decode) {
        // Only the encoder is used while archiving. The decoder may still be the one from the
        // previous case, and it is replaced below before anything is decoded.
        Probe::encoder = encode;
        const QByteArray data = KeyedArchiver::archivedData(std::make_shared<Probe>());
        ASSERT_FALSE(data.isEmpty());
        // Proves that the checks really ran. Without it, an unarchiver that never called
        // initWithCoder would pass, since the expectations live inside the callback.
        bool decoded = false;
        Probe::decoder = [&](KeyedUnarchiver &c) {
            decoded = true;
            decode(c);
        };
        EXPECT_NE(KeyedUnarchiver::unarchive<Probe>(data), nullptr);
        EXPECT_TRUE(decoded);
    }
};

const QString k = QStringLiteral("k");
constexpr int64_t i64max = std::numeric_limits<int64_t>::max();
constexpr int64_t i64min = std::numeric_limits<int64_t>::min();
constexpr int32_t i32max = std::numeric_limits<int32_t>::max();
constexpr int32_t i32min = std::numeric_limits<int32_t>::min();
constexpr uint64_t u64max = std::numeric_limits<uint64_t>::max();

// One row of the round-trip table. The name shows up in failure traces, encode fills the archive,
// and check holds the expectations and runs while the probe is being decoded.
struct ValueCase {
    const char *name;
    std::function<void(KeyedArchiver &)> encode;
    std::function<void(KeyedUnarchiver &)> check;
};

} // namespace

// Each row writes under one or more keys and reads them back, often through a different type than
// the one written. That pins down the conversion rules: widening is exact, narrowing saturates,
// and an absent or mismatched value reads as null, zero or false.
TEST_F(Archiver, EveryValueKindRoundTripsWithWidthConversion) {
    // The length is explicit because the data starts with a zero byte, at which a plain C string
    // would end. Three escapes, a blank and four letters make 8.
    const QByteArray bytes("\x00\x01\xff zero", 8);
    const std::vector<ValueCase> cases = {
        {"text", [](auto &c) { c.encodeString(QStringLiteral("héllo ✓ 😀"), k); },
         [](auto &c) { EXPECT_EQ(c.decodeString(k), QStringLiteral("héllo ✓ 😀")); }},
        {"empty text and bytes are written",
         [](auto &c) {
             // Empty is not null: a QString made from "" has a value and must be stored, whereas
             // the null QString() further down must not be.
             c.encodeString(QStringLiteral(""), k);
             c.encodeBytes(QByteArray(""), QStringLiteral("b"));
         },
         [](auto &c) {
             EXPECT_TRUE(c.containsKey(k));
             // isEmpty alone would also accept a null string, so nullness is checked separately
             // here and for the bytes.
             EXPECT_FALSE(c.decodeString(k).isNull());
             EXPECT_TRUE(c.decodeString(k).isEmpty());
             EXPECT_FALSE(c.decodeBytes(QStringLiteral("b")).isNull());
         }},
        {"bool", [](auto &c) { c.encodeBool(true, k); }, [](auto &c) { EXPECT_TRUE(c.decodeBool(k)); }},
        {"false is written", [](auto &c) { c.encodeBool(false, k); },
         [](auto &c) {
             // An absent key also decodes as false, so only containsKey can show that false was
             // stored.
             EXPECT_TRUE(c.containsKey(k));
             EXPECT_FALSE(c.decodeBool(k));
         }},
        {"int32 extremes",
         [](auto &c) {
             c.encodeInt32(i32min, QStringLiteral("min"));
             c.encodeInt32(i32max, QStringLiteral("max"));
         },
         [](auto &c) {
             EXPECT_EQ(c.decodeInt32(QStringLiteral("min")), i32min);
             EXPECT_EQ(c.decodeInt32(QStringLiteral("max")), i32max);
             EXPECT_EQ(c.decodeInt64(QStringLiteral("min")), int64_t(i32min)); // widened
         }},
        {"int64 extremes narrowed saturating",
         [](auto &c) {
             c.encodeInt64(i64min, QStringLiteral("min"));
             c.encodeInt64(i64max, QStringLiteral("max"));
         },
         [](auto &c) {
             EXPECT_EQ(c.decodeInt64(QStringLiteral("min")), i64min);
             EXPECT_EQ(c.decodeInt64(QStringLiteral("max")), i64max);
             // Out-of-range values clamp to the nearest limit. Keeping just the low 32 bits would
             // give 0 for i64min and -1 for i64max.
             EXPECT_EQ(c.decodeInt32(QStringLiteral("min")), i32min);
             EXPECT_EQ(c.decodeInt32(QStringLiteral("max")), i32max);
             // A negative number read as unsigned clamps to 0; reinterpreting the bits of i64min
             // would give 2^63.
             EXPECT_EQ(c.decodeUInt64(QStringLiteral("min")), 0u);
         }},
        {"uint64 keeps all 64 bits",
         [](auto &c) {
             c.encodeUInt64(u64max, QStringLiteral("max"));
             // i64max + 1 is the smallest value that no longer fits a signed 64-bit integer, so it
             // marks the boundary where a signed representation stops working.
             c.encodeUInt64(uint64_t(i64max) + 1, QStringLiteral("above"));
             // The top bit and the lowest bit are both set. A double keeps 53 significant bits, so
             // passing this value through one would change its low digits.
             c.encodeUInt64(0xfedcba9876543211ull, QStringLiteral("odd"));
             c.encodeUInt64(42, QStringLiteral("small"));
         },
         [](auto &c) {
             EXPECT_EQ(c.decodeUInt64(QStringLiteral("max")), u64max);
             EXPECT_EQ(c.decodeUInt64(QStringLiteral("above")), uint64_t(i64max) + 1);
             EXPECT_EQ(c.decodeUInt64(QStringLiteral("odd")), 0xfedcba9876543211ull);
             EXPECT_EQ(c.decodeUInt64(QStringLiteral("small")), 42u);
             EXPECT_EQ(c.decodeInt64(QStringLiteral("small")), 42);
             // Too large for a signed type, so it saturates to i64max, and to i32max below. A
             // bit-for-bit conversion would give -1 in both cases.
             EXPECT_EQ(c.decodeInt64(QStringLiteral("max")), i64max);
             EXPECT_EQ(c.decodeInt32(QStringLiteral("max")), i32max);
         }},
        {"double",
         [](auto &c) {
             c.encodeDouble(-3.25, QStringLiteral("d"));
             c.encodeDouble(std::numeric_limits<double>::infinity(), QStringLiteral("inf"));
             c.encodeInt32(7, QStringLiteral("int"));
         },
         [](auto &c) {
             // -3.25 is exact in binary floating point, so comparing for equality is sound here.
             EXPECT_EQ(c.decodeDouble(QStringLiteral("d")), -3.25);
             EXPECT_TRUE(std::isinf(c.decodeDouble(QStringLiteral("inf"))));
             // An integer is accepted where a double is asked for; the reverse of text, which is
             // refused in a later row.
             EXPECT_EQ(c.decodeDouble(QStringLiteral("int")), 7.0);
         }},
        {"bytes", [&](auto &c) { c.encodeBytes(bytes, k); },
         [&](auto &c) { EXPECT_EQ(c.decodeBytes(k), bytes); }},
        {"nulls are not written",
         [](auto &c) {
             // These are null values, as opposed to the empty ones above. Writing nothing lets a
             // reader see them as absent keys.
             c.encodeString(QString(), QStringLiteral("s"));
             c.encodeBytes(QByteArray(), QStringLiteral("b"));
             c.encodeObject(nullptr, QStringLiteral("o"));
             c.encodeVariant(QVariant(), QStringLiteral("v"));
             // This variant is valid, but the string inside it is null. It has to be dropped like
             // the invalid variant in the line before.
             c.encodeVariant(QVariant(QString()), QStringLiteral("vs"));
         },
         [](auto &c) {
             for (const char *key : {"s", "b", "o", "v", "vs"})
                 EXPECT_FALSE(c.containsKey(QString::fromLatin1(key))) << key;
         }},
        {"absent keys read as null, 0, false", [](auto &) {},
         [](auto &c) {
             // The probe wrote nothing, so each call has to fall back to the null or zero of its
             // own type without failing the whole decode.
             EXPECT_FALSE(c.containsKey(k));
             EXPECT_TRUE(c.decodeString(k).isNull());
             EXPECT_TRUE(c.decodeBytes(k).isNull());
             EXPECT_FALSE(c.decodeBool(k));
             EXPECT_EQ(c.decodeInt32(k), 0);
             EXPECT_EQ(c.decodeInt64(k), 0);
             EXPECT_EQ(c.decodeUInt64(k), 0u);
             EXPECT_EQ(c.decodeDouble(k), 0.0);
             EXPECT_EQ(c.decodeObject(k), nullptr);
             EXPECT_TRUE(c.decodeObjects(k).empty());
             EXPECT_FALSE(c.decodeVariant(k).isValid());
             EXPECT_EQ(c.decodeRect(k), Rect());
         }},
        {"wrong kinds read as null or 0",
         [](auto &c) {
             // The text looks like a number on purpose: reading it as an integer must give 0, not
             // a parsed 12.
             c.encodeString(QStringLiteral("12"), QStringLiteral("text"));
             c.encodeInt64(12, QStringLiteral("int"));
             c.encodeRect(Rect(1, 2, 3, 4), QStringLiteral("rect"));
         },
         [](auto &c) {
             EXPECT_EQ(c.decodeInt64(QStringLiteral("text")), 0);
             EXPECT_EQ(c.decodeDouble(QStringLiteral("text")), 0.0);
             EXPECT_TRUE(c.decodeString(QStringLiteral("int")).isNull());
             EXPECT_TRUE(c.decodeBytes(QStringLiteral("text")).isNull());
             EXPECT_EQ(c.decodeObject(QStringLiteral("int")), nullptr);
             EXPECT_TRUE(c.decodeObjects(QStringLiteral("text")).empty());
             // A rectangle holds more numbers than a point needs. The result must be the default
             // Point, not (1, 2) taken from its front.
             EXPECT_EQ(c.decodePoint(QStringLiteral("rect")), Point());
             EXPECT_EQ(c.decodeRect(QStringLiteral("int")), Rect());
         }},
        {"plain values",
         [](auto &c) {
             // The casts pick the unsigned 64-bit variant type. The first element exceeds the
             // signed range while 5 fits in it, so both have to return the right number from the
             // same list.
             c.encodeVariant(QVariantList{qulonglong(u64max), qulonglong(5), QStringLiteral("x"), true, 1.5,
                                          QVariantMap{{QStringLiteral("inner"), QVariantList{1, 2}}}},
                             QStringLiteral("list"));
             c.encodeVariant(QVariantMap{{QStringLiteral("a/b c"), QByteArray("raw")}},
                             QStringLiteral("map"));
             c.encodeVariant(QVariant::fromValue(qint64(-9)), QStringLiteral("int"));
         },
         [](auto &c) {
             const QVariantList list = c.decodeVariant(QStringLiteral("list")).toList();
             // Stops this check if the size is wrong, because the lines below index the list
             // directly.
             ASSERT_EQ(list.size(), 6);
             EXPECT_EQ(list[0].toULongLong(), u64max);
             EXPECT_EQ(list[1].toULongLong(), 5u);
             EXPECT_EQ(list[2].toString(), QStringLiteral("x"));
             EXPECT_EQ(list[3].toBool(), true);
             EXPECT_EQ(list[4].toDouble(), 1.5);
             // QVariant compares numbers by value across integer types, so the width in which 1
             // and 2 come back does not matter.
             EXPECT_EQ(list[5].toMap().value(QStringLiteral("inner")).toList(), (QVariantList{1, 2}));
             EXPECT_EQ(
                 c.decodeVariant(QStringLiteral("map")).toMap().value(QStringLiteral("a/b c")).toByteArray(),
                 QByteArray("raw"));
             // A number stored through encodeVariant can be read by the typed integer call, so
             // both ways of writing share one representation.
             EXPECT_EQ(c.decodeInt64(QStringLiteral("int")), -9);
         }},
        {"geometry as values",
         [](auto &c) {
             // The negative -30 has to come back as given. Normalising the rectangle while coding
             // would move its origin and break the comparison.
             c.encodeRect(Rect(-1.5, 2, -30, 40.25), QStringLiteral("rect"));
             c.encodePoint(Point(3, -4), QStringLiteral("point"));
             c.encodeSize(Size(0, -1), QStringLiteral("size"));
             // i64max - 1 has more significant bits than a double can hold, and adding the 1 lands
             // exactly on i64max without overflowing.
             c.encodeRange(Range(i64max - 1, 1), QStringLiteral("range"));
             c.encodeEdgeInsets(EdgeInsets(1, 2, 3, 4), QStringLiteral("insets"));
         },
         [](auto &c) {
             EXPECT_EQ(c.decodeRect(QStringLiteral("rect")), Rect(-1.5, 2, -30, 40.25));
             EXPECT_EQ(c.decodePoint(QStringLiteral("point")), Point(3, -4));
             EXPECT_EQ(c.decodeSize(QStringLiteral("size")), Size(0, -1));
             EXPECT_EQ(c.decodeRange(QStringLiteral("range")), Range(i64max - 1, 1));
             EXPECT_EQ(c.decodeEdgeInsets(QStringLiteral("insets")), EdgeInsets(1, 2, 3, 4));
         }},
    };
    // A fatal assertion inside roundTrip returns only from roundTrip, so the remaining rows still
    // run, and the trace names the row that failed.
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        roundTrip(tc.encode, tc.check);
    }
}

TEST_F(Archiver, NestedObjectsAndArrays) {
    auto root = node(QStringLiteral("root"));
    root->child = node(QStringLiteral("child"));
    root->children = {node(QStringLiteral("a")), node(QStringLiteral("b"))};
    auto back = KeyedUnarchiver::unarchive<Node>(KeyedArchiver::archivedData(root));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name, QStringLiteral("root"));
    ASSERT_NE(back->child, nullptr);
    EXPECT_EQ(back->child->name, QStringLiteral("child"));
    // The size must be certain before children[1] is read. Checking the second element's name also
    // covers the order of the list.
    ASSERT_EQ(back->children.size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<Node>(back->children[1])->name, QStringLiteral("b"));
}

// Shows sharing twice: by the size of the bytes, then by pointer identity after decoding. The
// 200-character name makes a repeated copy easy to tell from a repeated reference.
TEST_F(Archiver, SharedObjectIsWrittenOnceAndDecodesToOneObject) {
    auto shared = node(QString(200, QLatin1Char('s')));
    auto twice = node(QStringLiteral("root"));
    twice->child = shared;
    twice->children = {shared, shared};
    auto once = node(QStringLiteral("root"));
    once->child = shared;
    auto copies = node(QStringLiteral("root"));
    // Holds the shared node plus a separate node with an equal name. Equal content must not be
    // merged, so this archive carries the 200 characters twice.
    copies->child = shared;
    copies->children = {node(shared->name)};

    const QByteArray twiceData = KeyedArchiver::archivedData(twice);
    // Two extra references cost a few bytes; a second copy costs the whole object.
    EXPECT_LT(twiceData.size() - KeyedArchiver::archivedData(once).size(), 40);
    // The second copy adds its 200-byte name along with its class name and keys, which outweighs
    // the one reference fewer in its list.
    EXPECT_GT(KeyedArchiver::archivedData(copies).size(), twiceData.size() + 200);

    auto back = KeyedUnarchiver::unarchive<Node>(twiceData);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->children.size(), 2u);
    // Compares pointers, not contents: all three places must hold the very same decoded object.
    EXPECT_EQ(back->children[0], back->child);
    EXPECT_EQ(back->children[1], back->child);
    EXPECT_EQ(back->child->name, shared->name);
}

TEST_F(Archiver, DecoderMayAnswerAnotherObjectOrNull) {
    auto root = node(QStringLiteral("root"));
    auto replaced = std::make_shared<Replaced>();
    auto dropped = std::make_shared<Replaced>();
    dropped->drop = true;
    // The same object appears at positions 0 and 2 around the dropped one. Four entries go in and
    // three come out, so "kept" moves from index 3 to index 2.
    root->children = {replaced, dropped, replaced, node(QStringLiteral("kept"))};
    auto back = KeyedUnarchiver::unarchive<Node>(KeyedArchiver::archivedData(root));
    ASSERT_NE(back, nullptr);
    // The dropped one is left out; both references to the replaced one get the stand-in.
    ASSERT_EQ(back->children.size(), 3u);
    EXPECT_EQ(back->children[0], Replaced::standIn());
    EXPECT_EQ(back->children[1], Replaced::standIn());
    EXPECT_EQ(std::dynamic_pointer_cast<Node>(back->children[2])->name, QStringLiteral("kept"));

    // With the dropped object as root there is no list to leave it out of, so its null becomes the
    // result of the whole call.
    EXPECT_EQ(KeyedUnarchiver::unarchiveObject(KeyedArchiver::archivedData(dropped)), nullptr);
}

TEST_F(Archiver, ArraysOfRoots) {
    bool ok = false;
    auto back = KeyedUnarchiver::unarchiveArray(
        KeyedArchiver::archivedDataWithArray({node(QStringLiteral("a")), nullptr, node(QStringLiteral("b"))}),
        &ok);
    EXPECT_TRUE(ok);
    // The null in the middle is left out, so three entries give two and "b" is found at index 1.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<Node>(back[1])->name, QStringLiteral("b"));

    // An empty array is a valid archive. The flag is what separates it from a failure, which also
    // returns an empty list.
    KeyedUnarchiver::unarchiveArray(KeyedArchiver::archivedDataWithArray({}), &ok);
    EXPECT_TRUE(ok);
    // An object archive is not an array archive, and the reverse.
    const QByteArray objectData = KeyedArchiver::archivedData(node(QStringLiteral("a")));
    EXPECT_TRUE(KeyedUnarchiver::unarchiveArray(objectData, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(
        KeyedUnarchiver::unarchiveObject(KeyedArchiver::archivedDataWithArray({node(QStringLiteral("a"))})),
        nullptr);
}

TEST_F(Archiver, WhatCannotBeArchivedGivesNoData) {
    EXPECT_TRUE(KeyedArchiver::archivedData(nullptr).isEmpty());
    // Object itself does not implement Coding, so as a root it yields empty data, the same answer
    // as for a null root.
    EXPECT_TRUE(KeyedArchiver::archivedData(std::make_shared<Object>()).isEmpty());
    // A plain object inside an archivable one is left out, not written as garbage.
    auto root = node(QStringLiteral("root"));
    root->children = {std::make_shared<Object>(), node(QStringLiteral("a"))};
    auto back = KeyedUnarchiver::unarchive<Node>(KeyedArchiver::archivedData(root));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->children.size(), 1u);
}

TEST_F(Archiver, UnknownClassDecodesAsNull) {
    auto root = node(QStringLiteral("root"));
    root->child = node(QStringLiteral("placeholder"));
    // The unknown object is written under its class name and fails only on reading, where it is
    // left out of the list. Its neighbour and its parent must survive that.
    root->children = {std::make_shared<Unregistered>(), node(QStringLiteral("a"))};
    auto back = KeyedUnarchiver::unarchive<Node>(KeyedArchiver::archivedData(root));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->children.size(), 1u);
    EXPECT_EQ(KeyedUnarchiver::unarchiveObject(KeyedArchiver::archivedData(std::make_shared<Unregistered>())),
              nullptr);
}

// Writing must end although a reaches b and b reaches a. The reader answers null for a reference
// to an object whose initWithCoder has not returned yet, because its final identity is not known
// until then.
TEST_F(Archiver, CycleIsWrittenAndItsBackReferenceDecodesAsNull) {
    auto a = node(QStringLiteral("a"));
    auto b = node(QStringLiteral("b"));
    a->child = b;
    // The back pointer is weak, so the cycle exists for the archiver, which locks it, but does not
    // keep the two nodes alive forever.
    b->back = a;
    const QByteArray data = KeyedArchiver::archivedData(a);
    auto back = KeyedUnarchiver::unarchive<Node>(data);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->child, nullptr);
    EXPECT_EQ(back->child->name, QStringLiteral("b"));
    EXPECT_EQ(back->child->back.lock(), nullptr); // a was still being decoded
}

// Writer and reader each need a bound, since bytes can be read that the archiver did not produce.
// Both recurse once per nested object, so the bound protects the stack.
TEST_F(Archiver, DeepObjectChainsAreBounded) {
    // Written: the chain is cut at the depth bound rather than overflowing the stack.
    auto head = node(QStringLiteral("0"));
    auto tail = head;
    // Appends at the tail, giving 1000 nodes with the head included. The exact comparison below
    // therefore needs kMaxObjectDepth to be no more than 1000.
    for (int i = 1; i < 1000; ++i)
        tail = tail->child = node(QString::number(i));
    auto back = KeyedUnarchiver::unarchive<Node>(KeyedArchiver::archivedData(head));
    ASSERT_NE(back, nullptr);
    // Starts at 1 because the root counts as the first level.
    int depth = 1;
    for (auto n = back; n->child; n = n->child)
        ++depth;
    EXPECT_EQ(depth, archive::kMaxObjectDepth);

    // Read: a hand-made table of 100000 objects, each the child of the previous.
    QCborArray objects;
    // Entry i refers to entry i + 1, so the table is flat and shallow as CBOR, and the depth
    // appears only when references are followed. The last entry points at 100000, one past the end
    // of the table.
    for (int i = 0; i < 100000; ++i) {
        QCborMap values;
        values.insert(QStringLiteral("child"), QCborValue(archive::kTagObject, QCborValue(qint64(i + 1))));
        objects.append(
            QCborMap{{archive::kClassKey, QStringLiteral("TestNode")}, {archive::kValuesKey, values}});
    }
    QCborMap top{{archive::kFormatKey, archive::kFormat},
                 {archive::kObjectsKey, objects},
                 {archive::kRootKey, QCborValue(archive::kTagObject, QCborValue(0))}};
    auto deep = KeyedUnarchiver::unarchive<Node>(QCborValue(top).toCbor());
    ASSERT_NE(deep, nullptr);
    depth = 1;
    for (auto n = deep; n->child; n = n->child)
        ++depth;
    EXPECT_LE(depth, archive::kMaxObjectDepth);
}

// Covers three kinds of damage: each proper prefix of a valid archive, hand-built structures with
// one thing wrong, and random bytes. The first two must give defined answers, the last only has to
// return.
TEST_F(Archiver, CorruptInputAnswersNull) {
    auto root = node(QStringLiteral("root"));
    root->child = node(QStringLiteral("child"));
    root->children = {root->child, std::make_shared<Replaced>()};
    const QByteArray good = KeyedArchiver::archivedData(root);
    // Makes sure the starting archive is readable; otherwise the truncation loop would pass for
    // the wrong reason.
    ASSERT_NE(KeyedUnarchiver::unarchiveObject(good), nullptr);

    for (qsizetype n = 0; n < good.size(); ++n)
        EXPECT_EQ(KeyedUnarchiver::unarchiveObject(good.left(n)), nullptr) << "truncated at " << n;

    auto ref = [](qint64 i) { return QCborValue(archive::kTagObject, QCborValue(i)); };
    // Builds an archive that is well formed except for what a row changes. The "other format" row
    // passes 2, so it is only a mismatch as long as kFormat is a different number.
    auto archiveOf = [](QCborArray objects, QCborValue root, int format = archive::kFormat) {
        return QCborValue(QCborMap{{archive::kFormatKey, format},
                                   {archive::kObjectsKey, objects},
                                   {archive::kRootKey, root}})
            .toCbor();
    };
    // One valid entry. A table holding just this has index 0 as its only valid reference, so the
    // rows with 1 and -1 step just outside on either side.
    const QCborMap nodeEntry{{archive::kClassKey, QStringLiteral("TestNode")},
                             {archive::kValuesKey, QCborMap()}};
    const std::vector<std::pair<const char *, QByteArray>> corrupt = {
        {"empty", QByteArray()},
        {"trailing bytes", good + QByteArray("\x00", 1)},
        {"not a map", QCborValue(QCborArray{1, 2}).toCbor()},
        {"other format", archiveOf({nodeEntry}, ref(0), 2)},
        {"reference past the table", archiveOf({nodeEntry}, ref(1))},
        {"negative reference", archiveOf({nodeEntry}, ref(-1))},
        {"untagged root", archiveOf({nodeEntry}, QCborValue(0))},
        {"entry not a map", archiveOf({QCborValue(QStringLiteral("TestNode"))}, ref(0))},
        {"class not text",
         archiveOf({QCborMap{{archive::kClassKey, 5}, {archive::kValuesKey, QCborMap()}}}, ref(0))},
        {"values not a map",
         archiveOf({QCborMap{{archive::kClassKey, QStringLiteral("TestNode")}, {archive::kValuesKey, 1}}},
                   ref(0))},
        {"root refers to itself via a cycle",
         archiveOf({QCborMap{{archive::kClassKey, QStringLiteral("TestNode")},
                             {archive::kValuesKey, QCborMap{{QStringLiteral("child"), ref(0)}}}}},
                   ref(0))},
        {"deeply nested CBOR", QByteArray(200000, '\x81') + QByteArray("\x01")},
        {"huge claimed length", QByteArray::fromHex("bf5bffffffffffffff00")},
    };
    for (const auto &[name, data] : corrupt) {
        SCOPED_TRACE(name);
        auto o = KeyedUnarchiver::unarchive<Node>(data);
        if (std::string_view(name) == "root refers to itself via a cycle") {
            // The object itself is sound; only the reference into itself is refused.
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->child, nullptr);
        } else {
            EXPECT_EQ(o, nullptr);
        }
        // Starts as true so that the check proves the call wrote to it. The self-referring row
        // fails here as well, since its root is an object and not an array.
        bool ok = true;
        KeyedUnarchiver::unarchiveArray(data, &ok);
        EXPECT_FALSE(ok);
    }

    // The fixed seed repeats the same sequence on each run, so a crash can be reproduced.
    QRandomGenerator random(20260415);
    for (int i = 0; i < 2000; ++i) {
        // The copy shares storage until its first write, when it detaches, so good stays intact
        // for the next round.
        QByteArray data = good;
        // Flip a few bytes of a valid archive, or make noise of random length.
        if (i % 2) {
            // Odd rounds overwrite up to three positions, since the same position or the same
            // value can be drawn again.
            for (int j = 0; j < 3; ++j)
                data[random.bounded(int(data.size()))] = char(random.bounded(256));
        } else {
            // The upper bound is exclusive, so lengths run from 0 to 63. Each byte is filled in
            // before the data is read.
            data = QByteArray(random.bounded(64), Qt::Uninitialized);
            for (auto &c : data)
                c = char(random.bounded(256));
        }
        KeyedUnarchiver::unarchiveObject(data); // must not crash; the result may be anything sound
        KeyedUnarchiver::unarchiveArray(data);
    }
}

TEST(ClassRegistry, MakesRegisteredClassesOnly) {
    EXPECT_TRUE(ClassRegistry::isRegistered(QStringLiteral("TestNode")));
    EXPECT_NE(std::dynamic_pointer_cast<Node>(ClassRegistry::make(QStringLiteral("TestNode"))), nullptr);
    // The class does exist above, but having a className() is not enough: without a registration,
    // make answers null.
    EXPECT_EQ(ClassRegistry::make(QStringLiteral("TestNeverRegistered")), nullptr);
    EXPECT_FALSE(ClassRegistry::isRegistered(QString()));
}
