#pragma once
#include <QList>
#include <QWidget>

namespace tsn {

class MediaBrowserModel;
class PanoramaCard;
class ThumbnailCache;

// The "Panoramas" section of the media browser's library: a heading and one card per
// panorama of the shown language, in manifest order, in a grid of columns 320 to 560
// points wide. A card's click, preview, edit and delete go to the browser's panorama
// operations; badges and outlines follow the upload selection in place. The browser
// builds it anew with the library. GUI thread only; browser and cache must outlive it.
class PanoramaSection : public QWidget {
    Q_OBJECT
public:
    PanoramaSection(MediaBrowserModel &browser, ThumbnailCache &cache, QWidget *parent = nullptr);

    // The cards, in the order of the browser's panoramas().
    const QList<PanoramaCard *> &cards() const { return m_cards; }

private:
    void refreshCards();

    MediaBrowserModel &m_browser;
    QList<PanoramaCard *> m_cards;
};

} // namespace tsn
