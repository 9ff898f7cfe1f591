// The composer model's start of production: the request it hands the marketing run, made
// from a snapshot of its state, and the naming of the images that run writes.
#include "app/marketing/MarketingComposerModel.h"

#include "app/marketing/MarketingAILabel.h"
#include "core/support/Text.h"

#include <QFileInfo>
#include <QSet>

namespace tsn {

namespace {

// The name without its last extension: "01_home.png" → "01_home".
QString baseName(const QString &name)
{
    return QFileInfo(name).completeBaseName();
}

// The rendered image sits beside its screenshot, whatever the screenshot's own format.
QString outputPath(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + baseName(name) + QStringLiteral("-store.png");
}

} // namespace

void MarketingComposerModel::startProduction()
{
    if (checkFolderGone())
        return;
    if (m_panoramaMode) {
        const std::optional<MarketingPanoramaSpec> spec = makePanoramaSpec();
        // Marks that form no panorama keep the composer open so that they can be mended.
        if (!spec)
            return;
        Q_EMIT onRunPanorama(*spec);
    } else {
        const MarketingRunSpec spec = makeRunSpec();
        if (spec.translation)
            noteTranslatedFrom(spec.translation->sourceLocale);
        Q_EMIT onRun(spec);
    }
    Q_EMIT dismissRequested();
}

MarketingRunSpec MarketingComposerModel::makeRunSpec() const
{
    MarketingRunSpec spec;
    spec.fastlaneDirectory = m_input.fastlaneDirectory;
    spec.sourceJobs = makeRenderJobs(m_input.locale, m_images,
                                     [this](const QString &name) { return headline(name); });
    spec.replaceUploadSelection = m_replaceUploadSelection;

    const QStringList sources = translationSources();
    // The other languages take their headlines from the master language only.
    if (m_input.locale != masterLanguage() || !m_alsoOtherLanguages || m_otherLocales.isEmpty()
        || sources.isEmpty())
        return spec;

    MarketingTranslationPlan plan;
    plan.sourceLocale = m_input.locale;
    plan.targets = m_otherLocales;
    plan.sources = sources;
    plan.overwriteExisting = m_overwriteTranslations;
    plan.engine = translationEngine();
    for (const QString &target : m_otherLocales) {
        const QString folder = localeFolder(target);
        QList<MarketingJobTemplate> templates;
        for (const QString &path : targetImages(target)) {
            if (std::optional<MarketingJobTemplate> job = makeJobTemplate(path, target, folder))
                templates.append(std::move(*job));
        }
        // A language without matching screenshots is listed all the same.
        plan.templatesByLocale.insert(target, templates);
    }
    spec.translation = std::move(plan);
    return spec;
}

QList<MarketingRenderJob> MarketingComposerModel::makeRenderJobs(
    const QString &locale, const QStringList &images, const std::function<QString(const QString &)> &headline) const
{
    const QString folder = localeFolder(locale);
    const QStringList chosen = chosenNames();
    const QSet<QString> names(chosen.cbegin(), chosen.cend());
    QList<MarketingRenderJob> jobs;
    for (const QString &path : images) {
        const QString name = lastPathComponent(path);
        if (!names.contains(name) || !isFrameable(path))
            continue;
        jobs.append({path, outputPath(folder, name), headline(name), config(name), locale, baseName(name)});
    }
    return jobs;
}

QString MarketingComposerModel::headline(const QString &name) const
{
    return m_headlines.value(name);
}

QStringList MarketingComposerModel::translationSources() const
{
    QStringList sources;
    for (const QString &name : chosenNames()) {
        const QString text = headline(name).trimmed();
        if (!text.isEmpty() && !sources.contains(text))
            sources.append(text);
    }
    return sources;
}

QStringList MarketingComposerModel::targetImages(const QString &locale) const
{
    const QString folder = localeFolder(locale);
    QStringList paths;
    for (const QString &name : chosenNames()) {
        const QString path = folder + QLatin1Char('/') + name;
        if (QFileInfo(path).isFile())
            paths.append(path);
    }
    return paths;
}

std::optional<MarketingJobTemplate> MarketingComposerModel::makeJobTemplate(const QString &source,
                                                                            const QString &targetLocale,
                                                                            const QString &targetFolder) const
{
    const QString name = lastPathComponent(source);
    // A smaller size that only follows its larger source is not carried over on its own.
    if (!m_frameOn.value(name) || !isFrameable(source))
        return std::nullopt;
    MarketingJobTemplate job;
    job.src = source;
    job.out = outputPath(targetFolder, name);
    job.config = config(name);
    // The label speaks the target's language. Whether there is one follows the image's own
    // switch where it has one, as in its own language: an image whose label was switched
    // off keeps it off everywhere.
    const bool labelOn = m_aiOverrides.value(name).on.value_or(m_aiLabelOn);
    job.config.aiLabel = tsn::loadAILabelDoc(targetLocale, labelOn, m_input.fastlaneDirectory);
    job.localeCode = targetLocale;
    job.base = baseName(name);
    job.sourceHeadline = m_headlines.value(name).trimmed();
    if (const auto bg = m_bgOverrides.constFind(name); bg != m_bgOverrides.cend())
        job.bg = *bg;
    if (const auto text = m_textOverrides.constFind(name); text != m_textOverrides.cend())
        job.text = *text;
    return job;
}

QString MarketingComposerModel::localeFolder(const QString &locale) const
{
    return m_input.fastlaneDirectory + QLatin1Char('/') + m_input.subfolder + QLatin1Char('/') + locale;
}

} // namespace tsn
