/*
 * Fills an emoticon record from a parsed answer through the typed readers and lists the same six
 * fields for coding. A new field needs a line in both places.
 */
#include "PliroEmotion.h"

#include "ClassRegistry.h"
#include "PliroDictionaryAdditions.h"

PLIRO_MODEL_CLASS_IMPL(PliroEmotion);

using R = PliroDictionaryAdditions;

// The base reader runs first, and its failure leaves the fields here untouched. A member missing
// from the JSON resets its field instead of keeping the earlier value.
bool PliroEmotion::updateWithJSONDictionary(const PliroJSONObject &d) {
    if (!PliroModel::updateWithJSONDictionary(d)) return false;
    phrase_ = R::stringForKey(d, "phrase", QString());
    type_ = R::stringForKey(d, "type", QString());
    url_ = R::stringForKey(d, "url", QString());
    category_ = R::stringForKey(d, "category", QString());
    hot_ = R::boolForKey(d, "hot", false);
    common_ = R::boolForKey(d, "common", false);
    return true;
}

PliroCodingTable PliroEmotion::ownCodingProperties() {
    using S = PliroEmotion;
    return {
        property<S>("phrase", &S::phrase, &S::setPhrase),
        property<S>("type", &S::type, &S::setType),
        property<S>("url", &S::url, &S::setUrl),
        property<S>("hot", &S::hot, &S::setHot),
        property<S>("common", &S::common, &S::setCommon),
        property<S>("category", &S::category, &S::setCategory),
    };
}

QString PliroEmotion::description() const {
    return QStringLiteral("phrase:") + phrase_;
}

QString PliroEmotion::fileName() const {
    if (url_.isNull()) return QString();
    // "img/a/smile.gif" gives "smile.gif"; a URL without a slash comes back whole, and one ending
    // in a slash gives an empty text.
    return url_.section(QLatin1Char('/'), -1);
}
