// The composer model's derived values and editing operations: styles between the stored
// records and the controls, render configurations, the AI label, the style clipboard,
// file sizes and the selection.
#include "app/marketing/MarketingComposerModel.h"

#include "app/marketing/MarketingShotRenderer.h"
#include "core/AppleScreenshotSpec.h"
#include "core/support/Text.h"

#include <QFileInfo>
#include <QLocale>

namespace tsn {

namespace {

// Texts that colorFromHex() refuses are dropped and the later ones move up: "#FF0000", "red",
// "#0000FF" gives two colours, with blue at index 1. Callers must therefore go by the size of the
// result, not by that of the stored list.
QList<QColor> parsedColors(const MktGradient &gradient)
{
    QList<QColor> colors;
    for (const QString &text : gradient.colors) {
        if (const std::optional<QColor> color = colorFromHex(text))
            colors.append(*color);
    }
    return colors;
}

} // namespace

// --- style between records and controls ---

QList<QColor> MarketingComposerModel::gradientColors() const
{
    // The middle colour stays in its control while it is switched off; it is only left out here,
    // so two colours come back instead of three.
    if (m_useMid)
        return {m_gradTop, m_gradMid, m_gradBottom};
    return {m_gradTop, m_gradBottom};
}

QStringList MarketingComposerModel::gradientHex() const
{
    QStringList hex;
    for (const QColor &color : gradientColors())
        hex.append(hexString(color));
    return hex;
}

// Sets the gradient controls from a stored record. The ends come from the first and last readable
// colour, so A, B, C, D sets top A, middle B and bottom D, and a single colour fills both ends.
void MarketingComposerModel::applyGradient(const MktGradient &gradient)
{
    const QList<QColor> colors = parsedColors(gradient);
    // Without a readable colour the controls keep what they had, rather than turning black.
    if (colors.isEmpty())
        return;
    ChangeScope scope(*this);
    setGradTop(colors.constFirst());
    setGradBottom(colors.constLast());
    // The controls hold three colours at most; further ones are not shown.
    if (colors.size() >= 3) {
        setUseMid(true);
        setGradMid(colors.at(1));
    } else {
        // Only the switch is cleared; the middle colour keeps its value for when it is switched on
        // again.
        setUseMid(false);
    }
}

// The colours for drawing a stored gradient. With fewer than two readable ones the controls'
// gradient steps in, while applyGradient() takes even a single one. Colours beyond the third are
// passed on here.
QList<QColor> MarketingComposerModel::gradientColors(const MktGradient &gradient) const
{
    const QList<QColor> colors = parsedColors(gradient);
    return colors.size() >= 2 ? colors : gradientColors();
}

MktTextStyle MarketingComposerModel::currentTextStyle() const
{
    return {hexString(m_textColor), rawValue(m_weight), m_fontSizeRatio, m_textAbove};
}

// A colour or weight that does not parse leaves its control alone, while size and position are
// taken as they are. An unknown weight such as "fett" thus keeps the control's weight, though
// config() draws it bold.
void MarketingComposerModel::applyTextStyle(const MktTextStyle &style)
{
    ChangeScope scope(*this);
    if (const std::optional<QColor> color = colorFromHex(style.textColor))
        setTextColor(*color);
    if (const std::optional<MktWeight> weight = fromRawValue<MktWeight>(style.weight))
        setWeight(*weight);
    setFontSizeRatio(style.size);
    setTextAbove(style.above);
}

// The presence of a record counts, even when its values equal those of the common style.
bool MarketingComposerModel::hasOwnTextStyle(const QString &name) const
{
    return m_textOverrides.contains(name);
}

void MarketingComposerModel::loadPreviewStyle()
{
    ChangeScope scope(*this);
    const QString name = m_previewFile.value_or(QString());
    // Background and text style fall back separately: an image with only a background of its own
    // still shows the common text style. Without a previewed image the controls show the common
    // style.
    applyGradient(m_previewFile ? m_bgOverrides.value(name, m_globalBg) : m_globalBg);
    // The common style starts without a colour, so the colour control keeps its value
    // until a common style with one is set.
    applyTextStyle(m_previewFile ? m_textOverrides.value(name, m_globalText) : m_globalText);
}

// --- render configurations and the AI label ---

MarketingConfig MarketingComposerModel::currentConfig() const
{
    // The values are listed in the order of MarketingConfig's fields, so a change of that order
    // must be repeated here and in config().
    return {gradientColors(),
            m_textColor,
            double(fontWeight(m_weight)),
            m_fontSizeRatio,
            m_textAbove,
            m_previewFile ? effectiveAILabel(*m_previewFile) : std::nullopt};
}

MarketingConfig MarketingComposerModel::config(const QString &name) const
{
    // The controls may hold intermediate values of the previewed image not yet routed back.
    if (m_previewFile == name)
        return currentConfig();
    const MktTextStyle style = m_textOverrides.value(name, m_globalText);
    // A text colour that does not parse, such as the empty one of an unset common style, is drawn
    // black.
    return {gradientColors(m_bgOverrides.value(name, m_globalBg)),
            colorFromHex(style.textColor).value_or(QColor(Qt::black)),
            double(fontWeight(QStringView(style.weight))),
            style.size,
            style.above,
            effectiveAILabel(name)};
}

// The label that is drawn on this image, or nothing. Switch and text fall back to the common ones
// separately: an own record with only `on` set to true shows the common text.
std::optional<QString> MarketingComposerModel::effectiveAILabel(const QString &name) const
{
    const MktAILabel own = m_aiOverrides.value(name);
    // An own text that is present but blank still replaces the common one, and so leaves the image
    // without a label.
    const QString text = own.text.value_or(m_aiLabelText).trimmed();
    if (!own.on.value_or(m_aiLabelOn) || text.isEmpty())
        return std::nullopt;
    return text;
}

void MarketingComposerModel::setOwnAILabel(bool on, const QString &name)
{
    AILabels labels = m_aiOverrides;
    // The own record starts as a copy of the common values, so the label looks the same at first
    // but no longer follows later changes to the common one. Removing the record makes the image
    // follow them again.
    if (on)
        labels.insert(name, MktAILabel{m_aiLabelOn, m_aiLabelText});
    else
        labels.remove(name);
    setAiOverrides(labels);
}

// --- style clipboard ---

void MarketingComposerModel::copyStyle()
{
    if (!m_previewFile)
        return;
    // Colours and text style come from the controls, which hold the previewed image's style,
    // including edits not yet stored. An image without a headline puts an empty one into the clip.
    setClip(MktClip{MktGradient{gradientHex()}, currentTextStyle(), m_headlines.value(*m_previewFile)});
}

void MarketingComposerModel::pasteStyle()
{
    if (!m_previewFile || !m_clip)
        return;
    ChangeScope scope(*this);
    // The style only: the target's headline is its own text, which a paste must not
    // overwrite (there is no undo).
    const QString name = *m_previewFile;
    // Name and clip are copied first, so that records and controls below get the same values
    // whatever the setters bring about.
    const MktClip clip = *m_clip;
    Gradients backgrounds = m_bgOverrides;
    backgrounds.insert(name, clip.bg);
    setBgOverrides(backgrounds);
    TextStyles styles = m_textOverrides;
    styles.insert(name, clip.text);
    setTextOverrides(styles);
    // The controls must follow the records: config() draws the previewed image from the controls,
    // so changing the records alone would leave its preview as it was.
    applyGradient(clip.bg);
    applyTextStyle(clip.text);
    defer(Merge | Preview);
}

// --- files and sizes ---

QString MarketingComposerModel::imageURL(const QString &name) const
{
    for (const QString &path : m_images) {
        if (lastPathComponent(path) == name)
            return path;
    }
    // A name not in the list still gets a path in the language's folder; nothing here checks that
    // such a file exists.
    return localeFolder(m_input.locale) + QLatin1Char('/') + name;
}

std::optional<QSize> MarketingComposerModel::readPixelSize(const QString &path)
{
    return MarketingShotRenderer::imageSize(path);
}

// Keeps a failed read as well: an unreadable image stays without a size for as long as its entry
// is in the map, and is not opened again on each call.
std::optional<QSize> MarketingComposerModel::cachedPixelSize(const QString &path) const
{
    auto it = m_pixelSizes.find(path);
    if (it == m_pixelSizes.end())
        it = m_pixelSizes.insert(path, readPixelSize(path));
    return *it;
}

// The line of facts about the previewed file, such as "1290 × 2796 px", slot label, "PNG" and file
// size. The pixel size is read anew instead of taken from the cache. Parts that cannot be found
// are left out.
std::optional<QString> MarketingComposerModel::previewInfo() const
{
    if (!m_previewFile)
        return std::nullopt;
    const QString path = imageURL(*m_previewFile);
    QStringList parts;
    if (const std::optional<QSize> size = readPixelSize(path)) {
        parts.append(QStringLiteral("%1 × %2 px").arg(size->width()).arg(size->height()));
        if (const std::optional<AppleScreenshotSpec::Slot> slot =
                AppleScreenshotSpec::slot(size->width(), size->height()))
            parts.append(slot->label);
    }
    const QFileInfo info(path);
    // The extension comes from the name alone, so it is shown even when the file is gone.
    if (const QString extension = info.suffix().toUpper(); !extension.isEmpty())
        parts.append(extension);
    if (info.exists())
        parts.append(QLocale().formattedDataSize(info.size(), 2, QLocale::DataSizeSIFormat));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

// Gives a key such as "01.png|#8FC7F2,#2B70B0|true". Headline colour, weight, size and the AI
// label are not part of it, so configurations that differ only in these share a key.
QString MarketingComposerModel::previewCacheKey(const QString &name, const MarketingConfig &config)
{
    QStringList colors;
    for (const QColor &color : config.gradientColors)
        colors.append(hexString(color));
    return name + QLatin1Char('|') + colors.join(QLatin1Char(',')) + QLatin1Char('|')
           + (config.textAbove ? QStringLiteral("true") : QStringLiteral("false"));
}

// --- selection ---

std::optional<QString> MarketingComposerModel::frameableType(const QString &path) const
{
    const std::optional<QSize> size = cachedPixelSize(path);
    if (!size)
        return std::nullopt;
    // The display type follows from the pixel size alone. Whether the frame it needs is at hand is
    // a separate question, answered by missingFrameOf().
    const std::optional<AppleScreenshotSpec::Slot> slot = AppleScreenshotSpec::slot(size->width(), size->height());
    // Watches are drawn without a frame.
    if (!slot
        || (!MarketingShotRenderer::deviceFrame(slot->ascType) && !slot->ascType.contains(QLatin1String("WATCH"))))
        return std::nullopt;
    return slot->ascType;
}

// Names the frame that is lacking for a display type, or nothing. Answers, also empty ones, are
// kept per type until recheckFrames() clears them. Without a renderer no frame counts as missing.
std::optional<QString> MarketingComposerModel::missingFrameOf(const QString &displayType) const
{
    if (!m_renderer)
        return std::nullopt;
    auto known = m_missingFrames.constFind(displayType);
    if (known == m_missingFrames.cend())
        known = m_missingFrames.insert(displayType, m_renderer->missingFrame(displayType));
    return *known;
}

bool MarketingComposerModel::isFrameable(const QString &path) const
{
    const std::optional<QString> type = frameableType(path);
    return type && !missingFrameOf(*type);
}

// Nothing can mean two things: the frame is there, or the image has no type that could be framed.
// Use isFrameable() to tell them apart.
std::optional<QString> MarketingComposerModel::missingFrame(const QString &path) const
{
    const std::optional<QString> type = frameableType(path);
    return type ? missingFrameOf(*type) : std::nullopt;
}

QStringList MarketingComposerModel::missingFrames() const
{
    QStringList devices;
    for (const QString &path : m_images) {
        const std::optional<QString> device = missingFrame(path);
        // Several images often need the same device, which is to be named once, in the order of
        // the list.
        if (device && !devices.contains(*device))
            devices.append(*device);
    }
    return devices;
}

QList<MarketingSizeTransfer::Image> MarketingComposerModel::frameableImages() const
{
    QList<MarketingSizeTransfer::Image> images;
    for (const QString &path : m_images) {
        if (isFrameable(path)) {
            // isFrameable() is true only for an image with a cached size, so the value is there to
            // be taken.
            const QSize size = *cachedPixelSize(path);
            images.append({lastPathComponent(path), size.width(), size.height()});
        }
    }
    return images;
}

// Asks again for the frames of the display types seen so far, and updates transfer list and
// preview only when an answer differs.
void MarketingComposerModel::recheckFrames()
{
    // The loop walks over this copy because missingFrameOf() refills the member while it runs.
    const QHash<QString, std::optional<QString>> before = m_missingFrames;
    m_missingFrames.clear();
    bool changed = false;
    // After the first difference the remaining types are no longer asked here; missingFrameOf()
    // fetches them when they are next needed.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        changed = changed || missingFrameOf(it.key()) != *it;
    if (!changed)
        return;
    ChangeScope scope(*this);
    const QList<MarketingSizeTransfer::Image> frameable = frameableImages();
    // This must come before leaveGeneratedTarget(), whose expandedSelection() works on the list
    // set here.
    setSizeTransferImages(frameable);
    // A preview that can still be framed stays, and so does the current one when no image can be
    // framed at all.
    if ((!m_previewFile || !isFrameable(imageURL(*m_previewFile))) && !frameable.isEmpty()) {
        setPreviewFile(frameable.constFirst().filename);
        // The first frameable image may itself be a size the transfer makes, in which case the
        // preview moves on to its source.
        leaveGeneratedTarget();
    }
    Q_EMIT framesChanged();
    defer(Preview);
}

// Adds to the marked images the smaller sizes made from them. In panorama mode none are added,
// even with the option switched on.
MarketingSizeTransfer::Expansion MarketingComposerModel::expandedSelection() const
{
    QSet<QString> marked;
    for (auto it = m_frameOn.cbegin(); it != m_frameOn.cend(); ++it) {
        if (*it)
            marked.insert(it.key());
    }
    return MarketingSizeTransfer::expandSelection(m_sizeTransferImages, marked,
                                                  m_alsoSmallerIPhones && !m_panoramaMode);
}

QStringList MarketingComposerModel::chosenNames() const
{
    const QSet<QString> selection = expandedSelection().selection;
    QStringList names;
    // The selection is a set without order, so the names are collected along the image list.
    for (const QString &path : m_images) {
        if (selection.contains(lastPathComponent(path)))
            names.append(lastPathComponent(path));
    }
    return names;
}

// Pairs as if every image were marked, so a target's source is found whatever the current marks
// are.
QList<MarketingSizeTransfer::Pair> MarketingComposerModel::allSizeTransferPairs() const
{
    QSet<QString> all;
    for (const MarketingSizeTransfer::Image &image : m_sizeTransferImages)
        all.insert(image.filename);
    return MarketingSizeTransfer::pairs(m_sizeTransferImages, all);
}

QStringList MarketingComposerModel::frameableNames() const
{
    // The smaller sizes the transfer makes are hidden from marking.
    const QSet<QString> generated = expandedSelection().targets;
    QStringList names;
    for (const QString &path : m_images) {
        const QString name = lastPathComponent(path);
        if (isFrameable(path) && !generated.contains(name))
            names.append(name);
    }
    return names;
}

bool MarketingComposerModel::allFrameableOn() const
{
    const QStringList names = frameableNames();
    // The test for an empty list is needed because all_of() is true for no elements. A name
    // without a mark counts as off.
    return !names.isEmpty()
           && std::all_of(names.cbegin(), names.cend(), [&](const QString &name) { return m_frameOn.value(name); });
}

void MarketingComposerModel::setAllFrameable(bool on)
{
    Marks marks = m_frameOn;
    // Marks of generated sizes and of images that cannot be framed are left as they are.
    for (const QString &name : frameableNames())
        marks.insert(name, on);
    setFrameOn(marks);
}

void MarketingComposerModel::leaveGeneratedTarget()
{
    if (!m_previewFile || !expandedSelection().targets.contains(*m_previewFile))
        return;
    const QList<MarketingSizeTransfer::Pair> pairs = allSizeTransferPairs();
    const auto pair = std::find_if(pairs.cbegin(), pairs.cend(), [&](const MarketingSizeTransfer::Pair &p) {
        return p.target == *m_previewFile;
    });
    if (pair == pairs.cend())
        return;
    ChangeScope scope(*this);
    // The focus is cleared before the switch, so that it does not carry over to the source image.
    setFocusedField(std::nullopt);
    setPreviewFile(pair->source);
}

std::optional<ComposerPanoramaCandidates> MarketingComposerModel::panoramaCandidates() const
{
    QStringList kept;
    for (const QString &path : m_images) {
        // Goes by the marks themselves, not by expandedSelection(), so sizes made by the transfer
        // do not count as candidates.
        if (m_frameOn.value(lastPathComponent(path)) && isFrameable(path))
            kept.append(path);
    }
    if (kept.size() < 2)
        return std::nullopt;
    // The first image sets type and size for all; the check further down makes sure that the
    // others match it.
    const std::optional<QSize> size = cachedPixelSize(kept.constFirst());
    const std::optional<AppleScreenshotSpec::Slot> slot =
        size ? AppleScreenshotSpec::slot(size->width(), size->height()) : std::nullopt;
    if (!slot)
        return std::nullopt;
    // Watch and Mac screenshots are framed one by one but never form a panorama.
    if (slot->ascType.contains(QLatin1String("WATCH")) || slot->ascType == QLatin1String("APP_DESKTOP"))
        return std::nullopt;
    // Sizes as read: a landscape image does not join portrait ones.
    const bool sameSize = std::all_of(kept.cbegin(), kept.cend(),
                                      [&](const QString &path) { return cachedPixelSize(path) == size; });
    if (!sameSize)
        return std::nullopt;
    return ComposerPanoramaCandidates{kept, slot->ascType, size->width(), size->height()};
}

} // namespace tsn
