#include "app/marketing/MarketingComposerModel.h"

#include "app/marketing/ComposerSettings.h"
#include "app/marketing/MarketingAILabel.h"
#include "app/marketing/MarketingShotRenderer.h"
#include "core/AILabelDefaults.h"
#include "core/AppleScreenshotSpec.h"
#include "core/UserDefaults.h"
#include "core/support/AssignIfChanged.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

#include <utility>

namespace tsn {

namespace {

Q_LOGGING_CATEGORY(composerLog, "tessarin.composer")

LanguageEntries carrying(const LanguageEntries &entries)
{
    LanguageEntries kept;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (carriesSomething(*it))
            kept.insert(it.key(), *it);
    }
    return kept;
}

// One of the composer's files as it is now, decoded: nothing when it is missing or cannot
// be read; `present` says whether anything is there.
template <typename T>
std::optional<T> readComposerFile(const QString &fastlane, QStringView fileName, bool *present)
{
    const QFileInfo info(ComposerFiles::path(fastlane, fileName.toString()));
    *present = info.exists() || info.isSymLink();
    return ComposerFiles::read<T>(fastlane, fileName.toString());
}

// What the composer keeps of the label file: the switch and this language's text.
AILabelState labelState(const MktAILabelStore::Doc &doc, const QString &locale)
{
    const auto text = doc.text.constFind(locale);
    return {doc.on, text == doc.text.cend() ? std::nullopt : std::optional<QString>(*text)};
}

ComposerMerger::Prefer preferring(OutsideChange::Answer answer)
{
    return answer == OutsideChange::Answer::KeepOutside ? ComposerMerger::Prefer::Outside
                                                        : ComposerMerger::Prefer::Mine;
}

} // namespace

MarketingTranslationEngine translationEngine(const MarketingTranslationSettings &settings)
{
    if (!settings.useAgent)
        return MarketingTranslationEngine::apple();
    if (settings.agent == QLatin1String("codex"))
        return MarketingTranslationEngine::agentTool(MarketingAgentKind::Codex);
    if (settings.agent == QLatin1String("local"))
        return MarketingTranslationEngine::local(settings.localURL, settings.localModel);
    return MarketingTranslationEngine::agentTool(MarketingAgentKind::Claude);
}

MarketingComposerModel::MarketingComposerModel(MarketingComposerInput input, UserDefaults &defaults,
                                               QObject *parent)
    : QObject(parent)
    , m_input(std::move(input))
    , m_defaults(defaults)
    , m_gradTop(MktDefaults::gradientTop())
    , m_gradMid(MktDefaults::gradientMiddle())
    , m_gradBottom(MktDefaults::gradientBottom())
    , m_textColor(MktDefaults::textColor())
    , m_globalText{QString(), rawValue(MktDefaults::weight), MktDefaults::fontSizeRatio, true}
{
    m_settledConfig = currentConfig();
    connectReactions();
    connect(&m_reloadNotice, &ReloadNotice::changed, this, &MarketingComposerModel::reloadNoticeChanged);
    connect(&m_watcher, &FolderWatcher::changed, this, &MarketingComposerModel::followDisk);
}

MarketingComposerModel::~MarketingComposerModel()
{
    if (m_previewTask)
        m_previewTask->cancel();
    if (m_panoramaTask)
        m_panoramaTask->cancel();
}

void MarketingComposerModel::setPreviewRenderer(std::shared_ptr<ComposerPreviewRenderer> renderer)
{
    m_renderer = std::move(renderer);
}

void MarketingComposerModel::setTranslationSettings(std::function<MarketingTranslationSettings()> settings)
{
    m_translationSettings = std::move(settings);
}

// --- setters ---

using M = MarketingComposerModel;

template <typename T>
void MarketingComposerModel::assign(T &field, const T &value, void (MarketingComposerModel::*changed)())
{
    if (field == value)
        return;
    ChangeScope scope(*this);
    field = value;
    Q_EMIT(this->*changed)();
}

void M::setGradTop(const QColor &value) { assign(m_gradTop, value, &M::gradTopChanged); }
void M::setGradMid(const QColor &value) { assign(m_gradMid, value, &M::gradMidChanged); }
void M::setGradBottom(const QColor &value) { assign(m_gradBottom, value, &M::gradBottomChanged); }
void M::setUseMid(bool value) { assign(m_useMid, value, &M::useMidChanged); }
void M::setTextColor(const QColor &value) { assign(m_textColor, value, &M::textColorChanged); }
void M::setWeight(MktWeight value) { assign(m_weight, value, &M::weightChanged); }
void M::setFontSizeRatio(double value) { assign(m_fontSizeRatio, value, &M::fontSizeRatioChanged); }
void M::setTextAbove(bool value) { assign(m_textAbove, value, &M::textAboveChanged); }
void M::setFrameOn(const Marks &value) { assign(m_frameOn, value, &M::frameOnChanged); }
void M::setHeadlines(const Texts &value) { assign(m_headlines, value, &M::headlinesChanged); }
void M::setPreviewFile(const std::optional<QString> &value) { assign(m_previewFile, value, &M::previewFileChanged); }
void M::setFocusedField(const std::optional<QString> &value) { assign(m_focusedField, value, &M::focusedFieldChanged); }
void M::setDeviceGroups(const QList<ComposerDeviceGroup> &value)
{
    assign(m_deviceGroups, value, &M::deviceGroupsChanged);
}
void M::setPreviewImage(const QImage &value) { assign(m_previewImage, value, &M::previewImageChanged); }
void M::setRendering(bool value) { assign(m_rendering, value, &M::renderingChanged); }
void M::setPreviewError(const std::optional<QString> &value) { assign(m_previewError, value, &M::previewErrorChanged); }
void M::setPreviewTask(const std::optional<CancelToken> &value)
{
    assign(m_previewTask, value, &M::previewTaskChanged);
}
void M::setPanoramaMode(bool value) { assign(m_panoramaMode, value, &M::panoramaModeChanged); }
void M::setPanoramaTilt(double value) { assign(m_panoramaTilt, value, &M::panoramaTiltChanged); }
void M::setPanoramaPreview(const QImage &value) { assign(m_panoramaPreview, value, &M::panoramaPreviewChanged); }
void M::setPanoramaError(const std::optional<QString> &value)
{
    assign(m_panoramaError, value, &M::panoramaErrorChanged);
}
void M::setPanoramaTask(const std::optional<CancelToken> &value)
{
    assign(m_panoramaTask, value, &M::panoramaTaskChanged);
}
void M::setPanoramaClaims(const Texts &value) { assign(m_panoramaClaims, value, &M::panoramaClaimsChanged); }
void M::setEditingPanoramaID(const std::optional<QString> &value)
{
    assign(m_editingPanoramaID, value, &M::editingPanoramaIDChanged);
}
void M::setBaseCache(const Texts &value) { assign(m_baseCache, value, &M::baseCacheChanged); }
void M::setBgOverrides(const Gradients &value) { assign(m_bgOverrides, value, &M::bgOverridesChanged); }
void M::setTextOverrides(const TextStyles &value) { assign(m_textOverrides, value, &M::textOverridesChanged); }
void M::setGlobalBg(const MktGradient &value) { assign(m_globalBg, value, &M::globalBgChanged); }
void M::setGlobalText(const MktTextStyle &value) { assign(m_globalText, value, &M::globalTextChanged); }
void M::setClip(const std::optional<MktClip> &value) { assign(m_clip, value, &M::clipChanged); }
void M::setSizeTransferImages(const QList<MarketingSizeTransfer::Image> &value)
{
    assign(m_sizeTransferImages, value, &M::sizeTransferImagesChanged);
}
void M::setAlsoSmallerIPhones(bool value) { assign(m_alsoSmallerIPhones, value, &M::alsoSmallerIPhonesChanged); }
void M::setReplaceUploadSelection(bool value)
{
    assign(m_replaceUploadSelection, value, &M::replaceUploadSelectionChanged);
}
void M::setAlsoOtherLanguages(bool value) { assign(m_alsoOtherLanguages, value, &M::alsoOtherLanguagesChanged); }
void M::setOverwriteTranslations(bool value)
{
    assign(m_overwriteTranslations, value, &M::overwriteTranslationsChanged);
}
void M::setAiLabelOn(bool value) { assign(m_aiLabelOn, value, &M::aiLabelOnChanged); }
void M::setAiLabelText(const QString &value) { assign(m_aiLabelText, value, &M::aiLabelTextChanged); }
void M::setAiOverrides(const AILabels &value) { assign(m_aiOverrides, value, &M::aiOverridesChanged); }
void M::setOtherLocales(const QStringList &value) { assign(m_otherLocales, value, &M::otherLocalesChanged); }
void M::setMasterOverride(const std::optional<QString> &value)
{
    assign(m_masterOverride, value, &M::masterOverrideChanged);
}

// --- reactions ---

void MarketingComposerModel::connectReactions()
{
    using M = MarketingComposerModel;
    const auto inPanoramaMode = [this](unsigned reactions) {
        return reactions | (m_panoramaMode ? unsigned(PanoramaPreview) : 0u);
    };
    connect(this, &M::previewFileChanged, this, &M::onPreviewFileChanged);
    connect(this, &M::headlinesChanged, this, [this, inPanoramaMode] { defer(inPanoramaMode(Preview | Merge)); });
    connect(this, &M::frameOnChanged, this, [this, inPanoramaMode] { defer(inPanoramaMode(Merge)); });
    connect(this, &M::bgOverridesChanged, this, [this] { defer(Merge); });
    connect(this, &M::textOverridesChanged, this, [this] { defer(Merge); });
    connect(this, &M::aiLabelOnChanged, this, [this] { defer(SaveAILabel); });
    connect(this, &M::aiLabelTextChanged, this, [this] { defer(SaveAILabel); });
    connect(this, &M::aiOverridesChanged, this, [this] { defer(Merge | Preview); });
    connect(this, &M::focusedFieldChanged, this, &M::onFocusedFieldChanged);
    connect(this, &M::panoramaTiltChanged, this, [this, inPanoramaMode] { defer(inPanoramaMode(0)); });
    connect(this, &M::panoramaClaimsChanged, this, [this, inPanoramaMode] { defer(inPanoramaMode(0)); });
    connect(this, &M::alsoSmallerIPhonesChanged, this, [this] {
        storeDefault(ComposerSettings::smallerIPhonesKey, m_alsoSmallerIPhones);
        leaveGeneratedTarget();
    });
    // The output options keep their per-project value from every change on, whoever makes it.
    connect(this, &M::alsoOtherLanguagesChanged, this,
            [this] { storeDefault(ComposerSettings::alsoOtherLanguagesKey, m_alsoOtherLanguages); });
    connect(this, &M::overwriteTranslationsChanged, this,
            [this] { storeDefault(ComposerSettings::translateOverwriteKey, m_overwriteTranslations); });
    connect(this, &M::panoramaModeChanged, this, &M::leaveGeneratedTarget);
}

void MarketingComposerModel::defer(unsigned reactions)
{
    m_deferred |= reactions;
    if (m_depth == 0)
        settle();
}

void MarketingComposerModel::settle()
{
    if (m_settling)
        return;
    m_settling = true;
    ++m_depth; // the reactions below change fields; they must not settle on their own
    for (;;) {
        const MarketingConfig config = currentConfig();
        if (config != m_settledConfig) {
            m_settledConfig = config;
            Q_EMIT currentConfigChanged();
            onCurrentConfigChanged();
            continue;
        }
        if (m_deferred == 0)
            break;
        unsigned due = std::exchange(m_deferred, 0u);
        if (due & Merge)
            mergeMarketingEntries();
        if (due & SaveAILabel) {
            saveAILabel();
            due |= Preview;
        }
        if (due & Preview)
            refreshPreview();
        if (due & PanoramaPreview)
            refreshPanoramaPreview();
    }
    --m_depth;
    m_settling = false;
}

void MarketingComposerModel::onCurrentConfigChanged()
{
    defer(Preview);
    // An edit lands where the previewed screenshot's style came from: its own entry when it
    // has one, else the common style, which the project remembers.
    const MktGradient gradient{gradientHex()};
    if (m_previewFile && m_bgOverrides.contains(*m_previewFile)) {
        Gradients overrides = m_bgOverrides;
        overrides.insert(*m_previewFile, gradient);
        setBgOverrides(overrides);
    } else {
        setGlobalBg(gradient);
        saveGradientDefaults();
    }
    const MktTextStyle style = currentTextStyle();
    if (m_previewFile && m_textOverrides.contains(*m_previewFile)) {
        TextStyles overrides = m_textOverrides;
        overrides.insert(*m_previewFile, style);
        setTextOverrides(overrides);
    } else {
        setGlobalText(style);
        saveTextDefaults();
    }
    if (m_panoramaMode)
        defer(PanoramaPreview);
}

void MarketingComposerModel::onPreviewFileChanged()
{
    loadPreviewStyle();
    defer(Preview);
}

void MarketingComposerModel::onFocusedFieldChanged()
{
    // Focusing a headline field previews its image; losing the focus keeps the preview.
    if (m_focusedField)
        setPreviewFile(m_focusedField);
}

// --- loading and saving ---

void MarketingComposerModel::loadComposerState()
{
    ChangeScope scope(*this);
    const QString &fastlane = m_input.fastlaneDirectory;

    ComposerStyle style{m_gradTop, m_gradMid, m_gradBottom, m_useMid, m_textColor, m_weight, m_fontSizeRatio,
                        m_textAbove};
    ComposerSettings::loadStyleSettings(m_defaults, fastlane, style);
    setGradTop(style.gradTop);
    setGradMid(style.gradMid);
    setGradBottom(style.gradBottom);
    setUseMid(style.useMid);
    setTextColor(style.textColor);
    setWeight(style.weight);
    setFontSizeRatio(style.fontSizeRatio);
    setTextAbove(style.textAbove);

    const ComposerSwitches switches = ComposerSettings::loadSwitches(m_defaults, fastlane);
    setAlsoSmallerIPhones(switches.alsoSmallerIPhones);
    setAlsoOtherLanguages(switches.alsoOtherLanguages);
    setOverwriteTranslations(switches.overwriteTranslations);
    setOtherLocales(ComposerSettings::detectOtherLocales(fastlane, m_input.subfolder, m_input.locale));
    setMasterOverride(switches.masterOverride);
    // The first opening notes the master language, so that a later change in the settings shows.
    std::optional<QString> translatedFrom = ComposerSettings::translatedFrom(m_defaults, fastlane);
    if (!translatedFrom && !m_otherLocales.isEmpty()) {
        translatedFrom = masterLanguage();
        ComposerSettings::setTranslatedFrom(m_defaults, fastlane, *translatedFrom);
    }
    if (assignIfChanged(m_translatedFrom, translatedFrom))
        Q_EMIT translatedFromChanged();

    setGlobalBg(MktGradient{gradientHex()});
    setGlobalText(currentTextStyle());

    // A file that cannot be read would read as empty, and the first change would write
    // this language alone over it: it goes aside now, and the user hears of it here.
    noticeSave(ComposerFiles::setAsideUnreadable<MarketingEntries>(fastlane, marketingFileName.toString()),
               marketingFileName.toString());
    noticeSave(ComposerFiles::setAsideUnreadable<MktAILabelStore::Doc>(fastlane, aiLabelFileName.toString()),
               aiLabelFileName.toString());

    const MarketingEntries entries = loadMarketingEntries(fastlane);
    m_entriesBase = carrying(entries.value(m_input.locale));
    if (const auto language = entries.constFind(m_input.locale); language != entries.cend()) {
        Marks marks = m_frameOn;
        Texts headlines = m_headlines;
        Gradients backgrounds = m_bgOverrides;
        TextStyles styles = m_textOverrides;
        AILabels labels = m_aiOverrides;
        for (auto it = language->cbegin(); it != language->cend(); ++it) {
            marks.insert(it.key(), it->on);
            headlines.insert(it.key(), it->headline);
            if (it->bg)
                backgrounds.insert(it.key(), *it->bg);
            if (it->text)
                styles.insert(it.key(), *it->text);
            if (it->ai)
                labels.insert(it.key(), *it->ai);
        }
        setFrameOn(marks);
        setHeadlines(headlines);
        setBgOverrides(backgrounds);
        setTextOverrides(styles);
        setAiOverrides(labels);
    }

    const MktAILabelStore::Doc label = readAILabelDoc(fastlane);
    m_labelBase = labelState(label, m_input.locale);
    setAiLabelOn(label.on);
    setAiLabelText(m_labelBase.text.value_or(AILabelDefaults::text(m_input.locale)));
    m_watcher.watch({ComposerFiles::folder(fastlane)}, 0);

    QMap<ScreenshotDevice, QStringList> groups;
    for (const QString &path : m_input.images) {
        const std::optional<QSize> size = cachedPixelSize(path);
        const QString name = QFileInfo(path).fileName();
        const ScreenshotDevice device =
            size ? classifyScreenshotDevice(name, size->width(), size->height())
                 : classifyScreenshotDevice(name, std::nullopt, std::nullopt);
        groups[device].append(path);
    }
    const QList<MarketingSizeTransfer::Image> frameable = frameableImages();
    setSizeTransferImages(frameable);
    QList<ComposerDeviceGroup> deviceGroups;
    for (const ScreenshotDevice device : allCases<ScreenshotDevice>()) {
        if (groups.contains(device))
            deviceGroups.append({device, groups.value(device)});
    }
    setDeviceGroups(deviceGroups);

    setPreviewFile(frameable.isEmpty() ? std::nullopt : std::optional<QString>(frameable.constFirst().filename));
    leaveGeneratedTarget();
    loadPreviewStyle();
    defer(Preview);
    applyEditedPanorama();
}

void MarketingComposerModel::applyEditedPanorama()
{
    if (!m_input.editPanorama || m_input.editPanorama->sources.value_or(QStringList()).size() < 2)
        return;
    const PanoramaItem &panorama = *m_input.editPanorama;
    const QStringList sources = *panorama.sources;
    ChangeScope scope(*this);
    setEditingPanoramaID(panorama.id);
    setPanoramaMode(true);
    if (panorama.tilt)
        setPanoramaTilt(*panorama.tilt);
    Marks marks = m_frameOn;
    for (const QString &path : m_input.images) {
        const QString name = QFileInfo(path).fileName();
        marks.insert(name, sources.contains(name));
    }
    setFrameOn(marks);
    // Claims beyond the stored list keep what the strips had.
    const QStringList claims = panorama.claims.value_or(QStringList());
    Texts stripClaims = m_panoramaClaims;
    for (qsizetype i = 0; i < sources.size() && i < claims.size(); ++i)
        stripClaims.insert(sources.at(i), claims.at(i));
    setPanoramaClaims(stripClaims);
    const std::optional<MktGradient> &bg = panorama.bg;
    if (bg && !bg->colors.isEmpty())
        applyGradient(*bg);
    const std::optional<MktTextStyle> &text = panorama.text;
    if (text && !text->textColor.isEmpty())
        applyTextStyle(*text);
    defer(PanoramaPreview);
}

void MarketingComposerModel::mergeMarketingEntries()
{
    if (m_asking) {
        m_waiting |= Merge;
        return;
    }
    saveEntries(ComposerMerger::Prefer::Mine, {});
}

void MarketingComposerModel::saveAILabel()
{
    if (m_asking) {
        m_waiting |= SaveAILabel;
        return;
    }
    saveLabel(ComposerMerger::Prefer::Mine, {});
}

void MarketingComposerModel::saveEntries(ComposerMerger::Prefer prefer, const QList<ComposerPlace> &answered)
{
    const QString &fastlane = m_input.fastlaneDirectory;
    const LanguageEntries mine = entriesShown();
    // Read just before the write: the composer is one writer among several.
    bool present = false;
    const std::optional<MarketingEntries> file = readComposerFile<MarketingEntries>(fastlane, marketingFileName, &present);
    if (!present && mine == m_entriesBase)
        return;
    // A file that cannot be read is set aside as it is written over, and what the composer
    // shows is written whole then; a fastlane folder that is gone is no file deleted (the
    // write says why it fails).
    const LanguageEntries disk = file ? carrying(file->value(m_input.locale))
                                 : present || !QFileInfo(fastlane).isDir() ? m_entriesBase
                                                                           : LanguageEntries();
    const LanguageEntriesMerge merged =
        mergeLanguageEntries(ComposerMerger::Mode::Save, prefer, m_entriesBase, mine, disk);
    if (!ComposerMerger::covers(answered, merged.conflicts)) {
        askAbout(merged.conflicts, Merge);
        return;
    }
    if (!file || merged.entries != disk) {
        MarketingEntries document = file.value_or(MarketingEntries());
        document.insert(m_input.locale, merged.entries);
        const MarketingFileSave save = saveMarketingEntries(document, fastlane);
        noticeSave(save, marketingFileName.toString());
        if (!save.written)
            return;
    }
    m_entriesBase = merged.entries;
    setEntriesOutside({});
    if (merged.entries != mine) {
        showEntries(merged.entries);
        m_reloadNotice.show();
    }
}

void MarketingComposerModel::saveLabel(ComposerMerger::Prefer prefer, const QList<ComposerPlace> &answered)
{
    const QString &fastlane = m_input.fastlaneDirectory;
    const AILabelState mine = labelShown();
    bool present = false;
    const std::optional<MktAILabelStore::Doc> file =
        readComposerFile<MktAILabelStore::Doc>(fastlane, aiLabelFileName, &present);
    if (!present && mine == m_labelBase)
        return;
    // As for the entries: unreadable or a folder that is gone, the composer's version.
    const AILabelState disk = file                                        ? labelState(*file, m_input.locale)
                              : present || !QFileInfo(fastlane).isDir() ? m_labelBase
                                                                        : AILabelState();
    const AILabelMerge merged =
        mergeAILabel(ComposerMerger::Mode::Save, prefer, m_labelBase, mine, disk, nullptr, m_input.locale);
    if (!ComposerMerger::covers(answered, merged.conflicts)) {
        askAbout(merged.conflicts, SaveAILabel);
        return;
    }
    if (!file || merged.label != disk) {
        MktAILabelStore::Doc document = file.value_or(MktAILabelStore::Doc());
        if (merged.label.text)
            document.text.insert(m_input.locale, *merged.label.text);
        else
            document.text.remove(m_input.locale);
        const MarketingFileSave save = saveAILabelDoc(merged.label.on, document.text, fastlane);
        noticeSave(save, aiLabelFileName.toString());
        if (!save.written)
            return;
    }
    m_labelBase = merged.label;
    setLabelOutside({});
    if (merged.label != mine) {
        showLabel(merged.label);
        m_reloadNotice.show();
    }
}

void MarketingComposerModel::setAsker(Asker ask) { m_ask = std::move(ask); }

void MarketingComposerModel::askAbout(const QList<ComposerPlace> &places, Deferred file)
{
    m_saveWhenTypingEnds = false; // asked now
    if (file == Merge)
        setEntriesOutside(places);
    else
        setLabelOutside(places);
    setAsking(true);
    if (!m_ask) {
        answered(OutsideChange::Answer::Cancel, places, file);
        return;
    }
    QStringList labels;
    for (const ComposerPlace &place : places)
        labels.append(place.label);
    const QPointer<MarketingComposerModel> self(this);
    m_ask(labels, [self, places, file](OutsideChange::Answer answer) {
        if (self)
            self->answered(answer, places, file);
    });
}

void MarketingComposerModel::answered(OutsideChange::Answer answer, const QList<ComposerPlace> &places, Deferred file)
{
    setAsking(false);
    if (answer == OutsideChange::Answer::Cancel) {
        // Nothing is written there; the edits stay, marked, and the next change asks again.
        m_waiting &= ~unsigned(file);
    } else if (file == Merge) {
        saveEntries(preferring(answer), places);
    } else {
        saveLabel(preferring(answer), places);
    }
    saveWaiting();
}

void MarketingComposerModel::saveWaiting()
{
    while (!m_asking && m_waiting != 0) {
        const unsigned waiting = std::exchange(m_waiting, 0u);
        if (waiting & Merge)
            mergeMarketingEntries();
        if (waiting & SaveAILabel)
            saveAILabel();
    }
}

void MarketingComposerModel::setAsking(bool asking)
{
    if (assignIfChanged(m_asking, asking))
        Q_EMIT askingChanged();
}

void MarketingComposerModel::setEntriesOutside(const QList<ComposerPlace> &places)
{
    if (assignIfChanged(m_entriesOutside, places))
        Q_EMIT changedOutsideChanged();
}

void MarketingComposerModel::setLabelOutside(const QList<ComposerPlace> &places)
{
    if (assignIfChanged(m_labelOutside, places))
        Q_EMIT changedOutsideChanged();
}

bool MarketingComposerModel::imageChangedOutside(const QString &name) const
{
    return std::any_of(m_entriesOutside.cbegin(), m_entriesOutside.cend(),
                       [&](const ComposerPlace &place) { return place.image == name; });
}

bool MarketingComposerModel::hasUnsavedEdits() const
{
    return entriesShown() != m_entriesBase || labelShown() != m_labelBase;
}

LanguageEntries MarketingComposerModel::entriesShown() const
{
    QSet<QString> names;
    const auto add = [&names](const auto &map) {
        for (auto it = map.keyBegin(); it != map.keyEnd(); ++it)
            names.insert(*it);
    };
    add(m_frameOn);
    add(m_headlines);
    add(m_bgOverrides);
    add(m_textOverrides);
    add(m_aiOverrides);
    LanguageEntries entries;
    for (const QString &name : std::as_const(names)) {
        MktEntry entry{m_frameOn.value(name, false), m_headlines.value(name), std::nullopt, std::nullopt, std::nullopt};
        if (const auto bg = m_bgOverrides.constFind(name); bg != m_bgOverrides.cend())
            entry.bg = *bg;
        if (const auto text = m_textOverrides.constFind(name); text != m_textOverrides.cend())
            entry.text = *text;
        if (const auto ai = m_aiOverrides.constFind(name); ai != m_aiOverrides.cend())
            entry.ai = *ai;
        // A headline of blanks is text the user typed; it keeps the entry.
        if (carriesSomething(entry))
            entries.insert(name, entry);
    }
    return entries;
}

void MarketingComposerModel::showEntries(const LanguageEntries &entries)
{
    ChangeScope scope(*this);
    const LanguageEntries shown = entriesShown();
    Marks marks = m_frameOn;
    Texts headlines = m_headlines;
    Gradients backgrounds = m_bgOverrides;
    TextStyles styles = m_textOverrides;
    AILabels labels = m_aiOverrides;
    const auto place = [](auto &map, const QString &name, const auto &value) {
        if (value)
            map.insert(name, *value);
        else
            map.remove(name);
    };
    QSet<QString> names(shown.keyBegin(), shown.keyEnd());
    for (auto it = entries.keyBegin(); it != entries.keyEnd(); ++it)
        names.insert(*it);
    for (const QString &name : std::as_const(names)) {
        const MktEntry entry = entries.value(name);
        if (entry == shown.value(name))
            continue;
        marks.insert(name, entry.on);
        headlines.insert(name, entry.headline);
        place(backgrounds, name, entry.bg);
        place(styles, name, entry.text);
        place(labels, name, entry.ai);
    }
    const std::optional<QString> previewed = m_previewFile;
    const bool previewStyle = previewed && entries.value(*previewed) != shown.value(*previewed);
    setFrameOn(marks);
    setHeadlines(headlines);
    setBgOverrides(backgrounds);
    setTextOverrides(styles);
    setAiOverrides(labels);
    if (previewStyle)
        loadPreviewStyle();
    // What is shown is what the file holds: nothing to write.
    m_deferred &= ~unsigned(Merge);
}

AILabelState MarketingComposerModel::labelShown() const { return {m_aiLabelOn, m_aiLabelText}; }

void MarketingComposerModel::showLabel(const AILabelState &label)
{
    ChangeScope scope(*this);
    setAiLabelOn(label.on);
    setAiLabelText(label.text.value_or(AILabelDefaults::text(m_input.locale)));
    if (label.text)
        m_deferred &= ~unsigned(SaveAILabel);
    defer(Preview);
}

void MarketingComposerModel::followDisk()
{
    // A fastlane folder that is gone (renamed, deleted, not mounted) is no deleted file.
    if (m_asking || !QFileInfo(m_input.fastlaneDirectory).isDir())
        return;
    followEntries();
    followLabel();
}

void MarketingComposerModel::followEntries()
{
    bool present = false;
    const std::optional<MarketingEntries> file =
        readComposerFile<MarketingEntries>(m_input.fastlaneDirectory, marketingFileName, &present);
    if (present && !file)
        return; // perhaps an editor half way through; a save sets it aside
    const LanguageEntries disk = file ? carrying(file->value(m_input.locale)) : LanguageEntries();
    if (disk == m_entriesBase)
        return;
    const LanguageEntries shown = entriesShown();
    if (shown == m_entriesBase && !m_typingEntries) {
        m_entriesBase = disk;
        setEntriesOutside({});
        showEntries(disk);
    } else {
        const LanguageEntriesMerge merged =
            mergeLanguageEntries(ComposerMerger::Mode::Follow, ComposerMerger::Prefer::Mine, m_entriesBase, shown,
                                 disk, m_typingEntries ? &*m_typingEntries : nullptr);
        m_entriesBase = merged.base;
        setEntriesOutside(merged.conflicts);
        m_saveWhenTypingEnds = m_saveWhenTypingEnds || (m_typingEntries && !merged.conflicts.isEmpty());
        showEntries(merged.entries);
    }
    if (entriesShown() != shown)
        m_reloadNotice.show();
}

void MarketingComposerModel::followLabel()
{
    bool present = false;
    const std::optional<MktAILabelStore::Doc> file =
        readComposerFile<MktAILabelStore::Doc>(m_input.fastlaneDirectory, aiLabelFileName, &present);
    if (present && !file)
        return;
    const AILabelState disk = file ? labelState(*file, m_input.locale) : AILabelState();
    if (disk == m_labelBase)
        return;
    const AILabelState shown = labelShown();
    const AILabelMerge merged =
        mergeAILabel(ComposerMerger::Mode::Follow, ComposerMerger::Prefer::Mine, m_labelBase, shown, disk,
                     m_typingLabel ? &*m_typingLabel : nullptr, m_input.locale);
    m_labelBase = merged.base;
    setLabelOutside(merged.conflicts);
    m_saveWhenTypingEnds = m_saveWhenTypingEnds || (m_typingLabel && !merged.conflicts.isEmpty());
    showLabel(merged.label);
    if (labelShown() != shown)
        m_reloadNotice.show();
}

void MarketingComposerModel::setTyping(bool typing)
{
    if (typing) {
        if (!m_typingEntries) {
            m_typingEntries = entriesShown();
            m_typingLabel = labelShown();
        }
        return;
    }
    m_typingEntries.reset();
    m_typingLabel.reset();
    // What was typed against an outside change is decided as the field is left.
    if (std::exchange(m_saveWhenTypingEnds, false) && hasUnsavedEdits()) {
        mergeMarketingEntries();
        saveAILabel();
    }
}

void MarketingComposerModel::noticeSave(const MarketingFileSave &save, const QString &fileName)
{
    if (!save.movedAside.isEmpty())
        addNotice(movedAsideNotice(save));
    if (!save.error.isEmpty()) {
        qCWarning(composerLog, "%s nicht gespeichert: %s", qUtf8Printable(fileName), qUtf8Printable(save.error));
        addNotice(fileName + QStringLiteral(" nicht gespeichert: ") + save.error);
    }
}

void MarketingComposerModel::addNotice(const QString &notice)
{
    // Every keystroke saves: a write that keeps failing is told once.
    if (m_notices.contains(notice))
        return;
    m_notices.append(notice);
    Q_EMIT noticesChanged();
}

void MarketingComposerModel::dismissNotices()
{
    if (m_notices.isEmpty())
        return;
    m_notices.clear();
    Q_EMIT noticesChanged();
}

void MarketingComposerModel::storeDefault(QStringView prefix, const QJsonValue &value)
{
    // Every control edit saves the whole common style; only what differs is written, so
    // that dragging a slider rewrites the defaults once per step, not eight times.
    const QString key = ComposerSettings::key(prefix, m_input.fastlaneDirectory);
    if (m_defaults.value(key) != value)
        m_defaults.setValue(key, value);
}

void MarketingComposerModel::saveGradientDefaults()
{
    storeDefault(ComposerSettings::gradTopKey, hexString(m_gradTop));
    storeDefault(ComposerSettings::gradMidKey, hexString(m_gradMid));
    storeDefault(ComposerSettings::gradBottomKey, hexString(m_gradBottom));
    storeDefault(ComposerSettings::useMidKey, m_useMid);
}

void MarketingComposerModel::saveTextDefaults()
{
    storeDefault(ComposerSettings::textColorKey, hexString(m_textColor));
    storeDefault(ComposerSettings::weightKey, rawValue(m_weight));
    storeDefault(ComposerSettings::sizeKey, m_fontSizeRatio);
    storeDefault(ComposerSettings::aboveKey, m_textAbove);
}

// --- master language and translation ---

QStringList MarketingComposerModel::languageChoices() const
{
    return ComposerSettings::languageChoices(m_input.locale, m_otherLocales);
}

QString MarketingComposerModel::masterLanguage() const
{
    return ComposerSettings::masterLanguage(m_defaults, m_input.locale, m_otherLocales, m_masterOverride);
}

void MarketingComposerModel::chooseMasterLanguage(const QString &code)
{
    std::optional<QString> choice;
    ComposerSettings::chooseMasterLanguage(m_defaults, m_input.fastlaneDirectory, code, choice);
    setMasterOverride(choice);
    noteTranslatedFrom(code);
}

void MarketingComposerModel::noteTranslatedFrom(const QString &code)
{
    ComposerSettings::setTranslatedFrom(m_defaults, m_input.fastlaneDirectory, code);
    if (assignIfChanged(m_translatedFrom, std::optional(code)))
        Q_EMIT translatedFromChanged();
}

std::optional<QString> MarketingComposerModel::masterChangedFrom() const
{
    const QStringList choices = languageChoices();
    if (!m_translatedFrom || !choices.contains(*m_translatedFrom))
        return std::nullopt;
    if (m_masterOverride && choices.contains(*m_masterOverride))
        return std::nullopt; // the project's own choice, made knowingly
    if (masterLanguage() == *m_translatedFrom)
        return std::nullopt;
    return m_translatedFrom;
}

MarketingTranslationSettings MarketingComposerModel::translationSettings() const
{
    return m_translationSettings ? m_translationSettings() : MarketingTranslationSettings{};
}

MarketingTranslationEngine MarketingComposerModel::translationEngine() const
{
    return tsn::translationEngine(translationSettings());
}

std::optional<QString> MarketingComposerModel::loadAILabelDoc(const QString &locale) const
{
    return tsn::loadAILabelDoc(locale, m_aiLabelOn, m_input.fastlaneDirectory);
}

} // namespace tsn
