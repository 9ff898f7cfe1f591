#pragma once
#include <QImage>
#include <QString>
#include <QWidget>

namespace tsn {

// The thumbnail of one image file in the composer's image lists. The file is read and
// decoded off the GUI thread whenever the view is shown or its file changes; until then,
// and for a file that is no image, it draws nothing. A file that cannot be read at all
// leaves the image it had. The image fills the view with its aspect ratio kept (cropped
// at the longer side). GUI thread only.
class ThumbImage : public QWidget {
    Q_OBJECT
public:
    explicit ThumbImage(const QString &url = {}, QWidget *parent = nullptr);

    const QString &url() const { return m_url; }
    void setUrl(const QString &url);
    // Reads the file again (it was rewritten in place); the image shown stays until the
    // new one is decoded.
    void reload();
    // Null: none.
    QImage image() const { return m_image; }

    // The longer side of a loaded image at most: a list of full-size screenshots would
    // otherwise hold tens of megabytes per row.
    static constexpr int maxPixels = 640;

Q_SIGNALS:
    void imageChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void load();

    QString m_url;
    QImage m_image;
    QString m_loaded; // the url whose load was started last, so showing again reloads nothing
    int m_request = 0; // a newer load owns the image
};

} // namespace tsn
