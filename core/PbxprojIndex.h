#pragma once
#include <QByteArrayView>
#include <QList>
#include <array>

namespace tsn {

// Where the texts that the project-file readers look for lie in one project.pbxproj, and
// whether it is valid UTF-8: all found in one pass over its bytes. A scan reads hundreds of
// files, some of 20 MB; searching each of them once per key crossed every byte five times.
//
// The index points into the text it was built from, which must outlive it. Any thread.
class PbxprojIndex {
public:
    // The texts found in the pass, each wherever it stands (not only at a line start).
    enum class Needle {
        BundleIdentifierKey,  // "PRODUCT_BUNDLE_IDENTIFIER"
        MarketingVersionKey,  // "MARKETING_VERSION"
        BuildSettingsOpening, // "buildSettings = {"
        SectionBegin,         // "/* Begin "
        SectionEnd,           // "/* End "
    };
    static constexpr std::size_t needleCount = 5;
    static constexpr std::array<QByteArrayView, needleCount> needles{
        QByteArrayView("PRODUCT_BUNDLE_IDENTIFIER"), QByteArrayView("MARKETING_VERSION"),
        QByteArrayView("buildSettings = {"), QByteArrayView("/* Begin "), QByteArrayView("/* End ")};

    explicit PbxprojIndex(QByteArrayView text);

    QByteArrayView text() const { return m_text; }
    // As QByteArrayView::isValidUtf8() of the whole text.
    bool isValidUtf8() const { return m_validUtf8; }

    // The first position at or after `from` where `needle` begins, or -1; the same as
    // PbxprojText::find(text(), needle, from).
    qsizetype find(Needle needle, qsizetype from = 0) const;
    // The same for any text: through the index for one of the needles above, else by a
    // search of the text.
    qsizetype find(QByteArrayView needle, qsizetype from = 0) const;

private:
    QByteArrayView m_text;
    bool m_validUtf8 = true;
    std::array<QList<qsizetype>, needleCount> m_positions;
};

} // namespace tsn
