#pragma once
#include "app/marketing/MarketingDesign.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <optional>

// The AI-transparency label of a project's marketing images: one switch for all locales
// and a text per locale, kept in "<fastlane>/tessarinstudio/marketing-ailabel.json". Any
// thread; the composer and the run request call it on the GUI thread.
namespace tsn {

// Only a scope for the document, as the file's name for it (a class, so that the codecs
// below are found for MktAILabelStore::Doc like for the other records).
struct MktAILabelStore {
    MktAILabelStore() = delete;

    // The file's content; both keys are required.
    struct Doc {
        bool on = false;
        QMap<QString, QString> text; // locale code → label text

        bool operator==(const Doc &) const = default;
    };
};

// The file's name in "<fastlane>/tessarinstudio".
inline constexpr QStringView aiLabelFileName = u"marketing-ailabel.json";

QJsonObject toJson(const MktAILabelStore::Doc &doc);
template <>
std::optional<MktAILabelStore::Doc> fromJson<MktAILabelStore::Doc>(const QJsonValue &value);

// The stored document; switched off and without texts when the file is missing or does not
// decode (an "on" without "text" included).
MktAILabelStore::Doc readAILabelDoc(const QString &fastlaneDirectory);

// Replaces the file with the switch and the texts (see ComposerFiles::write).
MarketingFileSave saveAILabelDoc(bool on, const QMap<QString, QString> &texts, const QString &fastlaneDirectory);

// The label to draw for `locale`: nothing while the composer's switch `labelOn` is off
// (the file's own switch is not consulted); else the stored text of the locale, or the
// built-in default (AILabelDefaults::text) when none is stored; trimmed. A stored text that
// is blank gives nothing, not the default.
std::optional<QString> loadAILabelDoc(const QString &locale, bool labelOn, const QString &fastlaneDirectory);

} // namespace tsn
