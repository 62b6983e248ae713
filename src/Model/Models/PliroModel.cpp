/*
 * Holds the parts of the model base that do not depend on the receiving class. Server metadata and
 * attributed text are kept as attachments on the object. Archiving walks the table that
 * instanceCodingTable() picks, while a locked registry keeps each built table's property names by
 * class name. The parse templates in the header pass their work to deliverOnMain(), which runs it
 * on a global queue and returns the result on the main thread.
 */
#include "PliroModel.h"

#include "Dispatch.h"

#include <QHash>
#include <QMutex>

namespace {

const foundation::AttachmentKey kMetadataKey{"PliroModelMetadataKey"};
const foundation::AttachmentKey kAttributedTextKey{"PliroModelAttributedTextKey"};

struct CodingRegistry {
    QMutex mutex;
    QHash<QString, QStringList> names;
};

CodingRegistry &codingRegistry() {
    // Never destroyed, so a coding table first built while the program exits can still record its
    // names.
    static CodingRegistry &registry = *new CodingRegistry;
    return registry;
}

} // namespace

void pliroSetServerMetaData(foundation::Object &object, const QJsonObject &metadata) {
    object.setAttachment(kMetadataKey, foundation::Box<QJsonObject>::make(metadata), true);
}

std::optional<QJsonObject> pliroServerMetaData(const foundation::Object &object) {
    // An attached empty object comes back as an empty object; nullopt means that no metadata was
    // attached.
    if (auto box = object.attachmentAs<foundation::Box<QJsonObject>>(kMetadataKey)) return box->value();
    return std::nullopt;
}

PliroModel::~PliroModel() = default;

foundation::ObjectRef PliroModel::attributedText() const {
    return attachment(kAttributedTextKey);
}

void PliroModel::setAttributedText(const foundation::ObjectRef &text) {
    setAttachment(kAttributedTextKey, text, true);
}

bool PliroModel::initWithJSONDictionary(const PliroJSONObject &dictionary,
                                        const std::weak_ptr<PliroAccount> &account) {
    // The account goes in first, so that an override of updateWithJSONDictionary() can already
    // hand it to nested objects.
    setAccount(account);
    return updateWithJSONDictionary(dictionary);
}

bool PliroModel::updateWithJSONDictionary(const PliroJSONObject &) {
    return true;
}

const PliroCodingTable &PliroModel::instanceCodingTable() const {
    static const PliroCodingTable &empty = *new PliroCodingTable;
    return empty;
}

void PliroModel::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    // The table accessor is virtual, so this loop also writes subclass properties. Each row casts
    // the model to the class it was made for, so a table may only hold rows of the object's own
    // class or its superclasses.
    for (const auto &p : instanceCodingTable())
        p.encode(*this, coder, p.name);
}

foundation::ObjectRef PliroModel::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                foundation::ObjectRef self) {
    for (const auto &p : instanceCodingTable())
        if (coder.containsKey(p.name)) p.decode(*this, coder, p.name);
    return self;
}

// Called while codingTable() builds a class's table, on whichever thread asks first, hence the
// lock.
void PliroModel::recordCodingProperties(const QString &className, const QStringList &names) {
    auto &registry = codingRegistry();
    QMutexLocker lock(&registry.mutex);
    // Made once per class and never changed.
    if (!registry.names.contains(className)) registry.names.insert(className, names);
}

QStringList PliroModel::registeredCodingProperties(const QString &className) {
    auto &registry = codingRegistry();
    QMutexLocker lock(&registry.mutex);
    // Returns the list by value, so the caller can use it after the lock is released.
    return registry.names.value(className);
}

void PliroModel::deliverOnMain(std::function<foundation::ObjectRef()> work, PliroCallbackRef callback) {
    // Without mutable the captures would be const and std::move(callback) would copy it. Moving
    // hands the callback and the result on to the main-thread step.
    foundation::dispatch::globalAsync(foundation::dispatch::Priority::Default,
                                      [work = std::move(work), callback = std::move(callback)]() mutable {
                                          foundation::ObjectRef result = work();
                                          foundation::dispatch::mainAsync(
                                              [result = std::move(result), callback = std::move(callback)] {
                                                  // The work runs even without a callback; its result
                                                  // is then dropped here, on the main thread.
                                                  if (callback) callback->invoke(result);
                                              });
                                      });
}
