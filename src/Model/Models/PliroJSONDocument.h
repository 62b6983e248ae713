#pragma once

// A read-only JSON document built once from an answer's bytes: one flat table of
// nodes, texts left in the bytes until asked for, objects read in place. It
// accepts and refuses exactly what QJsonDocument does (RFC 8259 with Qt's
// leniencies: a leading byte-order mark, unknown escapes, "1." and ".5") and
// gives the same values, so a model reads the same from either.

#include "PliroJSONValue.h"

#include <QByteArray>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class PliroJSONDocument {
public:
    enum class Kind : uint8_t { Undefined, Null, False, True, Integer, Double, String, Array, Object };

    // One value. Containers are followed by their members (an object's as key,
    // value pairs) and know the index just past their last descendant.
    struct Node {
        Kind kind = Kind::Undefined;
        // Strings: the text is in `decoded` (it had escapes, or came from a QJsonValue).
        // Objects: lookups must compare every key (escaped or repeated keys).
        bool slow = false;
        uint32_t offset = 0; // strings: byte offset or decoded index; containers: end index
        union {
            int64_t integer;
            double number;
            struct {
                uint32_t length; // strings: bytes; containers: members
                uint32_t hash;   // keys: for finding repeated ones
            } span;
        };
        Node() : integer(0) {}
    };

    // Null with `error` set when the bytes are not a JSON object or array.
    static std::shared_ptr<const PliroJSONDocument> fromJson(const QByteArray &bytes,
                                                             QJsonParseError *error = nullptr);
    // The same values as an existing QJsonValue (any kind, Undefined included).
    static std::shared_ptr<const PliroJSONDocument> fromJsonValue(const QJsonValue &value);

    PliroJSONValue root() const { return PliroJSONValue(this, 0); }

    const Node &node(uint32_t index) const { return nodes_[index]; }
    // A string node's text; for keys also its UTF-8 bytes when left in place.
    QString string(uint32_t index) const;
    bool keyEquals(uint32_t index, const char *key, uint32_t length) const;
    bool keyEquals(uint32_t index, QStringView key) const;
    QJsonValue toJsonValue(uint32_t index) const;
    // Index of the member after the one at `index` (skipping its descendants).
    uint32_t next(uint32_t index) const {
        const Node &n = nodes_[index];
        return n.kind == Kind::Array || n.kind == Kind::Object ? n.offset : index + 1;
    }

private:
    friend class PliroJSONParser;
    void appendValue(const QJsonValue &value);

    QByteArray bytes_;
    std::vector<Node> nodes_;
    std::vector<QString> decoded_;
};
