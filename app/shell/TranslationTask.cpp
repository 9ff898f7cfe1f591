/*
 * Turns the texts of a marketing run into one batch of line requests and puts the answers together
 * again as whole texts. start() copies target and sources from the shared box, and requestsFor()
 * tags each line with its position. When the outcome arrives, finish() has translationsFor() place
 * the answers by those tags, and deliver() passes the result to the coordinator. start() and
 * cancel() both advance m_request, so an outcome carrying an older number is dropped.
 */
#include "app/shell/TranslationTask.h"

#include "app/marketing/MarketingRunModel.h"

#include <QMutexLocker>
#include <optional>

namespace tsn {

namespace {

const QChar lineBreak = QLatin1Char('\n');
const QChar separator = QLatin1Char(':');

bool isBlank(const QString &line)
{
    for (QChar c : line) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    }
    return true;
}

// The (source, line) an identifier names: its pieces between colons that read as decimal
// numbers, when there are exactly two.
std::optional<std::pair<qsizetype, qsizetype>> addressOf(const QString &identifier)
{
    // Pieces that are not numbers are skipped rather than refused: "2:0" and "x:2:0" both give (2,
    // 0), while "2" and "1:2:3" give nothing.
    QList<qsizetype> numbers;
    for (QStringView piece : QStringView(identifier).split(separator, Qt::SkipEmptyParts)) {
        bool ok = false;
        const qlonglong number = piece.toLongLong(&ok, 10);
        if (ok)
            numbers.append(qsizetype(number));
    }
    if (numbers.size() != 2)
        return std::nullopt;
    return std::pair(numbers.at(0), numbers.at(1));
}

} // namespace

TranslationTask::TranslationTask(TranslationBox &box, TranslationCoordinator &coordinator,
                                 OnDeviceTranslation &translation, QObject *parent)
    : QObject(parent), m_box(box), m_coordinator(coordinator), m_translation(translation)
{
}

QList<OnDeviceTranslationRequest> TranslationTask::requestsFor(const QStringList &sources)
{
    QList<OnDeviceTranslationRequest> requests;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        // Empty lines stay in the split, so j is the line's true position: "A\n\nB" as the first
        // source yields "0:0" and "0:2".
        const QStringList lines = sources.at(i).split(lineBreak);
        for (qsizetype j = 0; j < lines.size(); ++j) {
            if (!isBlank(lines.at(j)))
                requests.append({lines.at(j), QString::number(i) + separator + QString::number(j)});
        }
    }
    return requests;
}

QHash<QString, QString> TranslationTask::translationsFor(const QStringList &sources,
                                                         const QList<OnDeviceTranslationResponse> &responses)
{
    // Starts from the original lines, so a blank line or one without an answer keeps its own text.
    QList<QStringList> lines;
    for (const QString &source : sources)
        lines.append(source.split(lineBreak));
    for (const OnDeviceTranslationResponse &response : responses) {
        const auto address = addressOf(response.clientIdentifier);
        if (!address)
            continue;
        const auto [i, j] = *address;
        // The identifier may parse and still point nowhere, as "-1:0" does; indexing with it would
        // leave the lists.
        if (i < 0 || i >= lines.size() || j < 0 || j >= lines.at(i).size())
            continue;
        lines[i][j] = response.targetText;
    }
    QHash<QString, QString> translations;
    for (qsizetype i = 0; i < sources.size(); ++i)
        translations.insert(sources.at(i), lines.at(i).join(lineBreak));
    return translations;
}

void TranslationTask::start(const TranslationConfig &config)
{
    // Advanced before the early returns below, so an older batch is dropped even when the new pair
    // has nothing to translate.
    const int request = ++m_request;
    m_waiting = false;
    QString target;
    QStringList sources;
    {
        // Held only while copying; the translation and the result callback run without the lock.
        QMutexLocker locker(&m_box.lock);
        target = m_box.target;
        sources = m_box.sources;
    }
    if (target.isEmpty() || sources.isEmpty())
        return;
    const QList<OnDeviceTranslationRequest> requests = requestsFor(sources);
    // Texts of nothing but blank lines are answered at once, within start(), as a success without
    // translations.
    if (requests.isEmpty()) {
        deliver(target, {}, false);
        return;
    }
    m_waiting = true;
    m_translation.translate(config.source, config.target, requests)
        .then(this, [this, request, target, sources](const OnDeviceTranslationOutcome &outcome) {
            finish(request, target, sources, outcome);
        });
}

void TranslationTask::cancel()
{
    // The batch itself is not stopped; its outcome merely no longer matches in finish().
    ++m_request;
    m_waiting = false;
}

void TranslationTask::finish(int request, const QString &target, const QStringList &sources,
                             const OnDeviceTranslationOutcome &outcome)
{
    if (request != m_request)
        return; // cancelled, or a newer pair owns the answer
    // Cleared before delivering, so a callback that calls start() again does not have its new
    // waiting state overwritten.
    m_waiting = false;
    if (outcome.error)
        deliver(target, {}, true);
    else
        deliver(target, translationsFor(sources, outcome.responses), false);
}

void TranslationTask::deliver(const QString &target, const QHash<QString, QString> &translations, bool failed)
{
    if (m_coordinator.onResult)
        m_coordinator.onResult(target, translations, failed);
}

} // namespace tsn
