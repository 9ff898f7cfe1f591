#pragma once
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

class QLocale;

namespace tsn {
class LegalStrings;

// The resources of the legal pages: a folder "KivKit_LegalPages.bundle" holding one
// "<language>.lproj" folder per language, each with the string table "Localizable.json",
// and in the bundle folder itself the base table (English) for every other language.
// A copy is compiled in, so the bundle is always found; should none open all the same,
// every text shows its key. A plain value, safe to use from any thread.
class LegalBundle {
public:
    static constexpr QLatin1StringView folderName{"KivKit_LegalPages.bundle"};
    static constexpr QLatin1StringView tableName{"Localizable.json"};

    // The bundle of this process, located from defaultCandidates() once, at the first call
    // (threads that race wait for the one search).
    static const LegalBundle &shared();

    // The bundle in the first of `candidates` (folders) that holds a bundle folder that
    // opens; empty candidates are skipped, and the later ones are not looked at. An unfound
    // bundle when none does.
    static LegalBundle locate(const QStringList &candidates);

    // In order: the application's resources folder (on macOS inside the application, on
    // Linux the share folder beside the installed program), the compiled-in copy, and the
    // program's own folder. A folder the platform cannot tell is left empty.
    static QStringList defaultCandidates();

    bool isFound() const { return !m_path.isEmpty(); }
    // The bundle folder; empty when it was not found.
    QString path() const { return m_path; }

    // The bare language code of `locale`, without region or script ("de" for de_AT, "pt"
    // for pt_BR); "en" for a locale without a language (the C locale).
    static QString languageCode(const QLocale &locale);

    // The folder whose table serves `locale`: its language's "lproj" folder when that opens,
    // else the bundle folder with the base table. Empty when the bundle was not found.
    QString localizationFolder(const QLocale &locale) const;

    // The string table for `locale`, read anew on every call.
    LegalStrings strings(const QLocale &locale) const;

private:
    explicit LegalBundle(QString path) : m_path(std::move(path)) {}

    QString m_path;
};

} // namespace tsn
