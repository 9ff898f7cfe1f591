#pragma once
#include "app/kit/OutsideChange.h"
#include "app/kit/ReloadNotice.h"
#include "app/marketing/ComposerFileMerge.h"
#include "app/marketing/ComposerPreviewRenderer.h"
#include "app/marketing/MarketingComposerInput.h"
#include "app/marketing/MarketingConfig.h"
#include "app/marketing/MarketingDesign.h"
#include "app/marketing/MarketingPanoramaSpec.h"
#include "app/marketing/MarketingRunSpec.h"
#include "app/marketing/MarketingSizeTransfer.h"
#include "app/platform/FolderWatcher.h"
#include "core/ScreenshotDevice.h"
#include "core/support/CancelToken.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;

namespace tsn {

class UserDefaults;

// The translation settings of the application, as the composer's runs choose their engine.
struct MarketingTranslationSettings {
    bool useAgent = false;
    QString agent; // "claude", "codex" or "local"
    QString localURL;
    QString localModel;
    // Whether this system has an on-device translation, the engine without an agent.
    bool onDeviceAvailable = true;
};

// The settings' engine: on-device without an agent; else Codex for "codex", the local
// server for "local" and Claude Code for anything else.
MarketingTranslationEngine translationEngine(const MarketingTranslationSettings &settings);

// The images of one device class, in image order.
struct ComposerDeviceGroup {
    ScreenshotDevice device = ScreenshotDevice::Other;
    QStringList urls;

    bool operator==(const ComposerDeviceGroup &) const = default;
};

// One preview to draw: the screenshot with its design and headline.
struct ComposerPreviewRequest {
    bool needsBase = true;             // no base image is cached under `key`
    std::optional<QString> cachedBase; // the cached base image's file, when there is one
    QString source;                    // the screenshot's path
    MarketingConfig config;
    QString headline;
    QString key; // the base image's cache key

    bool operator==(const ComposerPreviewRequest &) const = default;
};

// Marked screenshots that can form one panorama: at least two, of one iPhone or iPad
// slot, all of the first one's pixel size.
struct ComposerPanoramaCandidates {
    QStringList images; // paths, in image order
    QString ascType;
    int width = 0;
    int height = 0;

    bool operator==(const ComposerPanoramaCandidates &) const = default;
};

// The state of the marketing composer for one language of one project, without widgets.
// The style controls always show the previewed screenshot's style: its own where it has
// one, else the common one. A control edit goes back to where the style came from, and
// every change is saved at once: per-image state to marketing.json, the label to
// marketing-ailabel.json, the common style and the switches to the project's user
// defaults. The reactions to a change run when the outermost change is done, so that a
// change that sets several fields (loading, a style taken over) is reacted to once, on
// the finished state. Setters notify only on change. GUI thread only.
//
// The two files have other writers too (the marketing run, the agents, the user's
// editor): a save applies the user's change to the file as it is then, per screenshot and
// setting (mergeLanguageEntries, mergeAILabel), and never writes back what the user did
// not touch; where the user's change and an outside one meet it asks (setAsker) and
// writes nothing there until answered. The composer follows the files: an outside change
// is taken in at once where the user has no unsaved edit there and is not typing in it
// (reloadNotice() says so); otherwise the place is marked (changedOutside()) and the next
// save decides. It follows the language's screenshots too: added, removed and rewritten
// images show in place. Opening writes nothing: what the load shows that the files do not
// hold (the default label text, a panorama's marks) is written with the first real change.
// A fastlane folder that is gone (folderGone()) is no deleted file: what is shown stays,
// nothing is saved or drawn until it is back, and then what waited is saved.
class MarketingComposerModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor gradTop READ gradTop WRITE setGradTop NOTIFY gradTopChanged)
    Q_PROPERTY(QColor gradMid READ gradMid WRITE setGradMid NOTIFY gradMidChanged)
    Q_PROPERTY(QColor gradBottom READ gradBottom WRITE setGradBottom NOTIFY gradBottomChanged)
    Q_PROPERTY(bool useMid READ useMid WRITE setUseMid NOTIFY useMidChanged)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY textColorChanged)
    Q_PROPERTY(tsn::MktWeight weight READ weight WRITE setWeight NOTIFY weightChanged)
    Q_PROPERTY(double fontSizeRatio READ fontSizeRatio WRITE setFontSizeRatio NOTIFY fontSizeRatioChanged)
    Q_PROPERTY(bool textAbove READ textAbove WRITE setTextAbove NOTIFY textAboveChanged)
    Q_PROPERTY(tsn::MarketingComposerModel::Marks frameOn READ frameOn WRITE setFrameOn NOTIFY frameOnChanged)
    Q_PROPERTY(tsn::MarketingComposerModel::Texts headlines READ headlines WRITE setHeadlines NOTIFY headlinesChanged)
    Q_PROPERTY(std::optional<QString> previewFile READ previewFile WRITE setPreviewFile NOTIFY previewFileChanged)
    Q_PROPERTY(std::optional<QString> focusedField READ focusedField WRITE setFocusedField NOTIFY focusedFieldChanged)
    Q_PROPERTY(QList<tsn::ComposerDeviceGroup> deviceGroups READ deviceGroups WRITE setDeviceGroups
                   NOTIFY deviceGroupsChanged)
    Q_PROPERTY(QImage previewImage READ previewImage WRITE setPreviewImage NOTIFY previewImageChanged)
    Q_PROPERTY(bool rendering READ rendering WRITE setRendering NOTIFY renderingChanged)
    Q_PROPERTY(std::optional<QString> previewError READ previewError WRITE setPreviewError NOTIFY previewErrorChanged)
    Q_PROPERTY(std::optional<tsn::CancelToken> previewTask READ previewTask WRITE setPreviewTask
                   NOTIFY previewTaskChanged)
    Q_PROPERTY(bool panoramaMode READ panoramaMode WRITE setPanoramaMode NOTIFY panoramaModeChanged)
    Q_PROPERTY(double panoramaTilt READ panoramaTilt WRITE setPanoramaTilt NOTIFY panoramaTiltChanged)
    Q_PROPERTY(QImage panoramaPreview READ panoramaPreview WRITE setPanoramaPreview NOTIFY panoramaPreviewChanged)
    Q_PROPERTY(std::optional<QString> panoramaError READ panoramaError WRITE setPanoramaError
                   NOTIFY panoramaErrorChanged)
    Q_PROPERTY(std::optional<tsn::CancelToken> panoramaTask READ panoramaTask WRITE setPanoramaTask
                   NOTIFY panoramaTaskChanged)
    Q_PROPERTY(tsn::MarketingComposerModel::Texts panoramaClaims READ panoramaClaims WRITE setPanoramaClaims
                   NOTIFY panoramaClaimsChanged)
    Q_PROPERTY(std::optional<QString> editingPanoramaID READ editingPanoramaID WRITE setEditingPanoramaID
                   NOTIFY editingPanoramaIDChanged)
    Q_PROPERTY(tsn::MarketingComposerModel::Texts baseCache READ baseCache WRITE setBaseCache NOTIFY baseCacheChanged)
    Q_PROPERTY(tsn::MarketingComposerModel::Gradients bgOverrides READ bgOverrides WRITE setBgOverrides
                   NOTIFY bgOverridesChanged)
    Q_PROPERTY(tsn::MarketingComposerModel::TextStyles textOverrides READ textOverrides WRITE setTextOverrides
                   NOTIFY textOverridesChanged)
    Q_PROPERTY(tsn::MktGradient globalBg READ globalBg WRITE setGlobalBg NOTIFY globalBgChanged)
    Q_PROPERTY(tsn::MktTextStyle globalText READ globalText WRITE setGlobalText NOTIFY globalTextChanged)
    Q_PROPERTY(std::optional<tsn::MktClip> clip READ clip WRITE setClip NOTIFY clipChanged)
    Q_PROPERTY(QList<tsn::MarketingSizeTransfer::Image> sizeTransferImages READ sizeTransferImages
                   WRITE setSizeTransferImages NOTIFY sizeTransferImagesChanged)
    Q_PROPERTY(bool alsoSmallerIPhones READ alsoSmallerIPhones WRITE setAlsoSmallerIPhones
                   NOTIFY alsoSmallerIPhonesChanged)
    Q_PROPERTY(bool replaceUploadSelection READ replaceUploadSelection WRITE setReplaceUploadSelection
                   NOTIFY replaceUploadSelectionChanged)
    Q_PROPERTY(bool alsoOtherLanguages READ alsoOtherLanguages WRITE setAlsoOtherLanguages
                   NOTIFY alsoOtherLanguagesChanged)
    Q_PROPERTY(bool overwriteTranslations READ overwriteTranslations WRITE setOverwriteTranslations
                   NOTIFY overwriteTranslationsChanged)
    Q_PROPERTY(bool aiLabelOn READ aiLabelOn WRITE setAiLabelOn NOTIFY aiLabelOnChanged)
    Q_PROPERTY(QString aiLabelText READ aiLabelText WRITE setAiLabelText NOTIFY aiLabelTextChanged)
    Q_PROPERTY(tsn::MarketingComposerModel::AILabels aiOverrides READ aiOverrides WRITE setAiOverrides
                   NOTIFY aiOverridesChanged)
    Q_PROPERTY(QStringList otherLocales READ otherLocales WRITE setOtherLocales NOTIFY otherLocalesChanged)
    Q_PROPERTY(std::optional<QString> masterOverride READ masterOverride WRITE setMasterOverride
                   NOTIFY masterOverrideChanged)
    Q_PROPERTY(tsn::MarketingConfig currentConfig READ currentConfig NOTIFY currentConfigChanged)
    Q_PROPERTY(QStringList notices READ notices NOTIFY noticesChanged)

public:
    // Per screenshot, keyed by file name.
    using Marks = QMap<QString, bool>;
    using Texts = QMap<QString, QString>;
    using Gradients = QMap<QString, MktGradient>;
    using TextStyles = QMap<QString, MktTextStyle>;
    using AILabels = QMap<QString, MktAILabel>;

    // The state starts with the composer's initial values; loadComposerState() fills it.
    // `defaults` must outlive the model.
    MarketingComposerModel(MarketingComposerInput input, UserDefaults &defaults, QObject *parent = nullptr);
    // Cancels the running previews; their outcomes are dropped.
    ~MarketingComposerModel() override;

    // Draws the previews; without one there is none (as without ImageMagick).
    void setPreviewRenderer(std::shared_ptr<ComposerPreviewRenderer> renderer);
    // Reads the application's translation settings whenever a run needs its engine.
    void setTranslationSettings(std::function<MarketingTranslationSettings()> settings);
    // The settings as they are now; the defaults while none were given.
    MarketingTranslationSettings translationSettings() const;

    const MarketingComposerInput &input() const { return m_input; }
    const QString &fastlaneDirectory() const { return m_input.fastlaneDirectory; }
    const QString &locale() const { return m_input.locale; }
    const QString &subfolder() const { return m_input.subfolder; }
    // The language's screenshots as the folder holds them now: those handed in, less the
    // ones removed since, with the ones added since in the folder's order.
    const QStringList &images() const { return m_images; }
    const std::optional<PanoramaItem> &editPanorama() const { return m_input.editPanorama; }
    UserDefaults &defaults() const { return m_defaults; }

    // --- state ---
    QColor gradTop() const { return m_gradTop; }
    QColor gradMid() const { return m_gradMid; }
    QColor gradBottom() const { return m_gradBottom; }
    bool useMid() const { return m_useMid; }
    QColor textColor() const { return m_textColor; }
    MktWeight weight() const { return m_weight; }
    double fontSizeRatio() const { return m_fontSizeRatio; }
    bool textAbove() const { return m_textAbove; }
    const Marks &frameOn() const { return m_frameOn; }
    const Texts &headlines() const { return m_headlines; }
    const std::optional<QString> &previewFile() const { return m_previewFile; }
    const std::optional<QString> &focusedField() const { return m_focusedField; }
    const QList<ComposerDeviceGroup> &deviceGroups() const { return m_deviceGroups; }
    QImage previewImage() const { return m_previewImage; } // null: none
    bool rendering() const { return m_rendering; }
    const std::optional<QString> &previewError() const { return m_previewError; }
    const std::optional<CancelToken> &previewTask() const { return m_previewTask; } // while one runs
    bool panoramaMode() const { return m_panoramaMode; }
    double panoramaTilt() const { return m_panoramaTilt; }
    QImage panoramaPreview() const { return m_panoramaPreview; } // null: none
    const std::optional<QString> &panoramaError() const { return m_panoramaError; }
    const std::optional<CancelToken> &panoramaTask() const { return m_panoramaTask; }
    const Texts &panoramaClaims() const { return m_panoramaClaims; }
    const std::optional<QString> &editingPanoramaID() const { return m_editingPanoramaID; }
    const Texts &baseCache() const { return m_baseCache; } // base-image key → file
    const Gradients &bgOverrides() const { return m_bgOverrides; }
    const TextStyles &textOverrides() const { return m_textOverrides; }
    const MktGradient &globalBg() const { return m_globalBg; }
    const MktTextStyle &globalText() const { return m_globalText; }
    const std::optional<MktClip> &clip() const { return m_clip; }
    const QList<MarketingSizeTransfer::Image> &sizeTransferImages() const { return m_sizeTransferImages; }
    bool alsoSmallerIPhones() const { return m_alsoSmallerIPhones; }
    bool replaceUploadSelection() const { return m_replaceUploadSelection; }
    bool alsoOtherLanguages() const { return m_alsoOtherLanguages; }
    bool overwriteTranslations() const { return m_overwriteTranslations; }
    bool aiLabelOn() const { return m_aiLabelOn; }
    const QString &aiLabelText() const { return m_aiLabelText; }
    const AILabels &aiOverrides() const { return m_aiOverrides; }
    const QStringList &otherLocales() const { return m_otherLocales; }
    const std::optional<QString> &masterOverride() const { return m_masterOverride; }
    // What the user is told about the composer's files: one that could not be read and was
    // set aside (which, why, its new name), one that could not be saved. Each once.
    const QStringList &notices() const { return m_notices; }
    void dismissNotices();

    void setGradTop(const QColor &value);
    void setGradMid(const QColor &value);
    void setGradBottom(const QColor &value);
    void setUseMid(bool value);
    void setTextColor(const QColor &value);
    void setWeight(MktWeight value);
    void setFontSizeRatio(double value);
    void setTextAbove(bool value);
    void setFrameOn(const Marks &value);
    void setHeadlines(const Texts &value);
    void setPreviewFile(const std::optional<QString> &value);
    void setFocusedField(const std::optional<QString> &value);
    void setDeviceGroups(const QList<ComposerDeviceGroup> &value);
    void setPreviewImage(const QImage &value);
    void setRendering(bool value);
    void setPreviewError(const std::optional<QString> &value);
    void setPreviewTask(const std::optional<CancelToken> &value);
    void setPanoramaMode(bool value);
    void setPanoramaTilt(double value);
    void setPanoramaPreview(const QImage &value);
    void setPanoramaError(const std::optional<QString> &value);
    void setPanoramaTask(const std::optional<CancelToken> &value);
    void setPanoramaClaims(const Texts &value);
    void setEditingPanoramaID(const std::optional<QString> &value);
    void setBaseCache(const Texts &value);
    void setBgOverrides(const Gradients &value);
    void setTextOverrides(const TextStyles &value);
    void setGlobalBg(const MktGradient &value);
    void setGlobalText(const MktTextStyle &value);
    void setClip(const std::optional<MktClip> &value);
    void setSizeTransferImages(const QList<MarketingSizeTransfer::Image> &value);
    void setAlsoSmallerIPhones(bool value);
    void setReplaceUploadSelection(bool value);
    void setAlsoOtherLanguages(bool value);
    void setOverwriteTranslations(bool value);
    void setAiLabelOn(bool value);
    void setAiLabelText(const QString &value);
    void setAiOverrides(const AILabels &value);
    void setOtherLocales(const QStringList &value);
    void setMasterOverride(const std::optional<QString> &value);

    // --- loading and saving ---
    // Run once when the composer is shown: the project's common style and switches from
    // the user defaults, the other languages, this language's entries of marketing.json,
    // the AI label (its default text where the file has none), the device groups and the
    // frameable images; then the first frameable image (or its large source, with the
    // smaller-iPhone transfer on) is previewed with its style. A file that cannot be read
    // is left as it is and the user told (notices()); the first save sets it aside. The
    // load writes no file. From then on the files and the screenshots are watched
    // (followDisk()).
    void loadComposerState();
    // Writes the user's changes of this language's per-image state into marketing.json as
    // it is now, keeping everything else; a screenshot with no mark, headline or own
    // setting gets no entry. A failed write becomes a notice; the state stays.
    void mergeMarketingEntries();

    // --- other writers ---
    using Asker = std::function<void(const QStringList &places, std::function<void(OutsideChange::Answer)> answered)>;
    // How the composer asks where the user's change and an outside one meet. Without one
    // nothing is written there, as if the user had cancelled.
    void setAsker(Asker ask);
    // Takes in what changed on disk since it was last looked at: the two files, the
    // language's screenshots, and whether the fastlane folder is there (the folder watcher
    // calls this, and the sheet when it is activated; so may a test).
    void followDisk();
    // The fastlane folder is not there (renamed, deleted, not mounted). What the composer
    // shows stays as it was; edits wait, unsaved, and no preview is drawn until it is back.
    bool folderGone() const { return m_folderGone; }
    // What the composer says while its folder is gone: which folder, and that what is
    // shown stays and is saved once the folder is back.
    static QString folderGoneMessage(const QString &fastlaneDirectory);
    // A text field of the composer has the focus: its place counts as edited against
    // outside changes while it has it.
    void setTyping(bool typing);
    // Something differs from what the files held when last read or written.
    bool hasUnsavedEdits() const;
    bool isAsking() const { return m_asking; }
    // The places changed outside while the user has unsaved edits there (marked).
    QList<ComposerPlace> changedOutside() const { return m_entriesOutside + m_labelOutside; }
    bool imageChangedOutside(const QString &name) const;
    // Shown for a while after the composer took in a change made outside.
    const std::optional<QString> &reloadNotice() const { return m_reloadNotice.text(); }
    // The controls' gradient and headline style as the project's common style.
    void saveGradientDefaults();
    void saveTextDefaults();
    // The last step of the load: a panorama opened for editing (two sources at least)
    // turns panorama mode on with its id, tilt, marks (exactly its sources), claims,
    // background and headline style, and its preview starts.
    void applyEditedPanorama();

    // --- master language ---
    QStringList languageChoices() const;
    QString masterLanguage() const;
    // The picker's choice: the override, stored for the project.
    void chooseMasterLanguage(const QString &code);
    // The language the project's headlines came from until the master language of the
    // settings changed: it is one of the project's languages, the project did not choose
    // its master itself, and the master is now another. Nothing otherwise. Its headlines,
    // written by hand perhaps, are translation targets from now on.
    std::optional<QString> masterChangedFrom() const;
    // Records `code` as the language the headlines now come from.
    void noteTranslatedFrom(const QString &code);

    // --- style between records and controls ---
    QList<QColor> gradientColors() const; // top, middle when useMid, bottom
    QStringList gradientHex() const;
    // Parsable colours only: the first and last become top and bottom; a third turns the
    // middle on with the second. Nothing parsable leaves the controls.
    void applyGradient(const MktGradient &gradient);
    // The colours a stored gradient renders with: its parsable ones when at least two,
    // else the controls'.
    QList<QColor> gradientColors(const MktGradient &gradient) const;
    MktTextStyle currentTextStyle() const;
    // A colour or weight that does not parse leaves its control.
    void applyTextStyle(const MktTextStyle &style);
    bool hasOwnTextStyle(const QString &name) const;
    // The previewed screenshot's own background and style, else the common ones, into the controls.
    void loadPreviewStyle();
    // The editors' scope switches. On: the screenshot's own background (or style) starts
    // as what the controls show, so it keeps its look. Off: it has none, and the controls
    // show the common one again.
    void setOwnBackground(bool on, const QString &name);
    void setOwnTextStyle(bool on, const QString &name);

    // --- render configurations and the AI label ---
    // The controls, with the previewed screenshot's label.
    MarketingConfig currentConfig() const;
    // The previewed screenshot's is currentConfig(); any other's comes from its own or the
    // common background and style (black for a colour that does not parse, bold for a
    // weight that names none).
    MarketingConfig config(const QString &name) const;
    // The screenshot's own label setting over the common one, trimmed; nothing when off or blank.
    std::optional<QString> effectiveAILabel(const QString &name) const;
    // The label of `locale` for a run, from marketing-ailabel.json; nothing while the switch is off.
    std::optional<QString> loadAILabelDoc(const QString &locale) const;
    // On: the screenshot's own label starts as a copy of the common one. Off: it has none.
    void setOwnAILabel(bool on, const QString &name);
    MarketingTranslationEngine translationEngine() const;

    // --- style clipboard ---
    // The controls and the previewed screenshot's headline; nothing without a preview.
    void copyStyle();
    // The clip becomes the previewed screenshot's headline and own background and style.
    void pasteStyle();

    // --- files and sizes ---
    // The path among the images with that file name, else the one in the language folder.
    QString imageURL(const QString &name) const;
    // From the file's header; nothing when unreadable.
    static std::optional<QSize> readPixelSize(const QString &path);
    // "1320 × 2868 px · <slot> · PNG · 1,2 MB" of the previewed file, each part where known.
    std::optional<QString> previewInfo() const;
    // The key under which a base image is cached: it depends on the screenshot, the
    // gradient and the headline position only.
    static QString previewCacheKey(const QString &name, const MarketingConfig &config);

    // --- selection ---
    // Its size is readable and fits a slot with a device frame that is there, or a watch
    // slot (watches are drawn without a frame).
    bool isFrameable(const QString &path) const;
    // The device whose frame the image would need and that is missing ("iPhone 16 Pro
    // Max"); nothing when the frame is there, or the image needs none or fits no frame.
    std::optional<QString> missingFrame(const QString &path) const;
    // The devices of missingFrame() over all images, each once, in image order.
    QStringList missingFrames() const;
    // ImageMagick can be run; without it nothing is previewed or made.
    bool magickAvailable() const;
    // Looks for the device frames again (the user may have copied them meanwhile); when
    // that changes which images can be framed, the frameable images are worked out anew
    // and framesChanged follows.
    void recheckFrames();
    // The marks with the smaller-iPhone transfer, when it is on and no panorama is made.
    MarketingSizeTransfer::Expansion expandedSelection() const;
    QStringList chosenNames() const; // what a run makes, in image order
    QList<MarketingSizeTransfer::Pair> allSizeTransferPairs() const;
    QStringList frameableNames() const; // markable: frameable, not made from a larger size
    bool allFrameableOn() const;
    void setAllFrameable(bool on);
    // A previewed image that the transfer makes gives way to its source.
    void leaveGeneratedTarget();
    std::optional<ComposerPanoramaCandidates> panoramaCandidates() const;

    // --- the image list ---
    // Line 0 or 1 of a screenshot's headline; empty where there is none.
    QString headlineLine(const QString &name, int index) const;
    // Writes one line; a line break in `text` becomes a space, and lines beyond the
    // second are dropped, so a headline never has more than two.
    void setHeadlineLine(const QString &name, int index, const QString &text);
    bool hasSecondHeadlineLine(const QString &name) const;
    // Gives the headline an empty second line where it has none, and previews it.
    void addSecondHeadlineLine(const QString &name);
    // Keeps only the first line.
    void removeSecondHeadlineLine(const QString &name);
    // Flips the mark the card showed; marking also previews the screenshot.
    void toggleMark(const QString &name, bool wasOn);
    // A tap on a card: a frameable screenshot is previewed and no headline field keeps
    // the focus; any other changes nothing.
    void choosePreview(const QString &name, bool frameable);

    // --- generating ---
    // With the smaller-iPhone transfer due, each smaller target is marked and takes its
    // large source's headline, background and style (the controls' values for the
    // previewed source); its own AI label stays. True when there was a pair.
    bool transferToSmallerIPhones();
    // The generate button: the transfer when due, its designs saved to marketing.json
    // before the run reads it, then startProduction(). Nothing while the folder is gone.
    void generate();

    // --- previews ---
    // How long a preview waits for further changes before it draws: a new base image is an
    // ImageMagick run, a cached one only needs its text; a panorama is one wide render.
    static constexpr int newBaseWaitMs = 300;
    static constexpr int cachedBaseWaitMs = 60;
    static constexpr int panoramaWaitMs = 250;
    // Starts the previewed screenshot's preview, cancelling the one before; without frames
    // or a previewed screenshot the preview is cleared, and for a screenshot no longer in
    // the folder it says so (imageGoneMessage()). While the folder is gone the last
    // preview stays.
    void refreshPreview();
    static QString imageGoneMessage(const QString &name, const QString &locale);
    // The preview task that refreshPreview() starts: waits, then draws on a worker (a new
    // base image only when none is cached under the key) and, unless `task` was cancelled
    // meanwhile, shows the result or the renderer's message. `rendering` ends with it.
    void renderPreview(const ComposerPreviewRequest &request, const CancelToken &task);
    // The panorama of the marked screenshots with the controls' design, the strips' claims
    // (empty where none), the tilt and the edited panorama's id; nothing when the marks
    // form no panorama (see panoramaCandidates()).
    std::optional<MarketingPanoramaSpec> makePanoramaSpec() const;
    // In panorama mode with a panorama, starts the panorama preview, cancelling the one
    // before; otherwise the panorama preview is cleared.
    void refreshPanoramaPreview();
    // The task that refreshPanoramaPreview() starts: waits, then draws the wide image with
    // its seams on a worker and, unless cancelled meanwhile, shows it or the message.
    void renderPanoramaPreview(const MarketingPanoramaSpec &spec, const CancelToken &task);
    // The folder of this composer's preview files ("tsn-mkt-…" in the temporary folder),
    // once a preview has made it; it goes with the composer, and with the last draw that
    // still uses it.
    std::optional<QString> previewFolder() const;

    // --- run request ---
    // The start button. In panorama mode the panorama request goes out through
    // onRunPanorama; without a valid panorama nothing is sent and the composer stays open.
    // Otherwise makeRunSpec() goes out through onRun. After a request, dismissRequested.
    // Nothing while the folder is gone.
    void startProduction();
    // The run of the composer's state: a render job per screenshot to make in its language
    // and, composing in the master language with the other languages on, the plan that
    // carries the headlines into the other languages.
    MarketingRunSpec makeRunSpec() const;
    // Jobs for the renderable chosen screenshots among `images`, in that order, written
    // as "<base>-store.png" into the folder of `locale`; headlines as `headline` gives them.
    QList<MarketingRenderJob> makeRenderJobs(const QString &locale, const QStringList &images,
                                             const std::function<QString(const QString &)> &headline) const;
    // The screenshot's headline as typed; empty when it has none.
    QString headline(const QString &name) const;
    // The headlines of the chosen screenshots, trimmed, blank ones left out, each once.
    QStringList translationSources() const;
    // The chosen screenshots that the folder of `locale` holds too, in image order.
    QStringList targetImages(const QString &locale) const;
    // The image of a target language for one of its screenshots; nothing unless that
    // screenshot is marked itself and renderable.
    std::optional<MarketingJobTemplate> makeJobTemplate(const QString &source, const QString &targetLocale,
                                                        const QString &targetFolder) const;
    // The folder of a language's screenshots.
    QString localeFolder(const QString &locale) const;

Q_SIGNALS:
    // The requests of startProduction(); the screen that opened the composer starts them.
    void onRun(const tsn::MarketingRunSpec &spec);
    void onRunPanorama(const tsn::MarketingPanoramaSpec &spec);
    // The composer has handed its request over and closes.
    void dismissRequested();
    // recheckFrames() found other frames than before.
    void framesChanged();
    void noticesChanged();
    void changedOutsideChanged();
    void reloadNoticeChanged();
    void askingChanged();
    void folderGoneChanged();
    // Screenshots whose file was rewritten in place (file names): their thumbnails and
    // previews are read again.
    void imagesRewritten(const QStringList &names);

    void gradTopChanged();
    void gradMidChanged();
    void gradBottomChanged();
    void useMidChanged();
    void textColorChanged();
    void weightChanged();
    void fontSizeRatioChanged();
    void textAboveChanged();
    void frameOnChanged();
    void headlinesChanged();
    void previewFileChanged();
    void focusedFieldChanged();
    void deviceGroupsChanged();
    void previewImageChanged();
    void renderingChanged();
    void previewErrorChanged();
    void previewTaskChanged();
    void panoramaModeChanged();
    void panoramaTiltChanged();
    void panoramaPreviewChanged();
    void panoramaErrorChanged();
    void panoramaTaskChanged();
    void panoramaClaimsChanged();
    void editingPanoramaIDChanged();
    void baseCacheChanged();
    void bgOverridesChanged();
    void textOverridesChanged();
    void globalBgChanged();
    void globalTextChanged();
    void clipChanged();
    void sizeTransferImagesChanged();
    void alsoSmallerIPhonesChanged();
    void replaceUploadSelectionChanged();
    void alsoOtherLanguagesChanged();
    void overwriteTranslationsChanged();
    void aiLabelOnChanged();
    void aiLabelTextChanged();
    void aiOverridesChanged();
    void otherLocalesChanged();
    void masterOverrideChanged();
    void translatedFromChanged();
    void currentConfigChanged();

private:
    // Reactions that are run once for a whole change, after the fields are set.
    enum Deferred : unsigned {
        Merge = 1u << 0,
        SaveAILabel = 1u << 1,
        Preview = 1u << 2,
        PanoramaPreview = 1u << 3,
    };
    // Counts the changes under way. The reactions of a field run inside its change and may
    // change further fields; what must see the finished state (the style routing, the
    // deferred writes and previews) waits until the outermost change ends.
    class ChangeScope {
    public:
        explicit ChangeScope(MarketingComposerModel &model) : m_model(model) { ++m_model.m_depth; }
        ~ChangeScope()
        {
            if (--m_model.m_depth == 0)
                m_model.settle();
        }
        ChangeScope(const ChangeScope &) = delete;
        ChangeScope &operator=(const ChangeScope &) = delete;

    private:
        MarketingComposerModel &m_model;
    };

    template <typename T>
    void assign(T &field, const T &value, void (MarketingComposerModel::*changed)());
    void connectReactions();
    void defer(unsigned reactions);
    void settle();

    void onCurrentConfigChanged();
    void onPreviewFileChanged();
    void onFocusedFieldChanged();
    void saveAILabel();
    // The saves proper; false when a question is due (it is asked) or the write failed.
    void saveEntries(ComposerMerger::Prefer prefer, const QList<ComposerPlace> &answered);
    void saveLabel(ComposerMerger::Prefer prefer, const QList<ComposerPlace> &answered);
    void askAbout(const QList<ComposerPlace> &places, Deferred file);
    void answered(OutsideChange::Answer answer, const QList<ComposerPlace> &places, Deferred file);
    // The saves that waited for an answer.
    void saveWaiting();
    // This language's entries as the state shows them, and the state set to show `entries`
    // (only what differs); neither writes.
    LanguageEntries entriesShown() const;
    void showEntries(const LanguageEntries &entries);
    // The controls' configuration taken as it is now, without routing it anywhere: they
    // show what was stored, not an edit.
    void showConfig();
    AILabelState labelShown() const;
    void showLabel(const AILabelState &label);
    void followEntries();
    void followLabel();
    // Takes in the screenshots added, removed and rewritten since they were last looked
    // at; false when nothing changed.
    bool followImages();
    // Notes the folder's images and each image's size and modification time, to tell an
    // addition, a removal and a rewrite later.
    void stampImages();
    QStringList listImages() const;
    // The device groups and the frameable images of `images()`.
    void groupImages();
    // Whether the fastlane folder is gone now; folderGone() follows.
    bool checkFolderGone();
    void watchFolders();
    // What the user is told of a file that cannot be read and is left as it is; nothing
    // when it reads (the notice goes).
    void noteUnreadable(QStringView fileName, const std::optional<QString> &reason);
    void setEntriesOutside(const QList<ComposerPlace> &places);
    void setLabelOutside(const QList<ComposerPlace> &places);
    void setAsking(bool asking);
    // The notice of one save of `fileName`: the earlier file set aside, or nothing saved.
    void noticeSave(const MarketingFileSave &save, const QString &fileName);
    void addNotice(const QString &notice);
    // The frameable images among the inputs, with their sizes.
    QList<MarketingSizeTransfer::Image> frameableImages() const;
    // The slot's display type of an image that has a device frame or is a watch image.
    std::optional<QString> frameableType(const QString &path) const;
    std::optional<QString> missingFrameOf(const QString &displayType) const;
    void storeDefault(QStringView prefix, const QJsonValue &value);

    // Cancels the running task of one kind and clears its error; the new task's token.
    CancelToken startTask(const std::optional<CancelToken> &running,
                          void (MarketingComposerModel::*setError)(const std::optional<QString> &),
                          void (MarketingComposerModel::*setTask)(const std::optional<CancelToken> &));
    // The preview folder, made at first use; nothing when it cannot be made.
    std::shared_ptr<QTemporaryDir> ensurePreviewFolder();
    // readPixelSize(), read once per path: the images stay for the composer's life.
    std::optional<QSize> cachedPixelSize(const QString &path) const;

    MarketingComposerInput m_input;
    UserDefaults &m_defaults;
    std::shared_ptr<ComposerPreviewRenderer> m_renderer;
    std::shared_ptr<QTemporaryDir> m_previewFolder;
    std::function<MarketingTranslationSettings()> m_translationSettings;
    mutable QHash<QString, std::optional<QSize>> m_pixelSizes;
    // Display type → the device whose frame is missing; asked once until recheckFrames().
    mutable QHash<QString, std::optional<QString>> m_missingFrames;
    QStringList m_notices;

    FolderWatcher m_watcher;
    QStringList m_images;
    // Size and modification time of each image when last looked at, so that an image
    // rewritten in place is read again.
    QHash<QString, std::pair<qint64, qint64>> m_imageStamps;
    QSet<QString> m_listed; // the language folder's images when last looked at
    bool m_folderGone = false;
    QHash<QString, QString> m_unreadableNotices; // file name → its notice while shown
    Asker m_ask;
    // What the files held for this composer when last read or written.
    LanguageEntries m_entriesBase;
    AILabelState m_labelBase;
    std::optional<LanguageEntries> m_typingEntries;
    std::optional<AILabelState> m_typingLabel;
    bool m_saveWhenTypingEnds = false;
    bool m_asking = false;
    unsigned m_waiting = 0; // Merge, SaveAILabel: saves held back by an open question
    QList<ComposerPlace> m_entriesOutside;
    QList<ComposerPlace> m_labelOutside;
    ReloadNotice m_reloadNotice;

    int m_depth = 0;
    bool m_settling = false;
    unsigned m_deferred = 0;
    MarketingConfig m_settledConfig;

    QColor m_gradTop;
    QColor m_gradMid;
    QColor m_gradBottom;
    bool m_useMid = false;
    QColor m_textColor;
    MktWeight m_weight = MktDefaults::weight;
    double m_fontSizeRatio = MktDefaults::fontSizeRatio;
    bool m_textAbove = true;
    Marks m_frameOn;
    Texts m_headlines;
    std::optional<QString> m_previewFile;
    std::optional<QString> m_focusedField;
    QList<ComposerDeviceGroup> m_deviceGroups;
    QImage m_previewImage;
    bool m_rendering = false;
    std::optional<QString> m_previewError;
    std::optional<CancelToken> m_previewTask;
    bool m_panoramaMode = false;
    double m_panoramaTilt = 12.0;
    QImage m_panoramaPreview;
    std::optional<QString> m_panoramaError;
    std::optional<CancelToken> m_panoramaTask;
    Texts m_panoramaClaims;
    std::optional<QString> m_editingPanoramaID;
    Texts m_baseCache;
    Gradients m_bgOverrides;
    TextStyles m_textOverrides;
    MktGradient m_globalBg;
    MktTextStyle m_globalText;
    std::optional<MktClip> m_clip;
    QList<MarketingSizeTransfer::Image> m_sizeTransferImages;
    bool m_alsoSmallerIPhones = false;
    bool m_replaceUploadSelection = false;
    bool m_alsoOtherLanguages = false;
    bool m_overwriteTranslations = false;
    bool m_aiLabelOn = false;
    QString m_aiLabelText;
    AILabels m_aiOverrides;
    QStringList m_otherLocales;
    std::optional<QString> m_masterOverride;
    std::optional<QString> m_translatedFrom; // the master of the last translation, or the first one seen
};

} // namespace tsn
