#pragma once
#include "app/marketing/PanoramaItem.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tsn {

// The language pair of one pending on-device translation.
struct TranslationConfig {
    QString source; // locale code
    QString target; // locale code

    bool operator==(const TranslationConfig &) const = default;
};

// The texts a marketing run hands to the on-device translation. The run writes `target`
// and `sources` together under `lock` before it asks for a translation; the reader
// copies them out under the same lock.
struct TranslationBox {
    QMutex lock;
    QString target;
    QStringList sources;
};

// The way back of on-device translations: the target locale, source text → translation,
// and whether the translation failed. GUI thread only.
struct TranslationCoordinator {
    std::function<void(const QString &target, const QHash<QString, QString> &translations, bool failed)>
        onResult;
};

// The marketing image runs of the whole application: what runs now, and the hand-over
// of texts to the on-device translation. Made once by the application model; reads
// nothing persistent. GUI thread only.
class MarketingRunModel : public QObject {
    Q_OBJECT
public:
    // What the model is doing: translating into a language (its display name),
    // rendering (images done of the total), or nothing.
    struct Phase {
        enum class Kind { Idle, Translating, Rendering };
        Kind kind = Kind::Idle;
        QString languageName; // Translating only
        int done = 0;         // Rendering only
        int total = 0;        // Rendering only

        static Phase idle() { return {}; }
        static Phase translating(QString name) { return {Kind::Translating, std::move(name), 0, 0}; }
        static Phase rendering(int done, int total) { return {Kind::Rendering, {}, done, total}; }

        bool operator==(const Phase &) const = default;
    };

    Q_PROPERTY(tsn::MarketingRunModel::Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(std::optional<tsn::TranslationConfig> tConfig READ tConfig NOTIFY tConfigChanged)
    Q_PROPERTY(QStringList warnings READ warnings WRITE setWarnings NOTIFY warningsChanged)
    Q_PROPERTY(std::optional<QString> warningsOwnerPath READ warningsOwnerPath WRITE setWarningsOwnerPath NOTIFY warningsOwnerPathChanged)
    Q_PROPERTY(bool translationReminder READ translationReminder WRITE setTranslationReminder NOTIFY translationReminderChanged)
    Q_PROPERTY(int finishedCount READ finishedCount NOTIFY finishedCountChanged)

    explicit MarketingRunModel(QObject *parent = nullptr);

    Phase phase() const { return m_phase; }
    // The pending on-device translation; nothing when none is pending.
    std::optional<TranslationConfig> tConfig() const { return m_tConfig; }
    TranslationBox &tBox() { return m_tBox; }
    TranslationCoordinator &tCoord() { return m_tCoord; }

    // Stops the run: no translation stays pending and the model is idle again.
    void cancelRun();

    // The notices of the last run or panorama: German warnings in the order they arose,
    // whether machine translations were inserted, and the fastlane folder of that run
    // (whose media browser shows them).
    QStringList warnings() const { return m_warnings; }
    void setWarnings(const QStringList &warnings);
    std::optional<QString> warningsOwnerPath() const { return m_warningsOwnerPath; }
    void setWarningsOwnerPath(const std::optional<QString> &path);
    bool translationReminder() const { return m_translationReminder; }
    void setTranslationReminder(bool reminder);
    // Runs and panoramas that reached their end without being cancelled, since start-up;
    // a change means new images on disk.
    int finishedCount() const { return m_finishedCount; }
    void noteRunFinished();

    // The panorama manifest "tessarinstudio/panoramas.json" of a fastlane folder; empty
    // when the file is missing, unreadable or does not decode as a whole. Reports nothing.
    // Any thread.
    static PanoramaManifest readPanoramaManifest(const QString &fastlaneDirectory);
    static QString panoramaManifestPath(const QString &fastlaneDirectory);

Q_SIGNALS:
    void phaseChanged();
    void tConfigChanged();
    void warningsChanged();
    void warningsOwnerPathChanged();
    void translationReminderChanged();
    void finishedCountChanged();

private:
    void setPhase(const Phase &phase);
    void setTConfig(const std::optional<TranslationConfig> &config);

    Phase m_phase;
    std::optional<TranslationConfig> m_tConfig;
    TranslationBox m_tBox;
    TranslationCoordinator m_tCoord;
    QStringList m_warnings;
    std::optional<QString> m_warningsOwnerPath;
    bool m_translationReminder = false;
    int m_finishedCount = 0;
};

} // namespace tsn
