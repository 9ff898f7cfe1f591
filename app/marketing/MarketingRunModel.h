#pragma once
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

    explicit MarketingRunModel(QObject *parent = nullptr);

    Phase phase() const { return m_phase; }
    // The pending on-device translation; nothing when none is pending.
    std::optional<TranslationConfig> tConfig() const { return m_tConfig; }
    TranslationBox &tBox() { return m_tBox; }
    TranslationCoordinator &tCoord() { return m_tCoord; }

    // Stops the run: no translation stays pending and the model is idle again.
    void cancelRun();

Q_SIGNALS:
    void phaseChanged();
    void tConfigChanged();

private:
    void setPhase(const Phase &phase);
    void setTConfig(const std::optional<TranslationConfig> &config);

    Phase m_phase;
    std::optional<TranslationConfig> m_tConfig;
    TranslationBox m_tBox;
    TranslationCoordinator m_tCoord;
};

} // namespace tsn
