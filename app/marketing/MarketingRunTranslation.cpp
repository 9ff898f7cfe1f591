// The translation step of a marketing run: the on-device chain through the box and the
// coordinator, the local-model and agent engines with their fall-back to on-device
// translation, and the merge of the results into marketing.json before rendering.
#include "app/marketing/MarketingRunModel.h"

#include "app/marketing/MarketingDesign.h"
#include "app/marketing/MarketingTranslationEngines.h"
#include "app/platform/OnDeviceTranslation.h"
#include "core/LocaleDisplayName.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>

namespace tsn {

namespace {

// The label of on-device translations in the reminder.
const QString onDeviceLabel = QStringLiteral("on-device");

// Apple's translation takes over only where there is one.
QString notAvailableWarning(const QString &label, bool onDevice)
{
    return label + (onDevice ? QStringLiteral(" nicht verfügbar, Apple übersetzt.") : QStringLiteral(" nicht verfügbar."));
}

QString incompleteWarning(qsizetype count, const QString &label, bool onDevice)
{
    return QString::number(count) + QStringLiteral(" Sprache(n): ") + label
        + (onDevice ? QStringLiteral(" unvollständig, Apple springt ein.") : QStringLiteral(" unvollständig."));
}

// A headline of spaces only counts as missing, so it is translated and replaced like an empty one.
bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

} // namespace

// Takes over ownership; the assignment destroys the engines held before, and their connections go
// with them. That is why each new object has to be watched again. `engines` must not be null, as
// the watching connects to it at once.
void MarketingRunModel::setTranslationEngines(std::unique_ptr<MarketingTranslationEngines> engines)
{
    m_engines = std::move(engines);
    watchTranslationEngines();
}

void MarketingRunModel::watchTranslationEngines()
{
    // The run falls back as for any missing answer; the reason stands among its notes once.
    connect(m_engines.get(), &MarketingTranslationEngines::localModelFailed, this, [this](const QString &message) {
        if (!m_warnings.contains(message))
            appendWarning(message);
    });
}

// Every continuation asks this before it touches the run. An answer still on its way when a new
// translation starts carries the older number: with the counter at 4, an answer captured under 3
// is dropped. An idle phase drops it too, even if the number still matches.
bool MarketingRunModel::isCurrentTranslation(int generation) const
{
    return generation == m_translationGeneration && m_phase.kind != Phase::Kind::Idle;
}

// Decides which targets are translated and which source texts each of them needs. When existing
// headlines are kept, only targets with a blank headline stay, each with just the texts of its
// blank ones.
void MarketingRunModel::planTranslations()
{
    const MarketingTranslationPlan &plan = *m_plan;
    m_translationTargets = plan.targets;
    m_targetSources.clear();
    // An empty m_targetSources makes sourcesFor() hand out all sources of the plan, so here every
    // target is translated in full.
    if (plan.overwriteExisting || !m_fastlaneDirectory)
        return;
    const MarketingEntries document = loadMarketingEntries(*m_fastlaneDirectory);
    m_translationTargets.clear();
    for (const QString &target : plan.targets) {
        const QMap<QString, MktEntry> entries = document.value(target);
        QSet<QString> wanted;
        // Entries are found by the screenshot's file name, the same key applyTranslations() writes
        // under. Two templates sharing one headline ask for it once, as `wanted` is a set.
        for (const MarketingJobTemplate &job : plan.templatesByLocale.value(target)) {
            if (isBlank(entries.value(QFileInfo(job.src).fileName()).headline))
                wanted.insert(job.sourceHeadline);
        }
        // In the plan's order, as the plan has them.
        QStringList needed;
        for (const QString &text : plan.sources) {
            if (wanted.contains(text))
                needed.append(text);
        }
        // A target left out here costs no translation but is still rendered: applyTranslations()
        // walks plan.targets, not m_translationTargets.
        if (needed.isEmpty())
            continue;
        m_translationTargets.append(target);
        m_targetSources.insert(target, needed);
    }
}

// Returns a reference into m_targetSources or into the plan, so it holds only until one of them
// changes. A target without an entry of its own needs m_plan to be set.
const QStringList &MarketingRunModel::sourcesFor(const QString &target) const
{
    const auto found = m_targetSources.constFind(target);
    return found != m_targetSources.cend() ? *found : m_plan->sources;
}

// Starts the step for the current plan, which must be set. Raising the generation first makes
// answers of an earlier translation stale before anything new is asked for. From here the run goes
// to the on-device queue, to the chosen engine, or straight to the merge when no headline is
// wanted.
void MarketingRunModel::startTranslation()
{
    const int generation = ++m_translationGeneration;
    m_onDeviceExplained = false;
    planTranslations();
    const MarketingTranslationPlan &plan = *m_plan;
    if (m_translationTargets.isEmpty()) {
        applyTranslations();
        return;
    }
    if (plan.engine.kind == MarketingTranslationEngine::Kind::Apple) {
        setQueue(m_translationTargets);
        translateNext();
        return;
    }
    // The phase has to leave Idle before the engine is asked, or isCurrentTranslation() would
    // reject the answer.
    setPhase(Phase::translating(localeDisplayNameOnly(m_translationTargets.constFirst())));
    const CancelToken token;
    setTranslationTask(token);
    runEngineTranslation(generation, token);
}

// Asks once whether the engine can be used. If so, the chain starts at the first target; if not,
// all targets go to the on-device queue. The continuation runs in the thread of `this` and not at
// all once the model is destroyed.
void MarketingRunModel::runEngineTranslation(int generation, const CancelToken &token)
{
    m_engines->available(m_plan->engine, token).then(this, [this, generation, token](bool available) {
        if (!isCurrentTranslation(generation))
            return;
        if (available) {
            translateWithEngine(generation, token, 0, {});
            return;
        }
        setTranslationTask(std::nullopt);
        appendWarning(notAvailableWarning(m_plan->engine.label(), m_onDeviceAvailable));
        setQueue(m_translationTargets);
        translateNext();
    });
}

// Handles one target per call and calls itself from the continuation with the next index, so the
// targets are translated one after another. `incomplete` travels along by value. With three
// targets of which the second falls short, the call with index 3 finds one entry and queues only
// that one for on-device translation.
void MarketingRunModel::translateWithEngine(int generation, const CancelToken &token, qsizetype index,
                                            QStringList incomplete)
{
    const MarketingTranslationPlan &plan = *m_plan;
    if (index >= m_translationTargets.size()) {
        setTranslationTask(std::nullopt);
        if (incomplete.isEmpty()) {
            applyTranslations();
            return;
        }
        appendWarning(incompleteWarning(incomplete.size(), plan.engine.label(), m_onDeviceAvailable));
        // Only the targets that fell short are queued; the results of the others already stand in
        // m_results.
        setQueue(incomplete);
        translateNext();
        return;
    }
    const QString target = m_translationTargets.at(index);
    setPhase(Phase::translating(localeDisplayNameOnly(target)));
    m_engines->translate(plan.engine, sourcesFor(target), plan.sourceLocale, target, token)
        .then(this, [this, generation, token, index, target, incomplete](
                        const std::optional<MarketingTranslationEngines::Translations> &translations) mutable {
            if (!isCurrentTranslation(generation))
                return;
            // Equal sources pair into fewer entries: one of them would stay untranslated.
            if (translations && translations->size() == sourcesFor(target).size()) {
                m_translatedBy.insert(target, m_plan->engine.label());
                Results results = m_results;
                results.insert(target, *translations);
                setResults(results);
            } else {
                incomplete.append(target);
            }
            // Goes on after a shortfall as well, so one bad answer does not hold up the remaining
            // targets.
            translateWithEngine(generation, token, index + 1, std::move(incomplete));
        });
}

// Moves the on-device chain on by one target. It only hands out the request; receiveTranslation()
// takes the answer and calls this again until the queue is empty, which leads to the merge.
void MarketingRunModel::translateNext()
{
    if (!m_plan) {
        buildRenderJobs(m_sourceJobs);
        return;
    }
    if (m_queue.isEmpty()) {
        setTConfig(std::nullopt);
        applyTranslations();
        return;
    }
    QStringList queue = m_queue;
    const QString target = queue.takeFirst();
    setQueue(queue);
    {
        // The box must hold the target and its texts before setTConfig() below, since setting the
        // config starts the shell's task. The block ends the lock before that happens.
        QMutexLocker locker(&m_tBox.lock);
        m_tBox.target = target;
        m_tBox.sources = sourcesFor(target);
    }
    setPhase(Phase::translating(localeDisplayNameOnly(target)));
    // startTranslation() resets the flag, so the explanation appears once per translation and not
    // once per queued target.
    if (!m_onDeviceAvailable && !m_onDeviceExplained) {
        // Otherwise "Apple übersetzt." and the untranslated languages would stand unexplained.
        appendWarning(OnDeviceTranslation::unavailableMessage());
        m_onDeviceExplained = true;
    }
    const TranslationConfig config{m_plan->sourceLocale, target};
    // The same pair twice in a row must still start the shell's task again.
    if (m_tConfig == config)
        setTConfig(std::nullopt);
    setTConfig(config);
}

// Takes the on-device answer for one target, then goes on with the queue. A failed target is only
// noted: applyTranslations() keeps its old headline and adds a warning. An answer arriving when
// the run is idle is ignored.
void MarketingRunModel::receiveTranslation(const QString &target, const QHash<QString, QString> &translations,
                                           bool failed)
{
    if (m_phase.kind == Phase::Kind::Idle)
        return;
    if (failed) {
        setFailedLocales(m_failedLocales + QStringList{target});
    } else {
        m_translatedBy.insert(target, onDeviceLabel);
        Results results = m_results;
        results.insert(target, translations);
        setResults(results);
    }
    // An answer that comes at once arrives from inside translateNext() (setting tConfig
    // starts the shell's task); going on from the event loop keeps the chain flat.
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_translationGeneration] {
            if (isCurrentTranslation(generation))
                translateNext();
        },
        Qt::QueuedConnection);
}

// Merges the results into the stored entries and builds one render job per template, placed after
// the source jobs. Each headline goes into both the entry and the job, so marketing.json and the
// image carry the same text. Without a plan or a fastlane folder only the source jobs are
// rendered.
void MarketingRunModel::applyTranslations()
{
    if (!m_plan || !m_fastlaneDirectory) {
        buildRenderJobs(m_sourceJobs);
        return;
    }
    const MarketingTranslationPlan &plan = *m_plan;
    const QString &fastlane = *m_fastlaneDirectory;
    // A file that does not decode reads as empty here; saving moves it aside first.
    MarketingEntries document = loadMarketingEntries(fastlane);
    QList<MarketingRenderJob> jobs = m_sourceJobs;
    bool filled = false;
    QStringList fillingEngines;
    QStringList kept;
    for (const QString &target : plan.targets) {
        const bool failed = m_failedLocales.contains(target);
        const QHash<QString, QString> translations = m_results.value(target);
        QMap<QString, MktEntry> entries = document.value(target);
        for (const MarketingJobTemplate &job : plan.templatesByLocale.value(target)) {
            const QString key = QFileInfo(job.src).fileName();
            const std::optional<MktEntry> existing =
                entries.contains(key) ? std::optional(entries.value(key)) : std::nullopt;
            const QString oldHeadline = existing ? existing->headline : QString();
            // A failed target offers its old headline again. Otherwise a text missing from the
            // results falls back to the source headline, so the image does not end up without its
            // text.
            const QString candidate =
                failed ? oldHeadline : translations.value(job.sourceHeadline, job.sourceHeadline);
            QString headline = oldHeadline;
            // With overwriting off, a stored "Schnell" stays and its target is listed in `kept`
            // once, however many screenshots it has. A blank headline takes the candidate in
            // either mode.
            if (plan.overwriteExisting || isBlank(oldHeadline)) {
                headline = candidate;
                filled = filled || !failed;
                const QString engine = m_translatedBy.value(target);
                if (!failed && !engine.isEmpty() && !fillingEngines.contains(engine))
                    fillingEngines.append(engine);
            } else if (!failed && !kept.contains(target)) {
                kept.append(target);
            }
            // Starting from the stored entry keeps whatever is not set below. Background and text
            // colour are replaced only if the template brings its own.
            MktEntry entry = existing.value_or(MktEntry{});
            entry.on = true;
            entry.headline = headline;
            if (job.bg)
                entry.bg = job.bg;
            if (job.text)
                entry.text = job.text;
            entries.insert(key, entry);
            jobs.append({job.src, job.out, headline, job.config, job.localeCode, job.base});
        }
        document.insert(target, entries);
    }
    // A save that fails leaves a warning but does not stop the run: the jobs hold their headlines
    // themselves and are rendered regardless.
    const MarketingFileSave save = saveMarketingEntries(document, fastlane);
    if (!save.movedAside.isEmpty())
        appendWarning(movedAsideNotice(save));
    if (!save.written)
        appendWarning(QStringLiteral("marketing.json nicht gespeichert: ") + save.error);
    // Whether a locale gets rendered is judged here by its having templates.
    // noteUnrenderedLocales() corrects the wording once the produced files are known.
    for (const QString &code : std::as_const(m_failedLocales))
        appendWarning(
            untranslatedWarning(code, !plan.templatesByLocale.value(code).isEmpty(), m_onDeviceAvailable));
    if (!kept.isEmpty())
        appendWarning(keptHeadlinesNotice(kept));
    // Set only if a target that did not fail had a headline filled, so a run that kept all
    // headlines raises no reminder.
    if (filled) {
        m_reminderEngines = fillingEngines;
        setTranslationReminder(true);
    }
    buildRenderJobs(jobs);
}

// The text depends on nothing but the arguments. noteUnrenderedLocales() relies on that: it builds
// the same sentence again to find it among the warnings.
QString MarketingRunModel::untranslatedWarning(const QString &locale, bool rendered, bool onDeviceAvailable)
{
    const QString reason = onDeviceAvailable ? QStringLiteral("Sprachpaket fehlt oder Paar nicht unterstützt")
                                             : QStringLiteral("keine Übersetzung auf dem Gerät verfügbar");
    return localeDisplayNameOnly(locale) + QStringLiteral(": nicht übersetzt (") + reason
        + (rendered ? QStringLiteral("), mit vorhandenem Text gerendert, Headline bitte manuell nachtragen.")
                    : QStringLiteral("), nichts gerendert, Headline bitte manuell nachtragen."));
}

QString MarketingRunModel::keptHeadlinesNotice(const QStringList &locales)
{
    QStringList names;
    for (const QString &locale : locales)
        names.append(localeDisplayNameOnly(locale));
    return names.join(QStringLiteral(", "))
        + QStringLiteral(": vorhandene Headlines behalten, nicht neu übersetzt („Vorhandene Headlines dabei "
                         "überschreiben“ ist aus). Wurde die Master-Headline geändert, dort bitte prüfen.");
}

// Rewrites the warnings of failed locales for which no file was produced, from "rendered with the
// existing text" to "nothing rendered". The sentence is found by exact text and replaced in place,
// so the order of the warnings stays. If it is not there, indexOf() gives -1 and nothing changes.
void MarketingRunModel::noteUnrenderedLocales(const Produced &produced)
{
    QStringList warnings = m_warnings;
    for (const QString &code : std::as_const(m_failedLocales)) {
        if (!produced.value(code).isEmpty())
            continue;
        const qsizetype at = warnings.indexOf(untranslatedWarning(code, true, m_onDeviceAvailable));
        if (at >= 0)
            warnings[at] = untranslatedWarning(code, false, m_onDeviceAvailable);
    }
    setWarnings(warnings);
}

} // namespace tsn
