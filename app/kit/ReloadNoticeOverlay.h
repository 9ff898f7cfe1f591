#pragma once
#include <QPointer>
#include <QWidget>

class QLabel;

namespace tsn {
class SymbolView;

// How a view shows, for a few seconds, that it took in a change made outside
// (OutsideChange::reloadedNotice()): the same small opaque capsule on every screen,
// floating over `host` rather than inside its layout, so that showing and hiding it moves
// nothing under the user's hands. It sits at the trailing end of `anchor` (a descendant
// of `host`, or the host itself when null), where a page's headings leave room: hanging
// just below it (the view's pinned bar) or just inside its top (a pane), and follows it as
// it moves. Clicks go through it to what lies beneath. A text wider than the room wraps.
// How long it stays is the caller's: setText() with the notice while it is shown, an
// empty text when it has gone. The text is shown as plain text. GUI thread only.
class ReloadNoticeOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 8;            // between the anchor's top or bottom edge and the capsule
    static constexpr int inset = 16;         // between the anchor's trailing edge and the capsule
    static constexpr int maximumWidth = 480; // a longer text wraps there

    enum class Placement {
        Below,  // hanging from the anchor's bottom edge
        Inside, // inside the anchor's top edge
    };

    explicit ReloadNoticeOverlay(QWidget *host, QWidget *anchor = nullptr, Placement placement = Placement::Below);

    // Shows `text`, or hides the notice for an empty text.
    void setText(const QString &text);
    QString text() const;
    // The capsule's rectangle in the host (the widget reaches further, for its shadow).
    QRect capsuleGeometry() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    void applyColours();
    QMargins shadowMargins() const;

    QPointer<QWidget> m_anchor;
    Placement m_placement;
    SymbolView *m_symbol = nullptr;
    QLabel *m_text = nullptr;
};

} // namespace tsn
