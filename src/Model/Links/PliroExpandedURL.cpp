/*
 * Turns the service's answer for a short link into a model and picks a title for it. The long
 * address is matched against the settings' host suffixes to get a site number, and that number
 * selects the test that recognises video pages. The site and the derived type are stored, so
 * changing the address through its setter does not update them. The title is then chosen from the
 * site, the derived type and, where the site says nothing, the service's own type.
 */
#include "PliroExpandedURL.h"

#include "ClassRegistry.h"
#include "PliroDictionaryAdditions.h"
#include "ServiceSettings.h"

#include <QUrl>

PLIRO_MODEL_CLASS_IMPL(PliroExpandedURL);

namespace {

// Whether the long address holds the video-page marker of its site.
bool isVideoPage(int64_t site, const QString &address) {
    const auto settings = foundation::ServiceSettings::current();
    // Stays empty when the settings have no row for the site, and the tests that go by suffix then
    // answer false.
    QStringList suffixes;
    for (const auto &row : settings->expandedLinkSites())
        if (row.site == site) suffixes = row.suffixes;
    // Builds the text to look for from each suffix in turn. For site 1 and the suffix
    // "videoshare.example" it looks for "videoshare.example/v_show/id_" anywhere in the address.
    const auto anySuffix = [&](const auto &marker) {
        for (const QString &suffix : suffixes)
            if (address.contains(marker(suffix))) return true;
        return false;
    };
    switch (site) {
    case 1:
        return anySuffix([](const QString &s) { return s + QLatin1String("/v_show/id_"); });
    case 2:
        // This marker does not include the host, so the site needs no suffix; the site number has
        // already tied the address to its host.
        return address.contains(QLatin1String("/v_"));
    case 5:
        return anySuffix([](const QString &s) { return s + QLatin1String("/ptv/vplay"); });
    case 26:
        return anySuffix([](const QString &s) { return s + QLatin1String("/show/"); });
    case 27:
        // Here the host itself is the marker: the suffix must follow "v." and be followed by a
        // slash.
        return anySuffix([](const QString &s) { return QLatin1String("v.") + s + QLatin1Char('/'); });
    default:
        return false;
    }
}

QString titleByType(int64_t type) {
    switch (type) {
    case 1:
        return QStringLiteral("视频");
    case 2:
        return QStringLiteral("音乐");
    case 3:
        return QStringLiteral("活动");
    case 5:
        return QStringLiteral("投票");
    default:
        return QStringLiteral("网页链接");
    }
}

} // namespace

PliroCodingTable PliroExpandedURL::ownCodingProperties() {
    using S = PliroExpandedURL;
    return {
        property<S>("shortURL", &S::shortURL, &S::setShortURL),
        property<S>("originalURL", &S::originalURL, &S::setOriginalURL),
        property<S>("type", &S::type, &S::setType),
        property<S>("derivedType", &S::derivedType, &S::setDerivedType),
        property<S>("site", &S::site, &S::setSite),
        property<S>("result", &S::result, &S::setResult),
    };
}

bool PliroExpandedURL::updateWithJSONDictionary(const PliroJSONObject &d) {
    // When the base refuses the dictionary, the fields below keep their former values.
    if (!PliroModel::updateWithJSONDictionary(d)) return false;
    shortURL_ = PliroDictionaryAdditions::stringForKey(d, "url_short", QString());
    originalURL_ = PliroDictionaryAdditions::stringForKey(d, "url_long", QString());
    type_ = PliroDictionaryAdditions::intForKey(d, "type", 0);
    // The shared reader answers false for a missing member; this one defaults to true.
    result_ = d.contains(QLatin1StringView("result"))
                  ? PliroDictionaryAdditions::boolForKey(d, "result", true)
                  : true;
    // The site must be known first, because it selects the video test on the next line.
    site_ = siteForURL(originalURL_);
    // A recognised page counts as video even if the service gave another type: type 0 with a
    // matching page gives derived type 1, while type_ stays 0. Without a match the service's type
    // is taken over, so a plain type 1 is video too.
    derivedType_ = isVideoPage(site_, originalURL_) ? 1 : type_;
    return true;
}

int64_t PliroExpandedURL::siteForURL(const QString &address) {
    if (address.isEmpty()) return 0;
    // Strict parsing makes a malformed address invalid, and so site 0, where the tolerant mode
    // would try to repair it.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) return 0;
    // The suffix comparison below is case-sensitive, so the table's suffixes have to be in lower
    // case to match.
    const QString host = url.host().toLower();
    if (host.isEmpty()) return 0;
    const auto settings = foundation::ServiceSettings::current();
    for (const auto &row : settings->expandedLinkSites()) {
        for (const QString &suffix : row.suffixes) {
            // Every host ends with the empty string, so an empty suffix would end the search at
            // once with a wrong row.
            if (suffix.isEmpty() || !host.endsWith(suffix)) continue;
            // The first suffix the host ends with decides, even when it is glued
            // to a longer name ("xvideoshare.example" is not "videoshare.example").
            const qsizetype before = host.size() - suffix.size();
            // With the suffix "videoshare.example" (18 characters), "m.videoshare.example" leaves
            // 2 characters before it, the last a dot, and gets the row's site.
            // "xvideoshare.example" leaves 1, an "x", and gets 0 without trying later rows.
            return before == 0 || host.at(before - 1) == QLatin1Char('.') ? row.site : 0;
        }
    }
    return 0;
}

QString PliroExpandedURL::attachmentTitle() const {
    const bool video = isVideo();
    // Picks the video form or the plain form of a site's title by the derived type.
    const auto pair = [video](const char16_t *videoTitle, const char16_t *otherTitle) {
        return QString::fromUtf16(video ? videoTitle : otherTitle);
    };
    switch (site_) {
    case 1:
        return pair(u"优酷视频", u"优酷网");
    case 2:
        return pair(u"我乐视频", u"我乐网");
    case 3:
        return pair(u"土豆视频", u"土豆网");
    case 4:
        return QStringLiteral("爱奇艺");
    case 5:
        return pair(u"乐视视频", u"乐视网");
    case 6:
        return pair(u"酷6视频", u"酷6网");
    case 7:
        return QStringLiteral("凤凰网");
    case 8:
        return pair(u"Norvik视频", u"Norvik网");
    case 9:
        // The service's own pages are told apart by the type it sent, since one site number covers
        // them all.
        if (type_ == 5) return QStringLiteral("投票");
        if (type_ == 3) return QStringLiteral("活动");
        return QStringLiteral("Pliro");
    case 10:
        return QStringLiteral("PliroX");
    case 11:
        return QStringLiteral("豆瓣");
    case 12:
        return QStringLiteral("知乎");
    case 13:
        return QStringLiteral("迅雷");
    case 14:
        return pair(u"腾讯视频", u"腾讯");
    case 15:
        return QStringLiteral("网易");
    case 16:
        return pair(u"搜狐视频", u"搜狐");
    case 17:
        return QStringLiteral("虾米");
    case 18:
        return QStringLiteral("Github");
    case 19:
        return QStringLiteral("数字尾巴");
    case 20:
        return QStringLiteral("Apple");
    case 21:
        return QStringLiteral("Google");
    case 22:
        return QStringLiteral("Youtube");
    case 23:
        return QStringLiteral("Techweb");
    case 24:
        return pair(u"百度视频", u"百度");
    case 26:
        return pair(u"秒拍视频", u"一下科技");
    case 27:
        return QStringLiteral("音悦台");
    default:
        // Reached for site 0 and for numbers without a case, such as 25; the title then tells the
        // kind of link.
        return titleByType(type_);
    }
}

QString PliroExpandedURL::description() const {
    return QStringLiteral("<PliroExpandedURL %1 -> %2 type %3 site %4 derived %5>")
        .arg(shortURL_, originalURL_)
        .arg(type_)
        .arg(site_)
        .arg(derivedType_);
}
