#pragma once
#include <QDialog>
#include <QStringList>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QToolButton;

namespace tsn {

class Desktop;
class ElidedLabel;
class PreviewPage;
class ThumbnailCache;

// Library images at full size, one at a time: the file's name and, with two or more
// images, the counter "n / m" and chevrons over the page's edges; the arrow keys page
// too, stopping at both ends. "Im Finder" shows the current file, "Schließen" (the
// default button) closes the sheet. Pages come from the thumbnail cache at the page's
// size; a spinner shows until the image is there, and a file that does not decode shows
// a broken-image mark with "nicht lesbar" instead.
//
// The sheet follows the disk: a file rewritten while it is open shows its new picture, one
// removed (or whose folder went) says so on its page (goneText) until the user pages away;
// the other images removed leave the pages and the counter, and come back when they do.
// GUI thread only; cache and desktop (may be null: no Finder) must outlive the sheet.
class ScreenshotPreviewSheet : public QDialog {
    Q_OBJECT
public:
    inline static const QString goneText = QStringLiteral("Dieses Bild ist nicht mehr da (gelöscht oder umbenannt).");

    ScreenshotPreviewSheet(QStringList urls, int start, ThumbnailCache &cache, Desktop *desktop,
                           QWidget *parent = nullptr);

    const QStringList &urls() const { return m_urls; }
    int index() const { return m_index; }
    QString currentURL() const { return m_urls.value(m_index); }
    // Whether the last page change went towards higher indexes.
    bool isForward() const { return m_forward; }
    // Pages by `step` (−1 or +1); nothing beyond either end.
    void move(int step);
    void revealInFinder();

    // The file's name, cut in the middle with "…" when the header is too narrow for it.
    ElidedLabel *nameLabel() const { return m_name; }
    QLabel *counterLabel() const { return m_counter; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QPushButton *finderButton() const { return m_finder; }
    QPushButton *closeButton() const { return m_close; }
    // The current page has its image.
    bool isPageLoaded() const;
    // The current page's file does not decode: the broken-image mark shows.
    bool isPageUnreadable() const;
    // The current page's file is not there (any more): the page says so.
    bool isPageGone() const;
    // Looks at the files again (the sheet's own watcher and the browser's readings call it).
    void followDisk();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showCurrent();
    void updateHeader();
    // The requested images that are there, and `current` in any case; the index follows it.
    void keepPresent(QString current);
    void updateChevrons();
    void placeChevrons();

    QStringList m_requested; // as the request gave them
    QStringList m_urls;      // the pages now
    int m_index = 0;
    bool m_forward = true;
    bool m_hovering = false;
    Desktop *m_desktop;
    ElidedLabel *m_name;
    QLabel *m_counter;
    QPushButton *m_finder;
    QPushButton *m_close;
    QWidget *m_pageArea;
    PreviewPage *m_page;
    QToolButton *m_previous;
    QToolButton *m_next;
};

} // namespace tsn
