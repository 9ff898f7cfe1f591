/*
 * Holds the composer's state and turns each change of it into follow-up work: routed styles, saves
 * and previews. A setter goes through assign(), which opens a ChangeScope, stores the value and
 * emits its signal. The reactions wired in connectReactions() run inside that scope and mostly
 * just set bits in m_deferred. When the outermost scope closes, settle() first routes a changed
 * control style to the previewed screenshot or the common style, then runs the collected saves and
 * previews until nothing is left. loadComposerState() fills the state inside one such scope and
 * drops the save bits it caused before the scope ends.
 */
#include "app/marketing/MarketingComposerModel.h"

#include "app/marketing/ComposerSettings.h"
#include "app/marketing/MarketingAILabel.h"
#include "app/marketing/MarketingShotRenderer.h"
#include "core/AppleScreenshotSpec.h"
#include "core/UserDefaults.h"
#include "core/support/AssignIfChanged.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <utility>

namespace tsn {

namespace {

// The category that failed saves are logged under; Qt's logging rules can filter it by this name.
Q_LOGGING_CATEGORY(composerLog, "tessarin.composer")

} // namespace

// The agent name counts only while useAgent is on: with useAgent false and agent "local" the
// result is still the on-device engine.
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

// The controls start from the built-in defaults, and the common text style gets the same weight
// and size but an empty colour until loadComposerState() sets it. `input` is moved from in the
// initializer list, so the body must read m_input.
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
    m_images = m_input.images;
    // Taken once all the controls have their initial values, so the first settle() compares
    // against a real configuration and does not mistake the defaults for an edit.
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

// Starts no redraw: a renderer set after the load is first used by the next preview that some
// change asks for.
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

// The shared body of the setters. An equal value returns before anything is emitted, which also
// ends the chains where one reaction sets a field that another reaction set already. T is deduced
// from both arguments, so field and value must have the same type.
template <typename T>
void MarketingComposerModel::assign(T &field, const T &value, void (MarketingComposerModel::*changed)())
{
    if (field == value)
        return;
    // Must be opened before the signal goes out: the slots connected here then run with m_depth at
    // 1 or more, and their defer() calls only record bits. The scope closes after the emit, and
    // settle() then sees the finished state.
    ChangeScope scope(*this);
    field = value;
    // Receivers see the new field, but not yet the style routing, saves or previews that follow
    // from it.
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
// QImage compares by content, so a redraw that gives identical pixels emits no signal.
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
    // Adds the panorama preview to a set of reactions, judged by the mode at the moment of the
    // change. With 0 passed in and the mode off the result is 0, and defer() then records nothing.
    const auto inPanoramaMode = [this](unsigned reactions) {
        return reactions | (m_panoramaMode ? unsigned(PanoramaPreview) : 0u);
    };
    connect(this, &M::previewFileChanged, this, &M::onPreviewFileChanged);
    // A headline is both stored per screenshot and drawn on the preview, hence both bits. In
    // panorama mode one edit therefore leads to one merge and two previews.
    connect(this, &M::headlinesChanged, this, [this, inPanoramaMode] { defer(inPanoramaMode(Preview | Merge)); });
    // A mark does not change how a single screenshot looks, so just the entry is saved; the
    // panorama is made of the marked screenshots and is redrawn too.
    connect(this, &M::frameOnChanged, this, [this, inPanoramaMode] { defer(inPanoramaMode(Merge)); });
    // No Preview bit is needed for edits made in the controls: they change currentConfig(), and
    // onCurrentConfigChanged() asks for the preview itself.
    connect(this, &M::bgOverridesChanged, this, [this] { defer(Merge); });
    connect(this, &M::textOverridesChanged, this, [this] { defer(Merge); });
    // The label reactions leave the preview to settle(), which adds it after the label is saved.
    connect(this, &M::aiLabelOnChanged, this, [this] { defer(SaveAILabel); });
    connect(this, &M::aiLabelTextChanged, this, [this] { defer(SaveAILabel); });
    connect(this, &M::aiOverridesChanged, this, [this] { defer(Merge | Preview); });
    connect(this, &M::focusedFieldChanged, this, &M::onFocusedFieldChanged);
    connect(this, &M::panoramaTiltChanged, this, [this, inPanoramaMode] { defer(inPanoramaMode(0)); });
    connect(this, &M::panoramaClaimsChanged, this, [this, inPanoramaMode] { defer(inPanoramaMode(0)); });
    // Besides storing the switch, this moves the preview away from an image that the transfer
    // would now generate. That may set m_previewFile, which nests in the scope of this change and
    // is settled with it.
    connect(this, &M::alsoSmallerIPhonesChanged, this, [this] {
        storeDefault(ComposerSettings::smallerIPhonesKey, m_alsoSmallerIPhones);
        leaveGeneratedTarget();
    });
    // The output options keep their per-project value from every change on, whoever makes it.
    connect(this, &M::alsoOtherLanguagesChanged, this,
            [this] { storeDefault(ComposerSettings::alsoOtherLanguagesKey, m_alsoOtherLanguages); });
    connect(this, &M::overwriteTranslationsChanged, this,
            [this] { storeDefault(ComposerSettings::translateOverwriteKey, m_overwriteTranslations); });
    // The transfer does not apply while a panorama is made, so whether the previewed image counts
    // as generated can change with the mode.
    connect(this, &M::panoramaModeChanged, this, &M::leaveGeneratedTarget);
}

// Within a change or a running settle() the bits just wait, and repeated requests collapse into
// one. Called with no change under way, m_depth is 0 and the work is done before this returns.
void MarketingComposerModel::defer(unsigned reactions)
{
    m_deferred |= reactions;
    if (m_depth == 0)
        settle();
}

// Works in rounds until the configuration is stable and no bit is left. For example, dragging a
// colour that belongs to one screenshot takes three: the first routes it into m_bgOverrides and
// records Merge and Preview, the second saves and draws, the third finds nothing and stops.
void MarketingComposerModel::settle()
{
    if (m_settling)
        return;
    m_settling = true;
    ++m_depth; // the reactions below change fields; they must not settle on their own
    for (;;) {
        const MarketingConfig config = currentConfig();
        if (config != m_settledConfig) {
            // Recorded before the signal and the routing: if either changes a control again, the
            // next round sees a difference from this value and routes that change too.
            m_settledConfig = config;
            Q_EMIT currentConfigChanged();
            onCurrentConfigChanged();
            // Deferred work waits for another comparison, so entries are not written while a style
            // is still on its way to its override.
            continue;
        }
        if (m_deferred == 0)
            break;
        // The bits are cleared before they are acted on, so what a save or preview defers in turn
        // is kept for the next round and not wiped.
        unsigned due = std::exchange(m_deferred, 0u);
        if (due & Merge)
            mergeMarketingEntries();
        if (due & SaveAILabel) {
            // The label is part of what the preview shows, so the preview is added to this same
            // round.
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

// Called by settle() with m_depth raised, so the setters and defer() calls below only record work
// for the next round. Background and text are routed separately: a screenshot with its own
// gradient but no own text style takes a colour edit itself, while a weight edit goes to the
// common style.
void MarketingComposerModel::onCurrentConfigChanged()
{
    defer(Preview);
    // An edit lands where the previewed screenshot's style came from: its own entry when it
    // has one, else the common style, which the project remembers.
    const MktGradient gradient{gradientHex()};
    if (m_previewFile && m_bgOverrides.contains(*m_previewFile)) {
        // The map is copied, changed and handed to the setter, so that an equal gradient emits
        // nothing and a different one brings on the Merge that saves it.
        Gradients overrides = m_bgOverrides;
        overrides.insert(*m_previewFile, gradient);
        setBgOverrides(overrides);
    } else {
        // The common style lives in the user defaults and not in the entries, so it is stored
        // directly here and no Merge is recorded.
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

// The style is loaded at once and not deferred: by the time settle() compares configurations, the
// controls must show the new screenshot's style. Otherwise the style of the screenshot shown
// before would be routed into the new one.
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
    // Holds back all reactions until the end of the load. Without it the first setter would settle
    // on its own and store a half-loaded style.
    ChangeScope scope(*this);
    const QString &fastlane = m_input.fastlaneDirectory;

    // Starts from the current controls, so a field the settings do not fill goes back unchanged.
    // The initializers are positional and must follow the order of the members of ComposerStyle.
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
    // With no other language there is nothing translated to keep track of, so nothing is recorded.
    // This must stay after setOtherLocales() and setMasterOverride(), because masterLanguage()
    // reads both fields.
    if (!translatedFrom && !m_otherLocales.isEmpty()) {
        translatedFrom = masterLanguage();
        ComposerSettings::setTranslatedFrom(m_defaults, fastlane, *translatedFrom);
    }
    if (assignIfChanged(m_translatedFrom, translatedFrom))
        Q_EMIT translatedFromChanged();

    // At this point the controls still hold the project's common style. Once a screenshot is
    // previewed they may hold its own style, so the common one has to be captured before that.
    setGlobalBg(MktGradient{gradientHex()});
    setGlobalText(currentTextStyle());

    // A file that cannot be read reads as empty. It stays as it is (an editor may be half
    // way through it); the user hears of it here, and the first save sets it aside.
    noteUnreadable(marketingFileName,
                   ComposerFiles::unreadableReason<MarketingEntries>(fastlane, marketingFileName.toString()));
    noteUnreadable(aiLabelFileName,
                   ComposerFiles::unreadableReason<MktAILabelStore::Doc>(fastlane, aiLabelFileName.toString()));

    // The base is set before the state shows it, since later saves and hasUnsavedEdits() tell the
    // user's changes by their difference from it. The label below follows the same pattern.
    m_entriesBase = entriesCarryingSomething(loadMarketingEntries(fastlane).value(m_input.locale));
    showEntries(m_entriesBase);
    m_labelBase = aiLabelState(readAILabelDoc(fastlane), m_input.locale);
    showLabel(m_labelBase);

    checkFolderGone();
    // The stamps are taken before the watch starts, so that a reported change has earlier sizes
    // and times to be compared with.
    stampImages();
    groupImages();
    watchFolders();

    const QList<MarketingSizeTransfer::Image> &frameable = m_sizeTransferImages;
    setPreviewFile(frameable.isEmpty() ? std::nullopt : std::optional<QString>(frameable.constFirst().filename));
    leaveGeneratedTarget();
    // Needed although setPreviewFile() normally leads here: with no frameable image the preview
    // stays empty, no signal is emitted, and the controls would not be brought in line with the
    // loaded state.
    loadPreviewStyle();
    defer(Preview);
    // Has to come before the save bits are dropped below, because setting the panorama's marks
    // records a Merge.
    applyEditedPanorama();
    // Opening writes nothing: what the load set is what the files hold, or is only shown
    // (the default label text, the marks of a panorama opened for editing) until the user
    // changes something.
    m_deferred &= ~unsigned(Merge | SaveAILabel);
    // Takes the controls as settled. Without it the closing scope would see a changed
    // configuration and route it as an edit, so the colours of an opened panorama could end up in
    // the project's common style. The preview bits are still set and run when the scope closes.
    showConfig();
}

// Sorts the images by device, keeping their order within each group. Devices without images get no
// group, and the groups come in the order of allCases(), whatever order the images are in.
void MarketingComposerModel::groupImages()
{
    QMap<ScreenshotDevice, QStringList> groups;
    for (const QString &path : std::as_const(m_images)) {
        const std::optional<QSize> size = cachedPixelSize(path);
        const QString name = QFileInfo(path).fileName();
        // An image whose size cannot be read is still listed; it is then classified by its file
        // name alone.
        const ScreenshotDevice device =
            size ? classifyScreenshotDevice(name, size->width(), size->height())
                 : classifyScreenshotDevice(name, std::nullopt, std::nullopt);
        groups[device].append(path);
    }
    setSizeTransferImages(frameableImages());
    QList<ComposerDeviceGroup> deviceGroups;
    for (const ScreenshotDevice device : allCases<ScreenshotDevice>()) {
        if (groups.contains(device))
            deviceGroups.append({device, groups.value(device)});
    }
    setDeviceGroups(deviceGroups);
}

void MarketingComposerModel::applyEditedPanorama()
{
    if (!m_input.editPanorama || m_input.editPanorama->sources.value_or(QStringList()).size() < 2)
        return;
    const PanoramaItem &panorama = *m_input.editPanorama;
    // Can be dereferenced because an absent list counted as size 0 in the check above and returned
    // there.
    const QStringList sources = *panorama.sources;
    // Nests in the scope of the load, so nothing settles until that one ends.
    ChangeScope scope(*this);
    setEditingPanoramaID(panorama.id);
    setPanoramaMode(true);
    if (panorama.tilt)
        setPanoramaTilt(*panorama.tilt);
    Marks marks = m_frameOn;
    // Every current image gets an explicit mark, false as well as true, so marks loaded from the
    // file do not add screenshots to the edited panorama.
    for (const QString &path : m_images) {
        const QString name = QFileInfo(path).fileName();
        marks.insert(name, sources.contains(name));
    }
    setFrameOn(marks);
    // Claims beyond the stored list keep what the strips had.
    const QStringList claims = panorama.claims.value_or(QStringList());
    // Paired by position up to the shorter list: with sources a, b, c and claims X, Y, a gets X, b
    // gets Y and c keeps its earlier claim, if it had one.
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

// The two cases are independent: a save can set the old file aside and then still fail to write,
// and the user is told of both.
void MarketingComposerModel::noticeSave(const MarketingFileSave &save, const QString &fileName)
{
    if (!save.movedAside.isEmpty()) {
        noteUnreadable(fileName, std::nullopt); // told now where it went
        addNotice(movedAsideNotice(save));
    }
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

// Also lets a message come back: addNotice() suppresses only what is still listed, so a write that
// goes on failing is told again at the next save.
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

// The middle colour is stored even while m_useMid is off, so switching it on in a later session
// brings the chosen colour back.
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

// Worked out anew on each call and not cached. A changed setting therefore shows at the next call,
// but without a signal from here.
QString MarketingComposerModel::masterLanguage() const
{
    return ComposerSettings::masterLanguage(m_defaults, m_input.locale, m_otherLocales, m_masterOverride);
}

// Also records the choice as the language the headlines come from, so masterChangedFrom() does not
// report a switch the user has just made.
void MarketingComposerModel::chooseMasterLanguage(const QString &code)
{
    std::optional<QString> choice;
    ComposerSettings::chooseMasterLanguage(m_defaults, m_input.fastlaneDirectory, code, choice);
    setMasterOverride(choice);
    noteTranslatedFrom(code);
}

// The setting is written on each call; the signal goes out only when the remembered language
// differs.
void MarketingComposerModel::noteTranslatedFrom(const QString &code)
{
    ComposerSettings::setTranslatedFrom(m_defaults, m_input.fastlaneDirectory, code);
    if (assignIfChanged(m_translatedFrom, std::optional(code)))
        Q_EMIT translatedFromChanged();
}

// For example, with "de-DE" recorded, "en-US" as the master now, both among the choices and no
// override, the result is "de-DE". The checks run in order, and the first that fails ends with
// nothing.
std::optional<QString> MarketingComposerModel::masterChangedFrom() const
{
    const QStringList choices = languageChoices();
    if (!m_translatedFrom || !choices.contains(*m_translatedFrom))
        return std::nullopt;
    // An override naming a language the project no longer has does not count, and the comparison
    // below then decides.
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
    // The qualification is needed: inside the class the member of the same name hides the free
    // function. Without a settings callback the default settings apply, which gives the on-device
    // engine.
    return tsn::translationEngine(translationSettings());
}

std::optional<QString> MarketingComposerModel::loadAILabelDoc(const QString &locale) const
{
    // Passes the switch as it is in the composer now, so a label just turned off is left out of a
    // run.
    return tsn::loadAILabelDoc(locale, m_aiLabelOn, m_input.fastlaneDirectory);
}

} // namespace tsn
