#pragma once
#include "app/platform/OnDeviceTranslation.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

namespace tsn {

struct TranslationBox;
struct TranslationConfig;
struct TranslationCoordinator;

// Carries out the on-device translations of a marketing run: for each language pair the
// run asks for, it reads the texts from the run's box, sends every non-blank line in one
// batch and hands the texts back through the run's coordinator, line breaks and blank
// lines kept. A failed batch comes back as failed with no texts; a task that was
// cancelled or overtaken by a newer pair hands back nothing. `box`, `coordinator` and
// `translation` must outlive the task. GUI thread only.
class TranslationTask : public QObject {
    Q_OBJECT
public:
    TranslationTask(TranslationBox &box, TranslationCoordinator &coordinator, OnDeviceTranslation &translation,
                    QObject *parent = nullptr);

    // Starts the action for a new pair; an action still waiting for its batch is dropped.
    void start(const TranslationConfig &config);
    // Drops the action that waits, if any: it will hand back nothing.
    void cancel();
    bool isWaiting() const { return m_waiting; }

    // The batch for `sources`: one request per line that is not blank after trimming spaces
    // and tabs, the untrimmed line as text and "<source>:<line>" as identifier.
    static QList<OnDeviceTranslationRequest> requestsFor(const QStringList &sources);
    // Each source (as key) with its lines replaced where a response names them, joined
    // again with line feeds. Responses naming no line are ignored; of two equal sources
    // the later one's value stays.
    static QHash<QString, QString> translationsFor(const QStringList &sources,
                                                   const QList<OnDeviceTranslationResponse> &responses);

private:
    void finish(int request, const QString &target, const QStringList &sources,
                const OnDeviceTranslationOutcome &outcome);
    void deliver(const QString &target, const QHash<QString, QString> &translations, bool failed);

    TranslationBox &m_box;
    TranslationCoordinator &m_coordinator;
    OnDeviceTranslation &m_translation;
    int m_request = 0; // the newest action owns the answer
    bool m_waiting = false;
};

} // namespace tsn
