#pragma once

// The layout shared by KeyedArchiver and KeyedUnarchiver.
//
//   { "format": 1,
//     "objects": [ { "class": "PliroUser", "values": { key: value, ... } }, ... ],
//     "root": <object reference> | [ <object reference>, ... ] }
//
// An object reference is the index of the object in "objects" under kTagObject,
// so an object referenced twice is written once. Tags are from the CBOR
// first-come-first-served range, except the standard positive bignum (2) that
// carries an unsigned 64-bit value above INT64_MAX (QCborValue would turn such
// an integer into a double and lose its low bits).

#include <QLatin1StringView>
#include <QtCore/qcborcommon.h>

namespace foundation::archive {

inline constexpr int kFormat = 1;
inline constexpr QLatin1StringView kFormatKey("format");
inline constexpr QLatin1StringView kObjectsKey("objects");
inline constexpr QLatin1StringView kRootKey("root");
inline constexpr QLatin1StringView kClassKey("class");
inline constexpr QLatin1StringView kValuesKey("values");

inline constexpr QCborTag kTagBigUnsigned = QCborTag(2);
inline constexpr QCborTag kTagObject = QCborTag(43800);
inline constexpr QCborTag kTagPoint = QCborTag(43801);      // [x, y]
inline constexpr QCborTag kTagSize = QCborTag(43802);       // [width, height]
inline constexpr QCborTag kTagRect = QCborTag(43803);       // [x, y, width, height]
inline constexpr QCborTag kTagRange = QCborTag(43804);      // [location, length]
inline constexpr QCborTag kTagEdgeInsets = QCborTag(43805); // [top, left, bottom, right]

// Objects nest by reference, so this bounds the recursion through
// encodeWithCoder / initWithCoder, not the CBOR nesting.
inline constexpr int kMaxObjectDepth = 256;
// Plain values (lists in maps in lists...) nest in the CBOR itself; Qt's
// parser refuses more than 1024 levels, and the archive wraps values in four.
inline constexpr int kMaxValueDepth = 512;

} // namespace foundation::archive
