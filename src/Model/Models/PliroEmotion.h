/*
 * Keeps an emoticon's texts and flags as plain values, filled either by one JSON update or through
 * the setters that the coding table also uses. The file name is derived from the URL on each call,
 * so it follows setUrl without further work.
 */
#pragma once

// One emoticon record of the service.

#include "PliroModel.h"

class PliroEmotion : public PliroModel {
    PLIRO_MODEL_CLASS(PliroEmotion, PliroModel)
public:
    // Gives false when the base class refuses the dictionary.
    bool updateWithJSONDictionary(const PliroJSONObject &dictionary) override;
    static PliroCodingTable ownCodingProperties();
    // "phrase:" and the phrase.
    QString description() const override;

    // The last "/"-separated component of the URL.
    QString fileName() const;

    const QString &phrase() const { return phrase_; }
    void setPhrase(const QString &v) { phrase_ = v; }
    const QString &type() const { return type_; }
    void setType(const QString &v) { type_ = v; }
    const QString &url() const { return url_; }
    void setUrl(const QString &v) { url_ = v; }
    const QString &category() const { return category_; }
    void setCategory(const QString &v) { category_ = v; }
    bool hot() const { return hot_; }
    void setHot(bool v) { hot_ = v; }
    bool common() const { return common_; }
    void setCommon(bool v) { common_ = v; }

private:
    // A text the JSON lacks stays a null QString, which fileName tells apart from an empty one.
    QString phrase_;
    QString type_;
    QString url_;
    QString category_;
    bool hot_ = false;
    bool common_ = false;
};
