// The composer model's editing operations behind its controls: the editors' scope
// switches, the image list's headline lines, marks and preview choice, and the transfer
// of designs to the smaller iPhone sizes before a run.
#include "app/marketing/MarketingComposerModel.h"

namespace tsn {

namespace {

const QChar lineFeed = QLatin1Char('\n');

// A headline field holds one line: a break typed or pasted into it becomes a space.
QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(lineFeed, QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

void MarketingComposerModel::setOwnBackground(bool on, const QString &name)
{
    ChangeScope scope(*this);
    Gradients backgrounds = m_bgOverrides;
    if (on) {
        backgrounds.insert(name, MktGradient{gradientHex()});
        setBgOverrides(backgrounds);
        return;
    }
    backgrounds.remove(name);
    setBgOverrides(backgrounds);
    applyGradient(m_globalBg);
}

void MarketingComposerModel::setOwnTextStyle(bool on, const QString &name)
{
    ChangeScope scope(*this);
    TextStyles styles = m_textOverrides;
    if (on) {
        styles.insert(name, currentTextStyle());
        setTextOverrides(styles);
        return;
    }
    styles.remove(name);
    setTextOverrides(styles);
    applyTextStyle(m_globalText);
}

QString MarketingComposerModel::headlineLine(const QString &name, int index) const
{
    return m_headlines.value(name).split(lineFeed).value(index);
}

void MarketingComposerModel::setHeadlineLine(const QString &name, int index, const QString &text)
{
    QStringList parts = m_headlines.value(name).split(lineFeed);
    while (parts.size() <= index)
        parts.append(QString());
    parts[index] = oneLine(text);
    Texts headlines = m_headlines;
    headlines.insert(name, parts.mid(0, 2).join(lineFeed));
    setHeadlines(headlines);
}

bool MarketingComposerModel::hasSecondHeadlineLine(const QString &name) const
{
    return m_headlines.value(name).contains(lineFeed);
}

void MarketingComposerModel::addSecondHeadlineLine(const QString &name)
{
    ChangeScope scope(*this);
    if (!hasSecondHeadlineLine(name)) {
        Texts headlines = m_headlines;
        headlines.insert(name, m_headlines.value(name) + lineFeed);
        setHeadlines(headlines);
    }
    setPreviewFile(name);
}

void MarketingComposerModel::removeSecondHeadlineLine(const QString &name)
{
    Texts headlines = m_headlines;
    headlines.insert(name, headlineLine(name, 0));
    setHeadlines(headlines);
}

void MarketingComposerModel::toggleMark(const QString &name, bool wasOn)
{
    ChangeScope scope(*this);
    Marks marks = m_frameOn;
    marks.insert(name, !wasOn);
    setFrameOn(marks);
    if (!wasOn)
        setPreviewFile(name);
}

void MarketingComposerModel::choosePreview(const QString &name, bool frameable)
{
    if (!frameable)
        return;
    ChangeScope scope(*this);
    setPreviewFile(name);
    setFocusedField(std::nullopt);
}

bool MarketingComposerModel::transferToSmallerIPhones()
{
    const QList<MarketingSizeTransfer::Pair> pairs = expandedSelection().pairs;
    if (pairs.isEmpty())
        return false;
    ChangeScope scope(*this);
    Marks marks = m_frameOn;
    Texts headlines = m_headlines;
    Gradients backgrounds = m_bgOverrides;
    TextStyles styles = m_textOverrides;
    for (const MarketingSizeTransfer::Pair &pair : pairs) {
        marks.insert(pair.target, true);
        // A source without a headline empties the target's: the design is replaced whole.
        headlines.insert(pair.target, m_headlines.value(pair.source));
        // The controls may hold the previewed source's edits not yet routed back.
        const bool previewed = m_previewFile == pair.source;
        backgrounds.insert(pair.target, previewed ? MktGradient{gradientHex()}
                                                  : m_bgOverrides.value(pair.source, m_globalBg));
        styles.insert(pair.target, previewed ? currentTextStyle() : m_textOverrides.value(pair.source, m_globalText));
    }
    setFrameOn(marks);
    setHeadlines(headlines);
    setBgOverrides(backgrounds);
    setTextOverrides(styles);
    return true;
}

void MarketingComposerModel::generate()
{
    // Without its folder there is nothing to make the images in: the composer stays open.
    if (checkFolderGone())
        return;
    // The run reads the copies from marketing.json, so they are written before it starts.
    if (transferToSmallerIPhones())
        mergeMarketingEntries();
    startProduction();
}

} // namespace tsn
