#pragma once
#include "app/kit/Symbol.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

namespace tsn {

class ActivitySpinner;
class SymbolView;
class ThumbnailCache;

// The card of one panorama in the media browser: the wide image in a rounded area 220
// points high (a click there toggles the strips in the upload selection), outlined in
// the accent colour while selected, over a row with the strip count, the strips' upload
// positions and the preview, edit (only when editable) and delete buttons. The image
// comes from the thumbnail cache, keyed by the file and its modification time, so a
// rewritten wide image is loaded again while the old one stays until then; a spinner
// shows until there is one. GUI thread only; the cache must outlive the card.
class PanoramaCard : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onToggle;
        std::function<void()> onPreview;
        std::function<void()> onEdit;
        std::function<void()> onDelete;
    };

    static constexpr int imageHeight = 220;

    PanoramaCard(QString wideURL, int sliceCount, std::optional<QString> badge, bool selected, bool editable,
                 Actions actions, ThumbnailCache &cache, QWidget *parent = nullptr);

    // The badge and selection follow the upload selection in place.
    void setState(const std::optional<QString> &badge, bool selected);

    const QString &wideURL() const { return m_wideURL; }
    bool isSelected() const { return m_selected; }
    std::optional<QString> badge() const;
    // The shown image; null while none has loaded.
    const QImage &image() const { return m_image; }
    // The wide image does not decode: the card shows the "nicht lesbar" mark, no spinner.
    bool isUnreadable() const { return m_unreadable; }
    QWidget *imageArea() const { return m_imageArea; }
    QLabel *countLabel() const { return m_count; }
    // "preview", "edit" or "delete"; null when the card has no such button.
    QAbstractButton *button(const QString &name) const;

private:
    friend class PanoramaImageArea;
    // Asks the cache for the wide image; a result replaces the shown one.
    void loadImage();
    QAbstractButton *addIconButton(const QString &name, Symbol symbol, const QString &help, std::function<void()> action);

    QString m_wideURL;
    bool m_selected = false;
    Actions m_actions;
    ThumbnailCache &m_cache;
    QImage m_image;
    bool m_unreadable = false;
    QString m_imageKey; // the cache key last asked for
    QWidget *m_imageArea = nullptr;
    ActivitySpinner *m_spinner = nullptr;
    SymbolView *m_symbol = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_badge = nullptr;
    QAbstractButton *m_preview = nullptr;
    QAbstractButton *m_edit = nullptr;
    QAbstractButton *m_delete = nullptr;
};

} // namespace tsn
